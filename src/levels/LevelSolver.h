#pragma once
// Shortest swipe sequences that paint a whole room, on the grid model.
//
// The robot only ever rests on a few tiles (its stops), and each slide between stops paints a
// fixed run of tiles. Tiles painted by exactly the same slides are one goal; a goal whose slides
// all also paint another goal is implied by it and dropped. A* then runs over (stop, goals done)
// with a consistent lower bound: the farthest undone goal, in slides, from the robot. Past the
// node budget a beam search still finds a sequence, not proven shortest; it holds only its
// current layer's goal sets, so it stays small on the largest rooms.
#include <cstddef>
#include <string>
#include <vector>

#include "levels/LevelGrid.h"

namespace pb::maze {

struct SolveOptions {
    size_t maxNodes = 2'000'000;  // A* states kept before giving up on a proven shortest sequence
    bool fallback = true;         // then try the beam search
    size_t beamWidth = 2048;
    // Rooms with more than this many stops (0: no such rooms) give up on A* after
    // manyStopsNodes states instead: a proof there is rarely found and costs the most.
    size_t manyStops = 128;
    size_t manyStopsNodes = 100'000;
};

struct SolveResult {
    bool solved = false;
    bool optimal = false;  // no shorter sequence exists
    std::vector<SwipeDirection> swipes;
    size_t nodes = 0;   // search states made
    int goals = 0;      // tile groups the search had to cover
    int stops = 0;      // tiles the robot can rest on
    std::string error;  // why there is no solution
};

SolveResult SolveLevel(const LevelGrid& grid, const SolveOptions& options = {});

// Whether the room can be painted without ever entering a painted tile (a plain sweep with no
// detour). Unknown when the node budget ran out first.
enum class SweepSearch { Found, None, Unknown };
SweepSearch FindSweep(const LevelGrid& grid, size_t maxNodes, std::vector<SwipeDirection>* sweep = nullptr);

}  // namespace pb::maze
