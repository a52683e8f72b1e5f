#pragma once
// Proving levels: replays each level's solution and checks after every swipe that each checker
// sees the same painted tiles as the grid model, and that the last swipe leaves none unpainted.
// The grid model is the reference; the physics simulation plugs in as a second checker.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "levels/LevelData.h"
#include "levels/LevelGrid.h"

namespace pb::maze {

// The sidecar of a level folder that holds each level's solution: {"Level1": "up", ...}.
inline constexpr const char* kSolutionsFile = "solutions.json";

struct SwipeChecker {
    virtual ~SwipeChecker() = default;
    virtual std::string Name() const = 0;
    // A fresh play of the level; false (with the reason) when it cannot be set up.
    virtual bool Begin(const LevelData& level, const LevelGrid& grid, std::string* error) = 0;
    // Painted tiles (index y * width + x) once the level is built, before any swipe.
    virtual std::vector<bool> PaintedAtStart() = 0;
    // Painted tiles once the robot has come to rest after this swipe.
    virtual std::vector<bool> PaintedAfter(SwipeDirection swipe) = 0;
    // The robot's tile now, or -1 when the checker does not tell.
    virtual int RobotTile() { return -1; }
};

// The grid model as a checker, so the same replay drives every side.
class GridChecker final : public SwipeChecker {
public:
    std::string Name() const override { return "grid"; }
    bool Begin(const LevelData& level, const LevelGrid& grid, std::string* error) override;
    std::vector<bool> PaintedAtStart() override;
    std::vector<bool> PaintedAfter(SwipeDirection swipe) override;
    int RobotTile() override;

private:
    std::optional<LevelPlay> play_;
};

struct LevelVerdict {
    std::string file;
    int number = 0;
    bool ok = false;
    std::vector<SwipeDirection> solution;
    bool solutionStored = false;  // from the folder's solutions file, not the solver
    std::string error;
};

struct VerifyOptions {
    bool solveMissing = true;  // solve levels that have no stored solution
    size_t solverNodes = 2'000'000;
};

// One level against its solution.
LevelVerdict VerifyLevel(const LevelData& level, std::string_view file, const std::vector<SwipeDirection>& solution,
                         const std::vector<SwipeChecker*>& extra);

// Every "LevelN.json" of a folder, in number order, with the solutions file when there is one.
std::vector<LevelVerdict> VerifyFolder(const std::filesystem::path& dir, const std::vector<SwipeChecker*>& extra,
                                       const VerifyOptions& options = {});

// The stored solutions of a folder: level file name without ".json" -> swipes. Errors name the
// file and key.
std::optional<std::vector<std::pair<std::string, std::vector<SwipeDirection>>>> ReadSolutions(
    const std::filesystem::path& file, std::string* error);

}  // namespace pb::maze
