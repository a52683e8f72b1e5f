#include <algorithm>

#include <gtest/gtest.h>

#include "MazeRooms.h"
#include "levels/LevelGrid.h"
#include "maze/LevelSimulation.h"
#include "maze/LevelsManager.h"
#include "maze/Look.h"
#include "maze/MazeApi.h"
#include "maze/MazeTemplates.h"
#include "maze/RobotController.h"
#include "maze/Tile.h"
#include "platform/Engine.h"

using namespace pb;
using namespace pb::maze;
using maze_test::Count;
using maze_test::MazeTest;
using maze_test::Room;

namespace {

std::vector<std::string> Corridor(int length, bool box) {
    // Robot at column 0 of a three-row room; a box (or the wall) ends the run.
    std::string mid(static_cast<size_t>(length + (box ? 1 : 0)), '.');
    mid[0] = 'R';
    if (box) mid.back() = '#';
    std::string other(mid.size(), '.');
    return {other, mid, other};
}

// The slide stops on the last free tile before furniture or the wall at every length a room
// allows up to twice the largest shipped side, both ways and on both axes.
TEST_F(MazeTest, SlideStopsOnTheLastFreeTileAtEverySpeed) {
    float fastest = 0;
    for (int length = 1; length <= 40; ++length)
        for (bool box : {false, true}) {
            LevelData d = Room(Corridor(length, box));
            LevelSimulation sim;
            ASSERT_TRUE(sim.Build(d));
            int w = d.levelWidth;
            ASSERT_TRUE(sim.Play(SwipeDirection::Right)) << length;
            EXPECT_EQ(sim.RobotTile(), 1 * w + (length - 1)) << "length " << length << " box " << box;
            EXPECT_TRUE(Approximately(sim.robot()->transform().position(), {static_cast<float>(length - 1), 1.1f, 1.f}))
                << length;
            auto painted = sim.Painted();
            // The row up to the stop and the box's own tile; nothing beside the run.
            EXPECT_EQ(Count(painted), length + (box ? 1 : 0)) << length;
            for (int x = 0; x < w; ++x) EXPECT_FALSE(painted[static_cast<size_t>(x)]) << x;
            // And back again.
            ASSERT_TRUE(sim.Play(SwipeDirection::Left));
            EXPECT_EQ(sim.RobotTile(), 1 * w) << length;
            fastest = std::max(fastest, sim.maxSpeed());
        }
    EXPECT_GT(fastest, 35.f);  // the long runs reached well past any shipped room's speed
    // Vertically, into a box.
    LevelData d = Room({".#.", "...", "...", "...", ".R."});
    LevelSimulation sim;
    ASSERT_TRUE(sim.Build(d));
    ASSERT_TRUE(sim.Play(SwipeDirection::Up));
    EXPECT_EQ(sim.RobotTile(), 3 * 3 + 1);
    ASSERT_TRUE(sim.Play(SwipeDirection::Down));
    EXPECT_EQ(sim.RobotTile(), 1);
}

// Runs as long as the largest room allows: the robot moves about a tile per physics step near
// the end, and still paints every tile on the way and stops on the last free one.
TEST_F(MazeTest, LongSlidesPaintEveryTileAndStopOnTheLastFreeOne) {
    struct Case {
        int length;
        bool box;
    };
    for (Case c : {Case{49, false}, Case{50, false}, Case{50, true}, Case{63, true}, Case{64, false}}) {
        LevelData d = Room(Corridor(c.length, c.box));
        LevelSimulation sim;
        ASSERT_TRUE(sim.Build(d));
        int w = d.levelWidth;
        for (SwipeDirection s : {SwipeDirection::Right, SwipeDirection::Left}) {
            ASSERT_TRUE(sim.Play(s)) << c.length;
            EXPECT_EQ(sim.RobotTile(), w + (s == SwipeDirection::Right ? c.length - 1 : 0))
                << c.length << " box " << c.box;
            auto painted = sim.Painted();
            for (int x = 0; x < c.length; ++x)
                EXPECT_TRUE(painted[static_cast<size_t>(w + x)]) << c.length << " x " << x;
            EXPECT_EQ(Count(painted), c.length + (c.box ? 1 : 0)) << c.length;
        }
        EXPECT_GT(sim.maxSpeed(), 45.f) << c.length;  // over 0.9 tiles per step
    }
}

TEST_F(MazeTest, SwipeRules) {
    LevelSimulation sim;
    ASSERT_TRUE(sim.Build(Room({".....", "..R..", "....."})));
    RobotController* r = sim.robot();
    auto& audio = static_cast<NullAudio&>(sim.engine().audio());
    struct Case {
        const char* what;
        Vector2 d;
        bool accepted;
        PlayerDirection heading;
    };
    // Decisions alone, from a robot at rest with no heading yet.
    const Case cases[] = {
        {"equal extents", {30, 30}, false, PlayerDirection::Null},
        {"equal extents, negative", {-30, 30}, false, PlayerDirection::Null},
        {"right", {40, 10}, true, PlayerDirection::Right},
        {"left", {-40, 10}, true, PlayerDirection::Left},
        {"up", {5, 40}, true, PlayerDirection::Up},
        {"down", {5, -40}, true, PlayerDirection::Down},
    };
    for (const Case& c : cases) {
        r->playerDirection = PlayerDirection::Null;
        r->isStop = true;
        EXPECT_EQ(r->DecideSwipe(c.d), c.accepted) << c.what;
        EXPECT_EQ(r->playerDirection, c.heading) << c.what;
        r->isStop = true;
        r->direction = {};
    }
    r->playerDirection = PlayerDirection::Null;
    audio.played.clear();
    // Right twice: the second is ignored and makes no sound; up then right is taken again.
    EXPECT_TRUE(sim.Play(SwipeDirection::Right));
    EXPECT_FALSE(sim.Play(SwipeDirection::Right));
    EXPECT_EQ(std::count(audio.played.begin(), audio.played.end(), "滑动"), 1);
    auto* rb = r->gameObject()->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->constraints, 124);
    EXPECT_TRUE(sim.Play(SwipeDirection::Up));
    EXPECT_EQ(rb->constraints, 118);
    EXPECT_TRUE(sim.Play(SwipeDirection::Right));
    // A swipe taken before a resting step reset the speed still starts from 13.
    r->speed = 45.f;
    EXPECT_TRUE(r->SwipeToward(PlayerDirection::Left));
    EXPECT_FLOAT_EQ(r->speed, 13.f);
    sim.engine().RunUntil([&] { return r->isStop; }, 300);
    // Not playing: nothing is read.
    MazeImports::Get().isPlaying = [] { return false; };
    EXPECT_FALSE(sim.Play(SwipeDirection::Left));
}

TEST_F(MazeTest, TouchSwipesScaleWithTheScreenAndAreReadOnlyAtRest) {
    LevelSimulation sim;
    ASSERT_TRUE(sim.Build(Room({"..........", "R.........", ".........."})));
    RobotController* r = sim.robot();
    r->minSwipeDistance = 40;
    Input& in = sim.engine().input();
    in.SetScreenSize({1440, 2560});  // twice the reference: 80 pixels
    EXPECT_FLOAT_EQ(r->MinSwipePixels(), 80.f);
    in.PointerDown({100, 100});
    sim.Frames(1);
    in.PointerMove({170, 100});  // 70 px: not yet
    sim.Frames(1);
    EXPECT_TRUE(r->isStop);
    in.PointerMove({190, 100});  // 90 px from the start
    sim.Frames(1);
    EXPECT_FALSE(r->isStop);
    EXPECT_EQ(r->playerDirection, PlayerDirection::Right);
    // Moving up while it slides is not read ...
    in.PointerMove({190, 300});
    sim.Frames(1);
    EXPECT_EQ(r->playerDirection, PlayerDirection::Right);
    sim.engine().RunUntil([&] { return r->isStop; }, 300);
    // ... but a finger still moving once it rests gives the next swipe, measured from where the
    // last one was taken.
    in.PointerMove({190, 400});
    sim.Frames(2);
    EXPECT_EQ(r->playerDirection, PlayerDirection::Up);
    in.PointerUp();
    sim.engine().RunUntil([&] { return r->isStop; }, 300);
    // Desktop arrow keys are swipes too.
    in.KeyPress(Key::Down);
    sim.Frames(1);
    EXPECT_EQ(r->playerDirection, PlayerDirection::Down);
}

TEST_F(MazeTest, PaintingCountsEachTileOnceAndWinsOnlyAfterTheBuild) {
    int wins = 0, wonLevel = -1;
    MazeImports::Get().shownLevel = [] { return 7; };
    MazeEvents::Get().levelWon.Subscribe([&](int shown) {
        ++wins;
        wonLevel = shown;
    });
    LevelSimulation sim;
    // Before any build: no win, however many frames.
    GameObject* root = sim.engine().CreateObject("LevelsManager");
    auto* lm = root->AddComponent<LevelsManager>();
    sim.Frames(5);
    EXPECT_EQ(wins, 0);
    EXPECT_NE(lm->remainingTiles, 0);
    sim.engine().DestroyImmediate(root);

    LevelSimulation play;
    LevelData d = Room({"##.", "R..", "..."});
    ASSERT_TRUE(play.Build(d));
    // Furniture and the start tile are painted by contact; nothing else yet.
    EXPECT_EQ(Count(play.Painted()), 3);
    EXPECT_EQ(play.Remaining(), 9 - 3);
    for (SwipeDirection s : {SwipeDirection::Right, SwipeDirection::Left, SwipeDirection::Right, SwipeDirection::Down,
                             SwipeDirection::Left, SwipeDirection::Up})
        play.Play(s);
    // Crossed many times, each tile still counted once: the count matches the painted tiles.
    EXPECT_EQ(play.Remaining(), 9 - Count(play.Painted()));
    EXPECT_EQ(play.Remaining(), 9 - 3 - 2 - 3);  // the top-right tile is left
    ASSERT_TRUE(play.Play(SwipeDirection::Right));
    ASSERT_TRUE(play.Play(SwipeDirection::Up));
    EXPECT_EQ(play.Remaining(), 0);
    play.Frames(30);
    EXPECT_EQ(wins, 1);      // once per build
    EXPECT_EQ(wonLevel, 7);  // the level shown to the player
    // Won: swipes are no longer read.
    EXPECT_FALSE(play.Play(SwipeDirection::Left));
    // A second call of the count at zero stays at zero.
    play.levels()->SubtractRemainingTiles();
    EXPECT_EQ(play.Remaining(), 0);

    // A one-tile room is won by the start tile's contact alone.
    LevelSimulation one;
    ASSERT_TRUE(one.Build(Room({"R"})));
    one.Frames(3);
    EXPECT_EQ(one.Remaining(), 0);
    EXPECT_EQ(wins, 2);
}

TEST_F(MazeTest, UnpaintedTilesShowBordersTowardsPaintedTilesAndTheEdge) {
    LevelSimulation sim;
    ASSERT_TRUE(sim.Build(Room({"...", "...", "R.."})));
    sim.Frames(2);
    LevelsManager* lm = sim.levels();
    struct Case {
        int x, y;
        const char* sprite;
        const char* material;
    };
    // The robot stands on (0,0).
    const Case cases[] = {
        {1, 0, "Materias/TilePics/down_left_mat", "clean_mat"},  // beside the robot, bottom edge
        {2, 2, "Materias/TilePics/up_right_mat", "clean1_mat"},  // far corner
        {1, 1, "Materias/TilePics/darty_mat", "clean1_mat"},     // nothing painted around
        {0, 1, "Materias/TilePics/down_left_mat", "clean_mat"},  // above the robot, left edge
    };
    for (const Case& c : cases) {
        Tile* t = lm->TileAt(c.x, c.y);
        auto* overlay = t->transform().GetChild(1)->gameObject();
        EXPECT_EQ(overlay->GetComponent<Look>()->sprite.path, c.sprite) << c.x << "," << c.y;
        EXPECT_EQ(t->gameObject()->GetComponent<Look>()->material, c.material) << c.x << "," << c.y;
    }
    auto paths = TileSpritePaths();
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::unique(paths.begin(), paths.end()) - paths.begin(), 16);
    for (const auto& p : paths) EXPECT_TRUE(Resources::HasSprite(p)) << p;
}

// Borders are redrawn only around newly painted tiles; after every swipe each unpainted tile
// still shows exactly the sides a full redraw would give it.
TEST_F(MazeTest, BordersFollowEveryPaintedTileSwipeBySwipe) {
    LevelSimulation sim;
    ASSERT_TRUE(sim.Build(Room({".....", ".#...", "...#.", ".....", "R...."})));
    sim.Frames(2);
    LevelsManager* lm = sim.levels();
    auto check = [&](const char* after) {
        for (int x = 0; x < lm->width; ++x)
            for (int y = 0; y < lm->height; ++y) {
                Tile* t = lm->TileAt(x, y);
                if (!t || t->isClean) continue;
                auto side = [&](int nx, int ny) {
                    const Tile* n = lm->TileAt(nx, ny);
                    return n == nullptr || n->isClean;
                };
                std::string want = Tile::SpriteFor(side(x, y + 1), side(x, y - 1), side(x - 1, y), side(x + 1, y));
                auto* overlay = t->transform().GetChild(1)->gameObject();
                EXPECT_EQ(overlay->GetComponent<Look>()->sprite.path, want) << after << " at " << x << "," << y;
            }
    };
    check("the build");
    const SwipeDirection swipes[] = {SwipeDirection::Up,   SwipeDirection::Right, SwipeDirection::Down,
                                     SwipeDirection::Left, SwipeDirection::Up,    SwipeDirection::Right};
    for (SwipeDirection s : swipes) {
        sim.Play(s);
        sim.Frames(2);
        check("a swipe");
    }
}

}  // namespace
