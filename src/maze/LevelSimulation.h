#pragma once
// A level played in a headless engine of its own: the room built from a level record, the
// robot placed, swipes given to the robot and the frames run until it rests. The level tool's
// verify compares what it paints with the grid model after every swipe. It is a driver of its
// own (it owns its engine and runs that engine's frames) for the level tool, tests and
// benchmarks; the game's level flow never uses it and runs no frames.
#include <memory>
#include <string>
#include <vector>

#include "levels/LevelsApi.h"
#include "maze/PlayerDirection.h"

namespace pb {
class Engine;
class TweenManager;
}  // namespace pb

namespace pb::maze {

class LevelsManager;
class RobotController;

PlayerDirection HeadingOf(SwipeDirection s);

// The newest engine is the current one: keep one simulation alive at a time.
class LevelSimulation {
public:
    LevelSimulation();
    ~LevelSimulation();
    LevelSimulation(const LevelSimulation&) = delete;
    LevelSimulation& operator=(const LevelSimulation&) = delete;

    // Builds the room and places the robot, then lets the first physics steps paint by contact.
    bool Build(const LevelData& level, std::string* error = nullptr);
    // One swipe: true when the robot took it (and has come to rest again).
    bool Play(SwipeDirection s);
    // Runs frames (the robot may be sliding).
    void Frames(int n);

    // Painted tiles, index y * width + x.
    std::vector<bool> Painted() const;
    // The tile under the robot's centre, or -1 outside the room.
    int RobotTile() const;
    bool RobotAtRest() const;
    int Remaining() const;
    // Frames the last accepted swipe took to come to rest.
    int lastSlideFrames() const { return lastSlideFrames_; }
    float maxSpeed() const { return maxSpeed_; }

    Engine& engine() { return *engine_; }
    LevelsManager* levels() const { return levels_; }
    RobotController* robot() const { return robot_; }

    static constexpr int kMaxSlideFrames = 600;

private:
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<Engine> engine_;
    TweenManager* previousTweens_ = nullptr;
    LevelsManager* previousLevels_ = nullptr;
    LevelsManager* levels_ = nullptr;
    RobotController* robot_ = nullptr;
    int lastSlideFrames_ = 0;
    float maxSpeed_ = 0;
};

// The simulation as a checker of the level tool's verify.
class PhysicsChecker final : public SwipeChecker {
public:
    std::string Name() const override { return "physics"; }
    bool Begin(const LevelData& level, const LevelGrid& grid, std::string* error) override;
    std::vector<bool> PaintedAtStart() override;
    std::vector<bool> PaintedAfter(SwipeDirection swipe) override;
    int RobotTile() override;
    // The highest robot speed seen over every level checked so far.
    float maxSpeed() const { return maxSpeed_; }

private:
    std::unique_ptr<LevelSimulation> sim_;
    float maxSpeed_ = 0;
};

}  // namespace pb::maze
