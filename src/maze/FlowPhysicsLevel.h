#pragma once
// The game's room: the physics world, the room templates and LevelsManager in the scene, and the
// room functions the level flow plays through (FillRoom). Which room the game plays in is the
// composition root's choice; the grid model (FlowGridLevel) is the default for tools and tests
// that need no physics.
#include <string>
#include <vector>

#include "maze/MazeImports.h"

namespace pb {
class Engine;
}
namespace pb::maze {
class LevelsManager;
class RobotController;
}  // namespace pb::maze

namespace flowphysics {

// Installs the physics world in e, registers the room templates and adds "Main Camera" and
// "LevelsManager" to the scene's objects (Boot hooks). Call before Boot::BuildScene.
void Install(pb::Engine& e);
// The room functions of the physics room.
void FillRoom(MazeRoom& room);

void Load(int file);
FlowLevelInfo Info();
// The template asked for ("Perfabs/Player/Robot" + PlayerID); an unknown one is logged and the
// first robot is made instead, so a level always has a robot.
pb::GameObject* SpawnRobot(const std::string& templatePath, pb::Vector3 pos, pb::Quaternion rot);
// One swipe to the robot; returns as soon as the robot has taken it (or not): the slide runs in
// the frames that follow. Empty text when the swipe was read (taken or ignored by the game),
// else why not.
std::string StartSwipe(pb::maze::SwipeDirection dir, bool* started);
// False in the frame the robot was made in (its start hook has not run yet).
bool RobotReady();
// No slide in progress (or no robot).
bool RobotAtRest();
// The shipped solution on an untouched room, else the solver's answer from the robot's tile
// (the robot at rest); empty on a won room.
std::string SolutionPlan(std::vector<pb::maze::SwipeDirection>* plan);

// The robot of the level in hand (null when none).
pb::maze::RobotController* Robot();
// Swipes the robot took through StartSwipe since it was made.
int SwipesTaken();
// Rooms built since the physics room was installed.
int RoomsBuilt();

}  // namespace flowphysics
