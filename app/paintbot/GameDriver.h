#pragma once
// The drivers' part of play: the room only starts a slide and never runs frames; whoever drives
// the frames (the script runner, the tests) plays a swipe or a level's solution here, running
// the game's frames until the robot rests.
#include <string>

// One swipe ("left", "right", "up", "down") played to its end: frames run until the robot rests
// again (or the level flow has moved on to another room). Empty text when the swipe was read
// (taken or ignored by the game), else why not.
std::string DriveSwipe(const std::string& word);

// Plays the current level's solution from where the robot rests, each slide to its stop.
// Empty text when the level is won.
std::string DriveSolve();
