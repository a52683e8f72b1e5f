#include <gtest/gtest.h>

#include "levels/LevelGenerator.h"
#include "levels/LevelVerify.h"
#include "maze/LevelSimulation.h"
#include "MazeRooms.h"

using namespace pb::maze;
using maze_test::MazeTest;

namespace {

// The largest rooms the level format allows, played in the simulation with the solver's own
// solution: after every swipe the physics paints exactly what the grid model paints.
TEST_F(MazeTest, GeneratedRoomsOfTheLargestSizeVerify) {
    for (RoomKind kind : {RoomKind::Snake, RoomKind::Boxes}) {
        SizedRoomOptions o;
        o.width = o.height = 64;
        o.kind = kind;
        SizedRoom r = GenerateSizedRoom(o);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.level.data.levelWidth, 64);
        EXPECT_EQ(r.level.data.levelHeight, 64);
        PhysicsChecker physics;
        LevelVerdict v = VerifyLevel(r.level.data, "Level1.json", r.level.solution, {&physics});
        EXPECT_TRUE(v.ok) << (kind == RoomKind::Snake ? "snake: " : "boxes: ") << v.error;
        if (kind == RoomKind::Snake) {
            EXPECT_GT(physics.maxSpeed(), 45.f);
        }
    }
    SizedRoomOptions tooBig;
    tooBig.width = 65;
    EXPECT_FALSE(GenerateSizedRoom(tooBig).ok());
}

}  // namespace
