#pragma once
// The level flow's own room when the game has no physics room: the level file's grid with the
// robot's slide rules. Builds a level, reads swipes (from the player's drags or from scripts),
// moves the robot object tile by tile and signals the win in the frame after the last tile.
#include <optional>
#include <string>
#include <vector>

#include "levels/LevelsApi.h"
#include "maze/MazeImports.h"

namespace flowgrid {

// Builds level `file` (a file that cannot be used is logged and level 1 is built instead).
void Load(int file);
FlowLevelInfo Info();
// Creates the robot from its template (a bare object reading the player's drags without one).
pb::GameObject* SpawnRobot(const std::string& templatePath, pb::Vector3 pos, pb::Quaternion rot);
// One swipe, played at once (the robot jumps to where it stops); empty text when the swipe was
// taken or ignored by the game (not playing, or repeating the last heading), the reason when no
// room exists. *started (may be null) tells whether the robot moved.
std::string PlaySwipe(pb::maze::SwipeDirection dir, bool* started);
// A solution from where the robot stands: the shipped one on an untouched room, else one the
// solver finds (empty on a won room).
std::string SolutionPlan(std::vector<pb::maze::SwipeDirection>* plan);
// The shipped solution of a level file, from Level/solutions.json.
std::optional<std::vector<pb::maze::SwipeDirection>> ShippedSolution(int file);
// Rooms built so far.
int RoomsBuilt();
// The room functions of the grid model.
void FillRoom(MazeRoom& room);

// The grid and the play of the current level, if one is built.
const pb::maze::LevelGrid* Grid();
const pb::maze::LevelPlay* Play();
int SwipesTaken();

// Reads the player's drags on the robot: a press and release farther apart than a few pixels,
// not begun over the interface, is a swipe in its main direction.
class GridRobotInput : public pb::Component {
public:
    float threshold = 30;
    void Update() override;

private:
    bool down_ = false;
    pb::Vector2 from_{};
};

}  // namespace flowgrid
