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
    int attempts = 0;             // rooms tried before this one was accepted
};

struct GenerateOptions {
    uint64_t seed = 1;
    int count = 99;
    size_t solverNodes = 150'000;  // rooms the solver cannot prove within this are dropped
    std::function<void(const GeneratedLevel&)> progress;
};

std::vector<GeneratedLevel> GenerateLevels(const GenerateOptions& options);

std::string WriteSolutions(const std::vector<GeneratedLevel>& levels);

}  // namespace pb::maze
