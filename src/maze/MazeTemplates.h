#pragma once
// The room's object templates by resource path: the tile and wall, the robots, the furniture
// of the authoring palette, floor red envelopes, dirt and cats, and the overlay sprites.
//
// Colliders, chosen so the robot's slide stops exactly on the last free tile:
//  - a tile's trigger covers the middle 0.8 x 0.8 of its square and rises to y 2, so the
//    robot's ray (at y 1.2) meets the next tile's trigger, and furniture that misses the grid by
//    a little still neither paints a neighbour nor hides behind the tile it stands on;
//  - furniture is a solid box of its full footprint, ten units tall so a hop never lifts it
//    off the ray; walls are solid boxes of their scale;
//  - the robot's own box is 0.1 wide, so it paints only the tiles its centre line crosses;
//  - red envelopes, dirt and cats are triggers on the ignore-raycast layer: the robot picks
//    them up without its ray ever stopping on them instead of the furniture behind.
#include <string>
#include <vector>

namespace pb::maze {

inline constexpr const char* kTileTemplate = "Maze/Tile";
inline constexpr const char* kEdgeTemplate = "Maze/Edge";
inline constexpr int kRobotCount = 4;  // "Perfabs/Player/Robot0" .. "Robot3"
inline constexpr float kTileTriggerSide = 0.8f;
inline constexpr float kRobotBoxSide = 0.1f;

void RegisterMazeTemplates();
// The 16 overlay sprites: darty_mat and the names of the non-empty side sets.
std::vector<std::string> TileSpritePaths();

}  // namespace pb::maze
