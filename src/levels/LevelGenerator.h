#pragma once
// Makes the shipped level set: two tutorial rooms for the finger guide, then rooms that grow to
// 12 x 20 tiles, each one accepted only when the solver proves its shortest solution, the
// solution takes several swipes and no plain sweep (never crossing a painted tile) paints it.
// The same seed always gives the same levels.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "levels/LevelData.h"
#include "levels/LevelExport.h"
#include "levels/LevelGrid.h"
#include "levels/LevelVerify.h"

namespace pb::maze {

struct GeneratedLevel {
    int number = 0;
    RoomLayout layout;
    LevelData data;
    std::vector<SwipeDirection> solution;  // a proven shortest one
    int attempts = 0;                      // rooms tried before this one was accepted
};

struct GenerateOptions {
    uint64_t seed = 1;
    int count = 99;
    size_t solverNodes = 150'000;  // rooms the solver cannot prove within this are dropped
    std::function<void(const GeneratedLevel&)> progress;
};

std::vector<GeneratedLevel> GenerateLevels(const GenerateOptions& options);

std::string WriteSolutions(const std::vector<GeneratedLevel>& levels);

// Rooms of any size the level format allows, for trying the game and the tools on large rooms.
//  Snake: every other row is furniture but for one gap, at alternate ends, so the robot sweeps the
//         room row by row along corridors as long as the room is wide.
//  Boxes: furniture scattered at random (about a fifth of the floor); pockets no slide reaches
//         are filled with small furniture, as the level set's rooms are.
// Each is accepted only when the solver finds a sequence that paints every tile (proven shortest
// when the solver's budget allows; `optimal` tells).
enum class RoomKind { Snake, Boxes };

struct SizedRoomOptions {
    int width = 64, height = 64;
    RoomKind kind = RoomKind::Boxes;
    uint64_t seed = 1;
    int number = 1;  // the level file's own number
    size_t solverNodes = 2'000'000;
    int maxAttempts = 50;
};

struct SizedRoom {
    GeneratedLevel level;
    bool optimal = false;
    std::string error;  // why no room came out
    bool ok() const { return error.empty(); }
};

SizedRoom GenerateSizedRoom(const SizedRoomOptions& options);

}  // namespace pb::maze
