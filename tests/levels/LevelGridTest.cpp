/*
 * Tests the maze levels from raw room to verdict: rows of text or an exported layout become a
 * LevelGrid, LevelPlay moves the robot over it, SolveLevel and FindSweep search it, and
 * VerifyLevel replays a solution against further checkers. Expected results come from hand-counted
 * tiles or from a separate breadth-first search that shares only the grid and its slide rule with
 * the solver. The rooms are small enough for that search to visit each reachable state.
 * Coordinates have y growing upwards, so the last text row of a room is y = 0.
 */
#include <deque>
#include <map>

#include <gtest/gtest.h>

#include "levels/LevelExport.h"
#include "levels/LevelGrid.h"
#include "levels/LevelSolver.h"
#include "levels/LevelVerify.h"

using namespace pb::maze;

namespace {

// 'R' is the start tile, '#' furniture and '.' bare floor. In {"....", "R..."} the robot starts at
// (0, 0) and the upper row is y = 1.
LevelGrid Rows(const std::vector<std::string>& rows) {
    auto r = LevelGrid::FromRows(rows);
    EXPECT_TRUE(r.ok()) << r.error;
    return std::move(*r.grid);
}

// The shortest solution by plain breadth-first search over (robot tile, painted tiles).
int BruteForce(const LevelGrid& g) {
    LevelPlay start(g);
    if (start.IsWin()) return 0;
    std::map<std::pair<int, std::vector<bool>>, int> seen;
    std::deque<std::pair<int, std::vector<bool>>> q;
    // The starting paint already marks furniture and the start tile, which is why a win can be
    // tested below as "the whole vector is true" with no look at what is blocked.
    q.push_back({start.Robot(), start.Painted()});
    seen[q.back()] = 0;
    std::vector<int> run;
    while (!q.empty()) {
        auto [at, painted] = q.front();
        q.pop_front();
        int depth = seen[{at, painted}];
        for (SwipeDirection s : kAllSwipes) {
            run.clear();
            int end = g.Slide(at, s, &run);
            // An empty run means the robot was blocked at once, so the state is unchanged and the
            // swipe would only add a wasted step.
            if (run.empty()) continue;
            auto p = painted;
            for (int t : run) p[static_cast<size_t>(t)] = true;
            // The queue holds states in order of depth, so the first win met has the fewest swipes
            // and can be returned without being queued.
            if (std::all_of(p.begin(), p.end(), [](bool b) { return b; })) return depth + 1;
            // The first visit to a state is also its shallowest, so a later one is dropped and its
            // depth never needs correcting. This also ends the search in rooms that cannot be won.
            if (seen.emplace(std::pair{end, p}, depth + 1).second) q.push_back({end, p});
        }
    }
    return -1;
}

}  // namespace

TEST(LevelGrid, SlidesStopBeforeFurnitureAndWallsAndPaintOnce) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        std::vector<SwipeDirection> swipes;
        int x, y;       // where the robot rests
        int remaining;  // tiles still unpainted
    };
    using S = SwipeDirection;
    // The remaining counts leave out furniture and the start tile. In "around a block" 8 of 9
    // tiles are floor and 7 wait for paint: up, right and down paint 2 each, left paints 1 and
    // then rests on the start tile, leaving 0.
    const Case cases[] = {
        {"wall stops a slide", {"....", "R..."}, {S::Right}, 3, 0, 4},
        {"furniture stops a slide", {"....", "R.#."}, {S::Right}, 1, 0, 5},
        {"blocked at once: nothing moves", {"#...", "R..."}, {S::Up}, 0, 0, 6},
        {"repeated heading is ignored", {"...", "R.."}, {S::Right, S::Right}, 2, 0, 3},
        {"crossing painted tiles counts nothing", {"...", "R.."}, {S::Right, S::Left, S::Right}, 2, 0, 3},
        {"around a block", {"...", ".#.", "R.."}, {S::Up, S::Right, S::Down, S::Left}, 0, 0, 0},
        {"swipes after the win are not read", {"R.."}, {S::Right, S::Left}, 2, 0, 0},
    };
    for (const auto& c : cases) {
        LevelGrid g = Rows(c.rows);
        LevelPlay play(g);
        for (SwipeDirection s : c.swipes) play.Apply(s);
        EXPECT_EQ(g.X(play.Robot()), c.x) << c.what;
        EXPECT_EQ(g.Y(play.Robot()), c.y) << c.what;
        EXPECT_EQ(play.Remaining(), c.remaining) << c.what;
        // A tile crossed twice must still be counted once, or progress would run ahead of the
        // paint.
        for (uint8_t n : play.TimesCounted()) EXPECT_LE(n, 1) << c.what;
    }
    LevelGrid g = Rows({"...", "R.."});
    LevelPlay play(g);
    // Apply tells whether the swipe was taken: right slides to (2, 0), a second right is refused,
    // and up is accepted from there.
    EXPECT_TRUE(play.Apply(SwipeDirection::Right));
    EXPECT_FALSE(play.Apply(SwipeDirection::Right));  // ignored, also at rest
    EXPECT_TRUE(play.Apply(SwipeDirection::Up));
}

TEST(LevelGrid, BuiltFromALevelFile) {
    RoomLayout l;
    l.width = 4;
    l.height = 5;
    l.robotX = 3;
    l.robotY = 0;
    // The bed turned a quarter covers 3 columns by 2 rows.
    l.pieces = {{"Bed", 0, 0, 90}, {"Coin", 3, 4, 0}, {"Dirt1", 0, 4, 0}, {"Cat3", 1, 3, 0}};
    LevelData d = ExportLevel(ToExportRoom(l));
    auto r = LevelGrid::Build(d, "Level5.json");
    ASSERT_TRUE(r.ok()) << r.error;
    const LevelGrid& g = *r.grid;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 5; ++y) EXPECT_EQ(g.Blocked(g.Index(x, y)), x < 3 && y < 2) << x << "," << y;
    // 4 x 5 is 20 tiles, less the 6 under the bed.
    EXPECT_EQ(g.FloorTiles(), 14);
    LevelPlay play(g);
    EXPECT_EQ(play.Remaining(), 13);  // furniture tiles and the start tile are painted
    EXPECT_FALSE(play.Painted()[static_cast<size_t>(g.Index(3, 4))]) << "a red envelope's tile waits for the robot";
    EXPECT_EQ(g.GoldTiles(), std::vector<int>{g.Index(3, 4)});
    EXPECT_EQ(g.CatTiles(), std::vector<int>{g.Index(1, 3)});

    struct Bad {
        const char* what;
        std::function<void(LevelData&)> edit;
        const char* want;
    };
    // Each edit breaks one thing in a valid level. The bed fills x 0 to 2 and y 0 to 1, and three
    // of the edits move an object into that block.
    const Bad bad[] = {
        {"robot on the bed",
         [](LevelData& x) {
             x.playerPosition = {1, 1.1f, 1};
         },
         "Level5.json: playerPosition: the robot starts on furniture"},
        {"bed off the grid", [](LevelData& x) { x.obstaclesList[0].obstaclePosition.x += 0.3f; },
         "obstaclesList[0]: \"Bed\" is not on the tile grid"},
        {"red envelope under the bed",
         [](LevelData& x) {
             x.obstaclesList[1].obstaclePosition = {0, 1.5f, 0};
         },
         "obstaclesList[1]: red envelope under furniture"},
        {"cat under the bed",
         [](LevelData& x) {
             x.catList[0].catPosition = {2, 1.1f, 1};
         },
         "catList[0]: cat under furniture"},
    };
    for (const auto& b : bad) {
        // A fresh copy for each case keeps one edit from hiding the error of the next.
        LevelData x = d;
        b.edit(x);
        auto br = LevelGrid::Build(x, "Level5.json");
        EXPECT_FALSE(br.ok()) << b.what;
        EXPECT_NE(br.error.find(b.want), std::string::npos) << b.what << ": " << br.error;
    }
}

TEST(LevelGrid, OneTileRoomIsWonWithoutASwipe) {
    LevelGrid g = Rows({"R"});
    EXPECT_TRUE(LevelPlay(g).IsWin());
    auto r = SolveLevel(g);
    EXPECT_TRUE(r.solved && r.optimal);
    EXPECT_TRUE(r.swipes.empty());
}

TEST(LevelSolver, FindsTheShortestSequenceOnSmallRooms) {
    std::vector<std::vector<std::string>> rooms = {
        {"R...."},
        {"...", ".#.", "R.."},
        {"....", ".##.", ".#..", "R..."},
        {"#...", "..#.", "R..."},
        {"..#..", ".....", "#.R.#", "....."},
    };
    // And seeded random 4 x 4 and 5 x 4 rooms.
    uint64_t s = 12345;
    // A linear congruential generator modulo 2^64. The low bits of such a generator repeat
    // quickly, so the shift keeps the upper 31, which also fit an int. The fixed seed gives the
    // same rooms on each run.
    auto next = [&] { return (s = s * 6364136223846793005ull + 1442695040888963407ull) >> 33; };
    while (rooms.size() < 160) {
        int w = 4 + static_cast<int>(next() % 2), h = 4;
        std::vector<std::string> r(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
        for (auto& line : r)
            for (auto& c : line) c = next() % 7 == 0 ? '#' : '.';
        // Placed last, over floor or furniture alike, so a room has exactly one start tile.
        r[next() % h][next() % w] = 'R';
        rooms.push_back(r);
    }
    int solvable = 0;
    for (const auto& rows : rooms) {
        LevelGrid g = Rows(rows);
        int best = BruteForce(g);
        auto r = SolveLevel(g);
        std::string name;
        for (const auto& line : rows) name += line + "/";
        // Random rooms may be unsolvable; then the solver has to agree with the reference and give
        // a reason.
        if (best < 0) {
            EXPECT_FALSE(r.solved) << name;
            EXPECT_FALSE(r.error.empty()) << name;
            continue;
        }
        ++solvable;
        ASSERT_TRUE(r.solved) << name << ": " << r.error;
        EXPECT_TRUE(r.optimal) << name;
        // Only lengths are compared, since several shortest sequences can exist.
        EXPECT_EQ(static_cast<int>(r.swipes.size()), best) << name;
        LevelPlay play(g);
        // A shortest solution has no swipe to waste, so each one must be accepted.
        for (SwipeDirection sw : r.swipes) EXPECT_TRUE(play.Apply(sw)) << name;
        EXPECT_TRUE(play.IsWin()) << name;
    }
    EXPECT_GT(solvable, 30);  // the random rooms must not all be duds
}

TEST(LevelSolver, ExplainsRoomsThatCannotBeSolved) {
    // (2, 0) sits behind furniture in a pocket no slide enters.
    auto r = SolveLevel(Rows({"R.#", "..#", "##."}));
    EXPECT_FALSE(r.solved);
    EXPECT_EQ(r.error, "tile (2, 0) can never be painted");
    // Every tile lies on some slide, but no single play gets to all of them.
    LevelGrid g = Rows({".R.", "...", "#.#", "..."});
    EXPECT_EQ(BruteForce(g), -1);
    auto trap = SolveLevel(g);
    EXPECT_FALSE(trap.solved);
    EXPECT_EQ(trap.error, "no sequence of swipes paints every tile");
}

TEST(LevelSolver, BeamFallbackStillSolvesPastTheBudget) {
    // Open floor, a room only solved by going back over painted tiles, and one with furniture.
    const std::vector<std::vector<std::string>> rooms = {
        {"#.....", "......", "..R...", "......", ".....#"},
        {"##.", "...", ".R."},
        {"..#..", ".....", "#.R.#", "....."},
    };
    for (const auto& rows : rooms) {
        LevelGrid g = Rows(rows);
        SolveOptions tight;
        // Three nodes are too few to prove a shortest answer in these rooms, so the solver must
        // still return a winning sequence but may not call it optimal.
        tight.maxNodes = 3;
        auto r = SolveLevel(g, tight);
        ASSERT_TRUE(r.solved) << rows[0] << ": " << r.error;
        EXPECT_FALSE(r.optimal) << rows[0];
        LevelPlay play(g);
        for (SwipeDirection s : r.swipes) play.Apply(s);
        EXPECT_TRUE(play.IsWin()) << rows[0];
        // The fallback may be longer than the default search's answer, never shorter.
        EXPECT_GE(r.swipes.size(), SolveLevel(g).swipes.size()) << rows[0];
    }
}

// A sweep wins without sliding over painted tiles. None says that no such path exists, while
// Unknown says the node budget ended first, so callers must not treat the two alike.
TEST(LevelSolver, SweepSearchTellsDetoursFromPlainSweeps) {
    std::vector<SwipeDirection> sweep;
    EXPECT_EQ(FindSweep(Rows({"R..", "##.", "..."}), 1000, &sweep), SweepSearch::Found);
    EXPECT_EQ(FormatSwipes(sweep), "right down left");
    // Closing the ring means crossing the start tile again.
    EXPECT_EQ(FindSweep(Rows({"...", ".#.", "R.."}), 1000), SweepSearch::None);
    // Solvable, but only by going back over painted tiles.
    LevelGrid detour = Rows({"##.", "...", ".R."});
    EXPECT_TRUE(SolveLevel(detour).solved);
    EXPECT_EQ(FindSweep(detour, 1000), SweepSearch::None);
    EXPECT_EQ(FindSweep(Rows({"......", "......", "R....."}), 1), SweepSearch::Unknown);
}

TEST(LevelSolver, SwipeTexts) {
    auto s = ParseSwipes(" up right,down\tleft ");
    ASSERT_TRUE(s);
    EXPECT_EQ(FormatSwipes(*s), "up right down left");
    EXPECT_FALSE(ParseSwipes("up sideways"));
    EXPECT_TRUE(ParseSwipes("")->empty());
}

namespace {

// A checker that loses one tile after the second swipe, as a faulty simulation would.
struct LosesATile : SwipeChecker {
    GridChecker inner;
    int swipes = 0;
    std::string Name() const override { return "physics"; }
    bool Begin(const LevelData& l, const LevelGrid& g, std::string* e) override { return inner.Begin(l, g, e); }
    std::vector<bool> PaintedAtStart() override { return inner.PaintedAtStart(); }
    std::vector<bool> PaintedAfter(SwipeDirection s) override {
        auto p = inner.PaintedAfter(s);
        // Tiles are numbered row by row, so (1, 2) in a room 3 wide is 2 * 3 + 1 = 7. The second
        // swipe, right along the top row, has just painted it, which makes the loss visible at
        // once.
        if (++swipes == 2) p[7] = false;  // tile (1, 2)
        return p;
    }
};

}  // namespace

TEST(LevelVerify, EveryCheckerMustAgreeAfterEverySwipe) {
    RoomLayout l;
    l.width = 3;
    l.height = 3;
    l.pieces = {{"Box", 1, 1, 0}};
    LevelData d = ExportLevel(ToExportRoom(l));
    // Clockwise round the box in the middle, back to the corner where the robot starts.
    std::vector<SwipeDirection> sol{SwipeDirection::Up, SwipeDirection::Right, SwipeDirection::Down,
                                    SwipeDirection::Left};
    GridChecker second;
    EXPECT_TRUE(VerifyLevel(d, "L.json", sol, {&second}).ok);
    LosesATile faulty;
    auto v = VerifyLevel(d, "L.json", sol, {&faulty});
    EXPECT_FALSE(v.ok);
    // The message counts swipes from 1 and names the first one where the two sides differ.
    EXPECT_EQ(v.error, "L.json: after swipe 2 (right) physics unpainted where the grid paints (1, 2)");
    auto partial = VerifyLevel(d, "L.json", {SwipeDirection::Up}, {});
    EXPECT_FALSE(partial.ok);
    // The box leaves 8 floor tiles; the start and one swipe up cover 3, so 5 remain. With no extra
    // checkers the grid alone decides.
    EXPECT_NE(partial.error.find("leaves 5 tile(s) unpainted"), std::string::npos) << partial.error;
}
