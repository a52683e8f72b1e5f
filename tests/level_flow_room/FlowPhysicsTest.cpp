// The level flow on the physics room in the whole game: a headless run with the scripted host,
// where LevelsManager builds the rooms and the robot slides through them.
#include <vector>

#include <gtest/gtest.h>

#include "GameDriver.h"
#include "GameRun.h"
#include "WireImports.h"
#include "core/GameData.h"
#include "core/Singletons.h"
#include "maze/BattelManger.h"
#include "maze/FlowPhysicsLevel.h"
#include "maze/LevelsManager.h"
#include "maze/MazeApi.h"
#include "maze/RobotController.h"
#include "platform/Log.h"
#include "rewards/HBPanel.h"
#include "rewards/RewardPanels.h"
#include "rewards/RewardsApi.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"
#include "ui/ScriptRunner.h"
#include "ui/UIManager.h"

using pb::maze::LevelsManager;
using pb::maze::RobotController;
using testing_support::ResetGameWorld;
using testing_support::TempDir;

namespace {
class PhysicsFlowRun : public ::testing::Test {
protected:
    void SetUp() override { ResetGameWorld(); }
    void TearDown() override {
        if (listener_) BattelManger::RemoveGameStateChanged(listener_);
        run.reset();
        ResetGameWorld();
    }

    // Starts the game; the script's first line waits for the game screen.
    void Start() {
        GameOptions o = testing_support::HeadlessOptions(dir.path());
        o.host = "script";
        run = std::make_unique<GameRun>(o);
        ASSERT_TRUE(run->Start());
        // These tests are about the level flow: a won level moves on by itself, as it does
        // without the red-envelope panels.
        MazeImports::Get().rewardPanels = MazeRewardPanels{};
        RewardsImports::Reset();
        listener_ = BattelManger::AddGameStateChanged([this](GameStates now, GameStates) {
            if (now == GameStates::GameOver) ++wins;
        });
    }
    std::string Script(const std::string& text) {
        ScriptRunner r;
        if (!r.Load(text)) return r.loadResult().Describe();
        ScriptResult res = r.Run();
        return res.ok ? std::string() : res.Describe();
    }
    void Frames(int n) { run->engine().RunFrames(n); }
    PlayerInfo& P() { return GameData::Instance().PlayerInfo(); }
    BattelManger& BM() { return BattelManger::Instance(); }
    LevelsManager& LM() { return *LevelsManager::instance; }
    // The robot the level flow holds, as the physics room made it.
    RobotController* Robot() { return BM().player ? BM().player->GetComponent<RobotController>() : nullptr; }
    int PaintedTiles() {
        int n = 0;
        for (int x = 0; x < LM().width; ++x)
            for (int y = 0; y < LM().height; ++y)
                if (auto* t = LM().TileAt(x, y); t && t->isDone) ++n;
        return n;
    }

    TempDir dir;
    std::unique_ptr<GameRun> run;
    int wins = 0;
    int listener_ = 0;
};
}  // namespace

TEST_F(PhysicsFlowRun, AFirstStartWinsLevelOneInThePhysicsRoomAndReachesLevelTwo) {
    Start();
    ASSERT_EQ(Script("wait 110\n"), "");
    ASSERT_NE(LevelsManager::instance, nullptr);
    EXPECT_EQ(LM().fileIndex, 1);
    ASSERT_NE(Robot(), nullptr);
    EXPECT_EQ(BM().player->name, "Robot0");                 // PlayerID 0
    EXPECT_EQ(BM().player->transform().parent(), nullptr);  // not a child of the level root
    EXPECT_GT(LM().remainingTiles, 0);
    // The tiles under the furniture and the robot's start tile painted themselves by contact.
    EXPECT_EQ(PaintedTiles() + LM().remainingTiles, LM().width * LM().height);
    EXPECT_GT(PaintedTiles(), 0);

    ASSERT_EQ(Script("solve\nwait 1s\n"), "");
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(P().Level, 2);
    EXPECT_EQ(P().levelindex, 2);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    EXPECT_EQ(LM().fileIndex, 2);
    EXPECT_EQ(LM().levelIndex, 2);
    EXPECT_EQ(LM().remainingTiles, 7);
    auto dump = run->DumpState();
    EXPECT_EQ(dump["level"]["file"], LM().fileIndex);
    EXPECT_EQ(dump["level"]["width"], LM().width);
    EXPECT_EQ(dump["level"]["height"], LM().height);
    EXPECT_EQ(dump["level"]["remaining"], LM().remainingTiles);
    EXPECT_EQ(dump["state"], "Playing");
    EXPECT_EQ(dump["logErrors"], 0);
}

TEST_F(PhysicsFlowRun, LevelsOneToFivePlayedBySolveInOneRun) {
    Start();
    ASSERT_EQ(Script("wait 110\n"), "");
    std::vector<RobotController*> robots;
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(LM().fileIndex, level);
        ASSERT_EQ(P().levelindex, level);
        robots.push_back(Robot());
        ASSERT_EQ(Script("solve\nwait 80\n"), "");
        EXPECT_EQ(wins, level);
    }
    EXPECT_EQ(LM().fileIndex, 6);
    EXPECT_EQ(P().levelindex, 6);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    EXPECT_EQ(MazeImports::Get().rewardPanels.defaultRewards, 5);  // four level rewards and the level-up envelope at 5
    for (size_t i = 1; i < robots.size(); ++i) EXPECT_NE(robots[i], robots[i - 1]);
    EXPECT_EQ(run->DumpState()["logErrors"], 0);
}

TEST_F(PhysicsFlowRun, ARestartRebuildsTheRoomWithANewRobotAndSolveFinishesFromWhereItStands) {
    Start();
    ASSERT_EQ(Script("wait 110\n"), "");
    P().levelindex = P().Level = 3;
    BM().StartGame();
    Frames(2);
    int untouched = LM().remainingTiles;
    RobotController* first = Robot();
    pb::Vector3 start = BM().player->transform().position();
    ASSERT_EQ(Script("swipe up\nswipe right\n"), "");
    EXPECT_EQ(flowphysics::SwipesTaken(), 2);
    EXPECT_LT(LM().remainingTiles, untouched);
    EXPECT_TRUE(first->isStop);
    EXPECT_NE(BM().player->transform().position(), start);

    ASSERT_EQ(Script("tap GamePanel.refrishBtn\nwait 2\n"), "");
    RobotController* second = Robot();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->playerDirection, pb::maze::PlayerDirection::Null);
    EXPECT_EQ(BM().player->transform().position(), start);
    EXPECT_EQ(LM().remainingTiles, untouched);  // painted over again
    EXPECT_EQ(flowphysics::SwipesTaken(), 0);
    EXPECT_EQ(pb::engine().FindGameObjectsWithTag("Player").size(), 1u);

    // Off the shipped path: the solver plays on from the robot's tile.
    ASSERT_EQ(Script("swipe left\n"), "");
    EXPECT_EQ(DriveSolve(), "");
    Frames(3 + 50);  // and the celebration before the reward
    EXPECT_EQ(P().levelindex, 4);
    EXPECT_EQ(wins, 1);
}

TEST_F(PhysicsFlowRun, TheWinIsSignalledOnceAndFloorEnvelopesReachTheLedger) {
    Start();
    ASSERT_EQ(Script("wait 110\nsolve\nwait 1s\n"), "");
    // Level 2 holds a red envelope on the floor; its reward panel stays open here.
    int panels = 0;
    MazeImports::Get().rewardPanels.showHBPanel = [&](OpenHBPanelType, const std::string&, const std::string&) {
        ++panels;
    };
    int winsBefore = wins;
    int levelHb = P().LevelHb;
    float fill = P().hbLevlFill;
    ASSERT_EQ(DriveSolve(), "");
    Frames(300);  // the count stays at 0 for many frames
    EXPECT_EQ(wins - winsBefore, 1);
    EXPECT_EQ(panels, 1);
    EXPECT_TRUE(LM().isWinEffectPlayed);
    EXPECT_EQ(BM().gameState(), GameStates::GameOver);
    EXPECT_EQ(P().LevelHb, levelHb + 1);
    EXPECT_NEAR(P().hbLevlFill, fill + 0.1f, 1e-5);  // after the reward flight landed
    // No swipe is read while the reward is open.
    pb::Vector3 at = BM().player->transform().position();
    int taken = flowphysics::SwipesTaken();
    EXPECT_EQ(DriveSwipe("left"), "");
    EXPECT_EQ(DriveSwipe("down"), "");
    EXPECT_EQ(flowphysics::SwipesTaken(), taken);
    EXPECT_EQ(BM().player->transform().position(), at);
    EXPECT_EQ(DriveSwipe("sideways"), "'sideways' is not left, right, up or down");
}

TEST_F(PhysicsFlowRun, TheRobotIsTheTemplateOfTheChosenCharacterAndAnUnknownOneFallsBackToTheFirst) {
    Start();
    ASSERT_EQ(Script("wait 110\n"), "");
    struct Case {
        int playerId;
        const char* robot;
        bool logged;
    };
    for (Case c : {Case{2, "Robot2", false}, Case{3, "Robot3", false}, Case{9, "Robot0", true}}) {
        SCOPED_TRACE(c.playerId);
        pb::log::ClearCaptured();
        P().PlayerID = c.playerId;
        BM().StartGame();
        Frames(2);
        ASSERT_NE(Robot(), nullptr);
        EXPECT_EQ(BM().player->name, c.robot);
        EXPECT_EQ(pb::log::Contains("Perfabs/Player/Robot" + std::to_string(c.playerId) + " is missing"), c.logged);
        // Whichever robot it is, it plays.
        EXPECT_EQ(DriveSolve(), "");
        Frames(3 + 50);  // and the celebration before the reward
    }
    EXPECT_EQ(wins, 3);
}

TEST_F(PhysicsFlowRun, AFloorEnvelopesFlightThatLandsInTheNextLevelAddsNothingToItsBar) {
    Start();
    // The red-envelope panels back, and the level flow's asks pointed at them, as the game has them.
    InstallRewardPanels();
    WireMazeRewardPanels();
    WireRewardsImports();
    ASSERT_EQ(Script("wait 110\n"), "");
    // The fourth level of a group, played in the room of level 2, which holds a floor envelope;
    // its flight is held in the air until the next level has begun.
    std::vector<std::function<void()>> flights;
    MazeImports::Get().goldFlight = [&](pb::Vector3, std::function<void()> done) {
        flights.push_back(std::move(done));
    };
    P().isNewPeople = false;
    P().levelindex = 4;
    P().Level = 2;
    P().hbLevlFill = 0.3f;
    BM().StartGame();
    Frames(1);
    ASSERT_EQ(DriveSolve(), "");
    Frames(2 + 50);  // the celebration, then the reward panel
    ASSERT_EQ(BM().gameState(), GameStates::GameOver);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_NEAR(P().hbLevlFill, 0.4f, 1e-5);  // counted for the level that earned it
    // The level envelope given up: level 5 begins with an empty bar.
    auto* hb = UIManager::Instance().GetBase<HBPanel>();
    ASSERT_TRUE(hb->exitBtn->Click());
    ASSERT_EQ(P().levelindex, 5);
    EXPECT_FLOAT_EQ(P().hbLevlFill, 0.f);
    flights.front()();  // lands now
    EXPECT_FLOAT_EQ(P().hbLevlFill, 0.f);
}
