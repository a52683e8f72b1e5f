#pragma once
// The level flow's own room when the game has no physics room: the level file's grid with the
// robot's slide rules. Builds a level, reads swipes (from the player's drags or from scripts),
// moves the robot object tile by tile and signals the win in the frame after the last tile.
#include <optional>
#include <string>
#include <vector>

#include "maze/FlowSeams.h"
#include "levels/LevelGrid.h"

namespace flowgrid {

// Builds level `file` (a file that cannot be used is logged and level 1 is built instead).
void Load(int file);
FlowLevelInfo Info();
// "left", "right", "up", "down"; empty text when the swipe was taken or ignored by the game
// (not playing, or repeating the last heading), the reason when the word is bad or no room exists.
std::string Swipe(const std::string& dir);
// Plays a solution from where the robot stands: the shipped one on an untouched room, else one
// the solver finds.
std::string Solve();
// The shipped solution of a level file, from Level/solutions.json.
std::optional<std::vector<pb::maze::Swipe>> ShippedSolution(int file);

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
