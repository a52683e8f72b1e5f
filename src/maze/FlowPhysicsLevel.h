#pragma once
// The game's room: the physics world, the room templates and LevelsManager in the scene, the
// level flow's seams pointed at LevelsManager and the robot, and the maze's seams pointed at the
// level flow, the record and the game screen. The grid stand-in (FlowGridLevel) stays the
// default of Flow() for tools and tests that need no physics.
#include <string>

#include "maze/FlowSeams.h"

namespace pb {
class Engine;
}
namespace pb::maze {
class LevelsManager;
class RobotController;
}  // namespace pb::maze

namespace flowphysics {

// Installs the physics world in e, registers the room templates, adds "Main Camera" and
// "LevelsManager" to the scene's objects (Boot hooks) and fills Flow() and pb::maze::Seams().
// Call before Boot::BuildScene.
void Install(pb::Engine& e);

// Flow() in the physics room.
void Load(int file);
FlowLevelInfo Info();
// The template asked for ("Perfabs/Player/Robot" + PlayerID); an unknown one is logged and the
// first robot is made instead, so a level always has a robot.
pb::GameObject* SpawnRobot(const std::string& templatePath, pb::Vector3 pos, pb::Quaternion rot);
// One swipe to the robot; when it takes it, frames run until it rests again (or the room is
// replaced), so each scripted swipe is one whole slide. Empty text when the swipe was read
// (taken or ignored by the game), else why not.
std::string Swipe(const std::string& dir);
// Plays the shipped solution on an untouched room, else the solver's answer from the robot's
// tile, swipe by swipe, each slide to its stop. Empty text when the level is won.
std::string Solve();

// The robot of the level in hand (null when none).
pb::maze::RobotController* Robot();
// Swipes the robot took through Swipe since it was made.
int SwipesTaken();
// Rooms built since the physics room was installed.
int RoomsBuilt();

}  // namespace flowphysics
