/*
 * Checks the level files that ship with the game: they load, their stored solutions win in the
 * fewest swipes, and the generator still reproduces the first of them. The files are read once
 * into a shared, read-only Shipped value that most of the tests take from Levels(). Level n sits
 * at index n - 1 there, which holds only if no file failed to load, so tests that look levels up
 * by number first assert the size.
 */
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "levels/LevelData.h"
#include "levels/LevelGenerator.h"
#include "levels/LevelGrid.h"
#include "levels/LevelSolver.h"
#include "levels/LevelVerify.h"
#include "platform/FileIO.h"

using namespace pb::maze;
namespace stdfs = std::filesystem;

namespace {

constexpr int kMaxLevel = 99;

stdfs::path LevelDir() { return stdfs::path(PAINTBOT_TEST_ASSETS) / "Level"; }

// The two vectors run in parallel: a level enters both or neither. Solutions are keyed by level
// name without an extension, such as "Level1".
struct Shipped {
    std::vector<LevelData> data;   // [n - 1]
    std::vector<LevelGrid> grids;  // [n - 1]
    std::map<std::string, std::vector<SwipeDirection>> solutions;
};

const Shipped& Levels() {
    // Built on the first call, so load errors are reported in whichever test runs first. Later
    // tests notice a bad file through the size check.
    static const Shipped s = [] {
        Shipped out;
        for (int n = 1; n <= kMaxLevel; ++n) {
            auto r = ReadLevelFile(LevelDir() / LevelFileName(n));
            if (!r.ok()) {
                ADD_FAILURE() << r.error;
                // Skipping a bad file moves the later levels down one index, but lets a single run
                // report the other broken files too.
                continue;
            }
            auto g = LevelGrid::Build(*r.level, LevelFileName(n));
            if (!g.ok()) {
                ADD_FAILURE() << g.error;
                continue;
            }
            out.data.push_back(*r.level);
            out.grids.push_back(std::move(*g.grid));
        }
        std::string err;
        auto sol = ReadSolutions(LevelDir() / kSolutionsFile, &err);
        if (!sol) ADD_FAILURE() << err;
        else
            for (auto& [k, v] : *sol) out.solutions[k] = v;
        return out;
    }();
    return s;
}

}  // namespace

TEST(ShippedLevels, NinetyNineFilesEachTheLevelItIsNamed) {
    const auto& s = Levels();
    ASSERT_EQ(s.data.size(), static_cast<size_t>(kMaxLevel));
    // The set must end at 99; a stray Level100 would otherwise go unnoticed.
    EXPECT_FALSE(stdfs::exists(LevelDir() / LevelFileName(kMaxLevel + 1)));
    for (int n = 1; n <= kMaxLevel; ++n) {
        const LevelData& d = s.data[static_cast<size_t>(n - 1)];
        EXPECT_EQ(d.levelIndex, n);
        EXPECT_LE(d.levelWidth, 12);
        EXPECT_LE(d.levelHeight, 20);
    }
    // The rooms grow towards the end of the set.
    EXPECT_GE(s.data.back().levelWidth * s.data.back().levelHeight, 12 * 18);
}

TEST(ShippedLevels, StoredSolutionsPaintEveryTileAndAreShortest) {
    const auto& s = Levels();
    ASSERT_EQ(s.grids.size(), static_cast<size_t>(kMaxLevel));
    for (int n = 1; n <= kMaxLevel; ++n) {
        const LevelGrid& g = s.grids[static_cast<size_t>(n - 1)];
        auto it = s.solutions.find("Level" + std::to_string(n));
        ASSERT_NE(it, s.solutions.end()) << n;
        auto v = VerifyLevel(s.data[static_cast<size_t>(n - 1)], LevelFileName(n), it->second, {});
        EXPECT_TRUE(v.ok) << v.error;
        // Solved afresh rather than trusting the stored length. The optimal flag has to hold as
        // well, because only then does an equal length prove the stored solution shortest.
        auto r = SolveLevel(g);
        ASSERT_TRUE(r.solved) << n << ": " << r.error;
        EXPECT_TRUE(r.optimal) << n;
        EXPECT_EQ(r.swipes.size(), it->second.size()) << n;
    }
}

TEST(ShippedLevels, TutorialsFitTheGuideAndTheRestArePuzzles) {
    const auto& s = Levels();
    ASSERT_EQ(s.grids.size(), static_cast<size_t>(kMaxLevel));
    EXPECT_EQ(FormatSwipes(s.solutions.at("Level1")), "up");
    EXPECT_EQ(FormatSwipes(s.solutions.at("Level2")), "up right");
    for (int n = 3; n <= kMaxLevel; ++n) {
        const LevelGrid& g = s.grids[static_cast<size_t>(n - 1)];
        EXPECT_GE(s.solutions.at("Level" + std::to_string(n)).size(), 3u) << n;
        // Only None passes. Unknown, from a search that used up its 20,000 nodes, fails too, since
        // it proves nothing about the room.
        EXPECT_EQ(FindSweep(g, 20'000), SweepSearch::None) << n << ": a plain sweep solves it, no detour needed";
    }
    int withCats = 0, withDirt = 0, withGold = 0;
    for (const auto& g : s.grids) {
        // The bool adds 0 or 1, so these count rooms that have at least one such tile, not the
        // tiles.
        withCats += !g.CatTiles().empty();
        withDirt += !g.DirtTiles().empty();
        withGold += !g.GoldTiles().empty();
    }
    EXPECT_GT(withCats, 20);
    EXPECT_GT(withDirt, 80);
    EXPECT_GT(withGold, 90);
}

TEST(ShippedLevels, FolderVerifiesAsTheToolDoes) {
    auto verdicts = VerifyFolder(LevelDir(), {}, {});
    ASSERT_EQ(verdicts.size(), static_cast<size_t>(kMaxLevel));
    for (const auto& v : verdicts) {
        EXPECT_TRUE(v.ok) << v.error;
        EXPECT_TRUE(v.solutionStored) << v.file;
    }
}

// Plays 8 rounds of 60 swipes on each grid, checking the rules after each swipe, whether it moved
// the robot or not. The fixed seed makes a failure repeatable.
TEST(ShippedLevels, RandomSwipesKeepTheRobotOnFloorAndCountEachTileOnce) {
    const auto& s = Levels();
    uint64_t seed = 2024;
    auto next = [&] { return (seed = seed * 6364136223846793005ull + 1442695040888963407ull) >> 33; };
    for (const auto& g : s.grids) {
        for (int round = 0; round < 8; ++round) {
            LevelPlay play(g);
            // A copy, because it must keep the paint as it was before the next swipe.
            std::vector<bool> before = play.Painted();
            for (int k = 0; k < 60; ++k) {
                // Relies on the four directions having the values 0 to 3.
                play.Apply(static_cast<SwipeDirection>(next() % 4));
                int at = play.Robot();
                ASSERT_TRUE(g.Inside(g.X(at), g.Y(at)));
                ASSERT_FALSE(g.Blocked(at));
                const auto& painted = play.Painted();
                // Holds even when no swipe has moved the robot, as the start tile is painted from
                // the beginning.
                ASSERT_TRUE(painted[static_cast<size_t>(at)]);
                int unpainted = 0;
                for (size_t i = 0; i < painted.size(); ++i) {
                    ASSERT_LE(play.TimesCounted()[i], 1);
                    ASSERT_TRUE(!before[i] || painted[i]) << "painting is one-way";
                    unpainted += painted[i] ? 0 : 1;
                }
                // Compares the play's own count with a recount. Furniture is marked painted and so
                // adds nothing to either.
                ASSERT_EQ(play.Remaining(), unpainted);
                before = painted;
            }
        }
    }
}

TEST(LevelGenerator, SameSeedSameLevelsAsShipped) {
    GenerateOptions o;
    o.seed = 1;
    o.count = 8;
    auto a = GenerateLevels(o);
    // A second run with equal options must match the first, so no state may carry over between
    // calls.
    auto b = GenerateLevels(o);
    ASSERT_EQ(a.size(), 8u);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].data, b[i].data);
        auto shipped = pb::fs::ReadFile(LevelDir() / LevelFileName(static_cast<int>(i) + 1));
        // Compares the written text with the file's contents, so a change in either the generator
        // or the writer's format shows up here until the shipped files are made again.
        EXPECT_EQ(WriteLevel(a[i].data), shipped.data) << "Level" << i + 1 << " is not what seed 1 makes";
    }
    o.seed = 2;
    auto c = GenerateLevels(o);
    // Index 5 is level 6, well past the two tutorials, where another seed has to give another
    // room.
    EXPECT_NE(c[5].data, a[5].data);
}
