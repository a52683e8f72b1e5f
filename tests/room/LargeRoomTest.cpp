#include <gtest/gtest.h>

#include "MazeRooms.h"
#include "levels/LevelGenerator.h"
#include "levels/LevelVerify.h"
#include "maze/LevelSimulation.h"

using namespace pb::maze;
using maze_test::MazeTest;

namespace {

// The largest room the level format allows, played in the simulation with the solver's own
// solution: after every swipe the physics paints exactly what the grid model paints.
void GeneratedRoomVerifies(RoomKind kind, float fastestAtLeast) {
    SizedRoomOptions o;
    o.width = o.height = 64;
    o.kind = kind;
    o.solverNodes = 20'000;  // past that the beam search: any solution proves the physics
    SizedRoom r = GenerateSizedRoom(o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.level.data.levelWidth, 64);
    EXPECT_EQ(r.level.data.levelHeight, 64);
    PhysicsChecker physics;
    LevelVerdict v = VerifyLevel(r.level.data, "Level1.json", r.level.solution, {&physics});
    EXPECT_TRUE(v.ok) << v.error;
    EXPECT_GT(physics.maxSpeed(), fastestAtLeast);
}

TEST_F(MazeTest, GeneratedSnakeOfTheLargestSizeVerifies) {
    GeneratedRoomVerifies(RoomKind::Snake, 45.f);  // 64-tile corridors: about a tile per step
    SizedRoomOptions tooBig;
    tooBig.width = 65;
    EXPECT_FALSE(GenerateSizedRoom(tooBig).ok());
}

TEST_F(MazeTest, GeneratedRandomBoxesOfTheLargestSizeVerify) { GeneratedRoomVerifies(RoomKind::Boxes, 13.f); }

}  // namespace
