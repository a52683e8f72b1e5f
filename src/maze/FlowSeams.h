#pragma once
// What the level flow needs from the room, the robot and the start-up services, as replaceable
// functions. The defaults play the level on the grid model (FlowGridLevel): the room is the level
// file's grid, the robot a plain object, swipes slide it tile by tile. The game swaps in the
// physics room when it has one; tests swap in what they watch.
#include <functional>
#include <string>

#include "platform/Math.h"
#include "platform/Object.h"

struct FlowLevelInfo {
    int file = 0;  // level-file number built (0: none yet)
    int width = 0, height = 0;
    int remaining = 0;  // tiles still to paint
    pb::Vector3 playerPosition{};
    pb::Quaternion playerRotation{};
};

struct FlowSeams {
    FlowSeams();
    FlowSeams(const FlowSeams&) = delete;
    FlowSeams& operator=(const FlowSeams&) = delete;

    // LevelsManager.instance.LoadLevel(file): builds the room of that level file.
    std::function<void(int file)> loadLevel;
    // The room as built.
    std::function<FlowLevelInfo()> levelInfo;
    // Creates the robot from its template at the level's start; never null.
    std::function<pb::GameObject*(const std::string& templatePath, pb::Vector3 pos, pb::Quaternion rot)> spawnRobot;
    // One swipe of the player ("left", "right", "up", "down"); empty text when it was read.
    std::function<std::string(const std::string& dir)> swipe;
    // Plays the current level's solution from where the robot stands; empty text on success.
    std::function<std::string()> solve;

    // Start-up services: the server clock and the day roll-over after it (0.1 s later, once the
    // clock's verdict is in).
    std::function<void()> startServerClockAndRollOver;
    // Sound entries.
    std::function<void(const std::string&)> playSound;
};

// The seams of this game world (fresh with each test's world).
FlowSeams& Flow();
