#include <filesystem>

#include <gtest/gtest.h>

#include "MazeRooms.h"
#include "levels/LevelGrid.h"
#include "levels/LevelVerify.h"
#include "maze/LevelSimulation.h"
#include "maze/LevelsManager.h"
#include "platform/Random.h"

using namespace pb;
using namespace pb::maze;
using maze_test::MazeTest;

namespace {

std::filesystem::path LevelDir() { return std::filesystem::path(PAINTBOT_TEST_ASSETS) / "Level"; }

// Random swipes on every shipped level: the robot always rests on a free tile inside the room,
// every tile counts at most once, and the simulation paints what the grid model paints.
TEST_F(MazeTest, RandomSwipesOnEveryShippedLevelAgreeWithTheGridModel) {
    random::Seed(77);
    int levels = 0;
    for (int n = 1; n <= 99; ++n) {
        auto r = ReadLevelFile(LevelDir() / LevelFileName(n));
        ASSERT_TRUE(r.ok()) << r.error;
        auto g = LevelGrid::Build(*r.level, LevelFileName(n));
        ASSERT_TRUE(g.ok()) << g.error;
        const LevelGrid& grid = *g.grid;
        LevelPlay model(grid);
        LevelSimulation sim;
        ASSERT_TRUE(sim.Build(*r.level));
        ASSERT_EQ(sim.Painted(), model.Painted()) << n;
        for (int k = 0; k < 12 && !model.IsWin(); ++k) {
            SwipeDirection s = kAllSwipes[random::Range(0, 4)];
            bool took = model.Apply(s);
            EXPECT_EQ(sim.Play(s), took) << "level " << n << " swipe " << k;
            int at = sim.RobotTile();
            ASSERT_GE(at, 0) << n;
            EXPECT_FALSE(grid.Blocked(at)) << n;
            EXPECT_EQ(at, model.Robot()) << "level " << n << " swipe " << k;
            auto painted = sim.Painted();
            ASSERT_EQ(painted, model.Painted()) << "level " << n << " after swipe " << k;
            EXPECT_EQ(sim.Remaining(), grid.TileCount() - maze_test::Count(painted)) << n;
        }
        ++levels;
    }
    EXPECT_EQ(levels, 99);
}

// The level tool's verify with the physics checker beside the grid: every shipped solution.
TEST_F(MazeTest, EveryShippedSolutionVerifiesInTheSimulation) {
    PhysicsChecker physics;
    auto verdicts = VerifyFolder(LevelDir(), {&physics}, VerifyOptions{false});
    ASSERT_EQ(verdicts.size(), 99u);
    for (const auto& v : verdicts) EXPECT_TRUE(v.ok) << v.file << ": " << v.error;
    // Far below the speed at which one physics step could cross a whole tile.
    EXPECT_LT(physics.maxSpeed(), 40.f);
    EXPECT_GT(physics.maxSpeed(), 13.f);
}

}  // namespace
