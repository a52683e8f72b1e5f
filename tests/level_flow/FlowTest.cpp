// The level flow and the game screen in the whole game: a headless run with the scripted host,
// driven through the panels, the script runner and the record.
#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "GameDriver.h"
#include "GameRun.h"
#include "core/Boot.h"
#include "core/GameData.h"
#include "core/Singletons.h"
#include "core/StaticData.h"
#include "maze/BattelManger.h"
#include "maze/FlowPhysicsLevel.h"
#include "maze/Guide.h"
#include "maze/MazeApi.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "rewards/GamePanel.h"
#include "rewards/RewardsApi.h"
#include "rewards/WinPanel.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"
#include "ui/ScriptRunner.h"
#include "ui/StateDump.h"
#include "ui/UIManager.h"

using testing_support::ResetGameWorld;
using testing_support::TempDir;

namespace {
class FlowRun : public ::testing::Test {
protected:
    void SetUp() override { ResetGameWorld(); }
    void TearDown() override {
        run.reset();
        ResetGameWorld();
    }

    // Starts the game and runs until the loading panel has opened the game screen.
    void Start(const std::string& host = "script") {
        GameOptions o = testing_support::HeadlessOptions(dir.path());
        o.host = host;
        run = std::make_unique<GameRun>(o);
        ASSERT_TRUE(run->Start());
        // These tests are about the level flow: a won level moves on by itself, as it does
        // without the red-envelope panels.
        MazeImports::Get().rewardPanels = MazeRewardPanels{};
        RewardsImports::Reset();
        Frames(110);
        ASSERT_EQ(UIManager::Instance().currentNormalUI, GP());
    }
    void Frames(int n) { run->engine().RunFrames(n); }
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    PlayerInfo& P() { return GameData::Instance().PlayerInfo(); }
    BattelManger& BM() { return BattelManger::Instance(); }
    GamePanel* GP() { return UIManager::Instance().GetBase<GamePanel>(); }
    std::string Script(const std::string& text) {
        ScriptRunner r;
        if (!r.Load(text)) return r.loadResult().Describe();
        ScriptResult res = r.Run();
        return res.ok ? std::string() : res.Describe();
    }
    // Wins the current level, lets the win check see it and waits out the celebration before
    // the reward panel opens.
    void Win() {
        ASSERT_EQ(DriveSolve(), "");
        Frames(1);
        Seconds(BattelManger::kWinBeat);
        Frames(1);
    }
    size_t Calls(const std::string& method) {
        auto* s = dynamic_cast<pb::ScriptHostTransport*>(&pb::host::Transport());
        return s ? s->CallsOf(method).size() : 0;
    }
    // Plays as if the record were at this level index (level files follow it).
    void AtLevel(int li) {
        P().levelindex = li;
        P().Level = li;
        BM().StartGame();
        Frames(1);
    }

    TempDir dir;
    std::unique_ptr<GameRun> run;
};
}  // namespace

TEST_F(FlowRun, AFirstStartRunsTheStartUpOrderAndPlaysLevelOneIntoLevelTwo) {
    Start();
    auto trace = Boot::TraceLog();
    auto at = [&](const std::string& s) { return std::find(trace.begin(), trace.end(), s) - trace.begin(); };
    EXPECT_LT(at("InitInfo"), at("create UI"));
    EXPECT_LT(at("splash"), at("banner"));
    EXPECT_LT(at("FirstEnterGameLoading"), at("背景音乐"));
    EXPECT_LT(at("getAndroidId"), at("InitValues"));
    EXPECT_EQ(Calls("MoNiSplash"), 1u);  // the simulated splash, first start only
    EXPECT_EQ(Calls("showSplash"), 0u);
    EXPECT_TRUE(P().showSplash);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    EXPECT_EQ(MazeImports::Get().room.levelInfo().file, 1);
    EXPECT_TRUE(Guide::Instance().showing());
    EXPECT_TRUE(BM().onlineCounterRunning());

    // The player's script: solve level 1, the default reward moves on.
    EXPECT_EQ(Script("solve\nwait 1s\n"), "");
    EXPECT_EQ(P().Level, 2);
    EXPECT_EQ(P().levelindex, 2);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    EXPECT_EQ(MazeImports::Get().room.levelInfo().file, 2);
    EXPECT_EQ(MazeImports::Get().room.levelInfo().remaining, 7);
    EXPECT_EQ(MazeImports::Get().rewardPanels.defaultRewards, 1);
    auto mai = P().maiDian;
    for (const char* e : {"FirstEnterGameLoading", "level_start1", "level_win1", "level_start2"})
        EXPECT_NE(std::find(mai.begin(), mai.end(), e), mai.end()) << e;
    auto dump = run->DumpState();
    EXPECT_EQ(dump["state"], "Playing");
    EXPECT_EQ(dump["level"]["file"], 2);
    EXPECT_EQ(dump["record"]["levelindex"], 2);
    EXPECT_EQ(dump["logErrors"], 0);

    // A second start asks for the real splash.
    run.reset();
    ResetGameWorld();
    Start();
    EXPECT_EQ(Calls("showSplash"), 1u);
    EXPECT_EQ(Calls("MoNiSplash"), 0u);
    EXPECT_EQ(P().levelindex, 2);
}

TEST_F(FlowRun, WinsOpenTheLevelRewardOrTheLevelUpEnvelopeAtEveryFifthLevel) {
    Start();
    std::vector<std::string> opened;
    MazeImports::Get().rewardPanels.showHBPanel = [&](OpenHBPanelType t, const std::string& kind,
                                                      const std::string& src) {
        EXPECT_EQ(t, OpenHBPanelType::OnePanel);
        opened.push_back(kind + "/" + src);
    };
    MazeImports::Get().rewardPanels.showSuperHb = [&] { opened.push_back("super"); };
    // Red envelopes on the floor raise the bar too; here only the win's own fill counts.
    MazeImports::Get().hbLevelFill = [](float) {};
    struct Case {
        int li;
        const char* opens;
        float fill;
    };
    for (Case c : {Case{4, "现金红包/过关", 0.f}, Case{5, "super", 1.f}, Case{10, "super", 1.f},
                   Case{11, "现金红包/过关", 0.f}}) {
        SCOPED_TRACE(c.li);
        opened.clear();
        P().hbLevlFill = 0;
        AtLevel(c.li);
        Win();
        EXPECT_EQ(BM().gameState(), GameStates::GameOver);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], c.opens);
        EXPECT_FLOAT_EQ(P().hbLevlFill, c.fill);
        // No swipe is read while the reward is open.
        int before = flowphysics::SwipesTaken();
        DriveSwipe("left");
        EXPECT_EQ(flowphysics::SwipesTaken(), before);
    }
}

// The reward waits for the win's celebration; a level restarted inside it has left the win
// behind: nothing opens for it later, nothing is credited, and the replayed level pays as usual.
TEST_F(FlowRun, TheRewardOpensAfterTheCelebrationAndARestartInsideItOpensNothing) {
    Start();
    int opened = 0;
    MazeImports::Get().rewardPanels.showHBPanel = [&](OpenHBPanelType, const std::string&, const std::string&) {
        ++opened;
    };
    AtLevel(3);
    const float balance = P().hB;
    ASSERT_EQ(DriveSolve(), "");
    Frames(1);
    EXPECT_EQ(BM().gameState(), GameStates::GameOver);
    EXPECT_TRUE(BM().inWinBeat());
    Seconds(BattelManger::kWinBeat - 0.1f);
    EXPECT_EQ(opened, 0) << "not before the celebration is over";
    Seconds(0.2f);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(BM().inWinBeat());

    // Won again, then restarted mid-celebration.
    opened = 0;
    AtLevel(3);
    ASSERT_EQ(DriveSolve(), "");
    Frames(10);
    BM().RePlay();
    Seconds(2);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    EXPECT_EQ(P().levelindex, 3);
    EXPECT_FLOAT_EQ(P().hB, balance);
    ASSERT_EQ(DriveSolve(), "");
    Seconds(1);
    EXPECT_EQ(opened, 1);
}

TEST_F(FlowRun, TheLimitedTimePanelOpensOnReachingLevelSevenUnlessBooked) {
    Start();
    for (bool booked : {false, true}) {
        SCOPED_TRACE(booked);
        int limits = 0;
        GameStates stateThen = GameStates::Prepare;
        MazeImports::Get().rewardPanels.showLimitPanel = [&] {
            ++limits;
            stateThen = BM().gameState();
        };
        P().isYuyueXianshi = booked;
        AtLevel(6);
        Win();
        Frames(2);
        EXPECT_EQ(P().levelindex, 7);
        EXPECT_EQ(limits, booked ? 0 : 1);
        if (!booked) {
            EXPECT_EQ(stateThen, GameStates::Playing);  // after the next level started
        }
    }
}

TEST_F(FlowRun, TheGuideShowsOnLevelsOneAndTwoAndGoesAtTheFirstSwipe) {
    Start();
    auto& g = Guide::Instance();
    EXPECT_EQ(g.font->text, Guide::kLevel1Hint);
    EXPECT_EQ(g.ani->currentState(), "level1_guide");
    DriveSwipe("up");
    EXPECT_FALSE(g.showing());
    AtLevel(2);
    Seconds(0.2f);
    EXPECT_TRUE(g.fingerGuide->activeSelf());
    EXPECT_FALSE(g.font->gameObject()->activeSelf());  // the finger alone
    EXPECT_EQ(g.ani->currentState(), "level2_guide");
    AtLevel(3);
    Seconds(0.2f);
    EXPECT_FALSE(g.showing());
}

TEST_F(FlowRun, ASecondTipIsDroppedUntilTheFirstHasFaded) {
    Start();
    BM().ShowTip("one");
    BM().ShowTip("two");
    EXPECT_EQ(BM().tipTF->text, "one");
    EXPECT_TRUE(BM().tiBox->gameObject()->activeSelf());
    Seconds(1.4f);
    BM().ShowTip("three");
    EXPECT_EQ(BM().lastTip(), "one");
    Seconds(0.2f);
    EXPECT_FALSE(BM().isShow);
    EXPECT_FALSE(BM().tiBox->gameObject()->activeSelf());
    BM().ShowTip("four");
    EXPECT_EQ(BM().tipTF->text, "four");
}

TEST_F(FlowRun, RestartRebuildsTheRoomInPlayingWithoutAStateNotification) {
    Start();
    AtLevel(3);
    int untouched = MazeImports::Get().room.levelInfo().remaining;
    DriveSwipe("up");
    Frames(2);
    ASSERT_LT(MazeImports::Get().room.levelInfo().remaining, untouched);
    int notes = 0;
    int id = BattelManger::AddGameStateChanged([&](GameStates, GameStates) { ++notes; });
    int starts = BM().startCount();
    pb::GameObject* robot = BM().player;
    EXPECT_EQ(Script("tap GamePanel.refrishBtn\n"), "");
    EXPECT_EQ(notes, 0);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    EXPECT_EQ(BM().startCount(), starts + 1);
    EXPECT_NE(BM().player, robot);
    EXPECT_EQ(flowphysics::SwipesTaken(), 0);
    Frames(2);  // the furniture and the robot paint their tiles in the first physics steps
    EXPECT_EQ(MazeImports::Get().room.levelInfo().remaining, untouched);  // painted over again
    EXPECT_EQ(P().levelindex, 3);
    EXPECT_EQ(Calls("GetExtraParams"), 1u);  // the interstitial rule asked
    BattelManger::RemoveGameStateChanged(id);
}

TEST_F(FlowRun, TheOnLineCounterStartsOnlyBelowTheLastRewardDuration) {
    Start();
    EXPECT_TRUE(BM().onlineCounterRunning());
    float t = P().onLineTime;
    Seconds(3);
    EXPECT_GE(P().onLineTime, t + 2);
    // A record that has reached the last duration: the counter stays off in the next run.
    P().onLineTime = static_cast<float>(StaticData::Instance().oLDic.rbegin()->second.duration);
    GameData::Instance().SaveNow();
    run.reset();
    ResetGameWorld();
    Start();
    EXPECT_FALSE(BM().onlineCounterRunning());
}

TEST_F(FlowRun, SkippingUsesTicketsFirstThenAVideoThatPaysOnce) {
    Start();
    Seconds(7.1f);
    P().skipPaper = 2;
    GP()->UpdateUI();
    Seconds(7.1f);
    EXPECT_EQ(Script("tap GamePanel.passBtn\n"), "");
    EXPECT_EQ(GP()->ticketText()->text, "X1");
    EXPECT_EQ(P().levelindex, 2);
    // The screen's refresh after the new level hides the button for 7 s: a tap now finds nothing.
    EXPECT_NE(Script("tap GamePanel.passBtn\n"), "");
    EXPECT_FALSE(GP()->passBtn->Click());
    EXPECT_EQ(P().levelindex, 2);
    Seconds(7.1f);
    EXPECT_EQ(Script("tap GamePanel.passBtn\n"), "");
    EXPECT_EQ(GP()->ticketText()->text, "X0");
    EXPECT_EQ(P().levelindex, 3);
    EXPECT_EQ(P().skipPaper, 0);

    // No ticket: a video, and nothing moves until it is watched through.
    Seconds(7.1f);
    EXPECT_EQ(Script("tap GamePanel.passBtn\n"), "");
    EXPECT_EQ(Calls("showRwAd"), 1u);
    Seconds(2);
    EXPECT_EQ(P().levelindex, 3);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    // A second tap while the video is pending replaces the request; one answer skips one level.
    EXPECT_EQ(Script("tap GamePanel.passBtn\n"), "");
    EXPECT_EQ(Script("host AndroidHelper AdCompleteCallbackAdd\nhost AndroidHelper AdCompleteCallbackAdd\n"), "");
    EXPECT_EQ(P().levelindex, 4);
    EXPECT_EQ(P().skipPaper, 0);
    auto mai = P().maiDian;
    EXPECT_NE(std::find(mai.begin(), mai.end(), "skip3"), mai.end());
}

TEST_F(FlowRun, AVideoThatEndsAfterTheLevelChangedSkipsNothing) {
    Start();
    Seconds(7.1f);
    GP()->Skip();  // no ticket: asks for a video that is slow to come
    Win();
    Frames(2);
    EXPECT_EQ(P().levelindex, 2);
    EXPECT_EQ(Script("host AndroidHelper AdCompleteCallbackAdd\n"), "");
    EXPECT_EQ(P().levelindex, 2);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
}

TEST_F(FlowRun, SkipAndRestartWaitWhileAWonLevelsRewardIsOpen) {
    Start();
    int rewards = 0;
    std::function<void()> close;
    MazeImports::Get().rewardPanels.showHBPanel = [&](OpenHBPanelType, const std::string&, const std::string&) {
        ++rewards;
        close = [this] { BM().NextLevel(); };
    };
    P().skipPaper = 3;
    Win();
    ASSERT_EQ(BM().gameState(), GameStates::GameOver);
    GP()->Skip();
    GP()->Restart();
    EXPECT_EQ(P().skipPaper, 3);
    EXPECT_EQ(P().levelindex, 1);
    EXPECT_EQ(BM().gameState(), GameStates::GameOver);
    close();
    EXPECT_EQ(P().levelindex, 2);
    EXPECT_EQ(rewards, 1);
    // A host that never answers a video leaves the level playable: restart and play on.
    P().skipPaper = 0;
    GP()->Skip();
    Seconds(5);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    GP()->Restart();
    Win();
    EXPECT_EQ(BM().gameState(), GameStates::GameOver);
}

TEST_F(FlowRun, PopUpsPauseTheLevelAndTheBackKeyOpensTheExitPanel) {
    Start();
    EXPECT_EQ(Script("key back\nwait 2\n"), "");
    EXPECT_EQ(UIManager::Instance().popUpList.size(), 1u);
    EXPECT_EQ(BM().gameState(), GameStates::Paused);
    int before = flowphysics::SwipesTaken();
    DriveSwipe("up");
    EXPECT_EQ(flowphysics::SwipesTaken(), before);
    EXPECT_EQ(Script("tap ExitPanel.closeBtn\n"), "");
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    // Back pressed again while the exit panel is open: one close still takes it away.
    EXPECT_EQ(Script("key back\nwait 2\nkey back\nwait 2\ntap ExitPanel.closeBtn\n"), "");
    EXPECT_TRUE(UIManager::Instance().popUpList.empty());
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    // Showing the game screen again resumes rather than restarts.
    BM().PauseGame();
    int starts = BM().startCount();
    UIManager::Instance().Show("GamePanel");
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    EXPECT_EQ(BM().startCount(), starts);
}

TEST_F(FlowRun, TheGameScreenShowsTheBarsTheLevelBarAndTheRedDots) {
    Start();
    auto& p = P();
    p.hBFill = 37.5f;
    p.dayRandomMoney = 1.234f;
    p.hbLevlFill = 0.99f;
    p.turnNum = 0;
    p.isDaySign = true;
    p.isGetXianshi = true;
    GP()->UpdateUI();
    EXPECT_EQ(GP()->cashText->text, "37.50%");
    EXPECT_FLOAT_EQ(GP()->cashImage->fillAmount(), 0.375f);
    EXPECT_EQ(GP()->pinText->text, "1.23元");
    EXPECT_FALSE(GP()->iconAnimating());
    EXPECT_EQ(GP()->lightBg->transform().localScale().x, 0.f);
    EXPECT_FALSE(GP()->turnRed->activeSelf());
    EXPECT_TRUE(GP()->signRed->activeSelf());
    EXPECT_FALSE(GP()->limitBtn->gameObject()->activeSelf());
    p.hbLevlFill = 1;
    p.turnNum = 1;
    GP()->UpdateUI();
    EXPECT_TRUE(GP()->iconAnimating());
    EXPECT_TRUE(GP()->turnRed->activeSelf());

    // The level bar: 6..9 during levels 6 to 9, kept (as passed) on level 10 with its mark.
    struct Case {
        int li;
        int first;
        int nowAt;  // badge with the mark, -1: none
        bool fifth;
    };
    for (Case c : {Case{1, 1, 0, false}, Case{4, 1, 3, false}, Case{5, 1, -1, true}, Case{7, 6, 1, false},
                   Case{10, 6, -1, true}}) {
        SCOPED_TRACE(c.li);
        p.imageIndex = {6, 7, 8, 9};
        if (c.li == 5) p.imageIndex = {1, 2, 3, 4};
        p.levelindex = c.li;
        GP()->UpdateUI();
        auto& badges = GP()->levelIndex->levelIndices;
        ASSERT_EQ(badges.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(badges[k]->levelText->text, std::to_string(c.first + k));
            EXPECT_EQ(badges[k]->signImag->activeSelf(), k == c.nowAt);
            const char* want = c.first + k > c.li    ? LevelIndex::kLater
                               : c.first + k == c.li ? LevelIndex::kNow
                                                     : LevelIndex::kBefore;
            EXPECT_EQ(badges[k]->leveImage->sprite.path, want);
        }
        EXPECT_EQ(GP()->levelIndex->fifLevel->signImage->activeSelf(), c.fifth);
    }
}

TEST_F(FlowRun, TheGameScreenAmountsCountUpOnTheScreenOnlyWhileTheTextsHoldTheTruth) {
    Start();
    auto& p = P();
    p.hBFill = 10.f;
    p.dayRandomMoney = 1.f;
    GP()->UpdateHBfillBar();
    Seconds(1);
    const auto& cash = GP()->cashCount();
    const auto& pin = GP()->pinCount();
    ASSERT_NE(cash.shown(), nullptr);
    ASSERT_NE(pin.shown(), nullptr);
    auto dumped = [](const char* field) {
        return StateDump::Snapshot()["panels"]["GamePanel"][field]["text"].get<std::string>();
    };

    // A rise: the texts, the dump and the bar have the new amount at once; the drawn label
    // climbs from the old one and the true text is not drawn meanwhile.
    p.hBFill = 60.f;
    p.dayRandomMoney = 3.5f;
    GP()->UpdateHBfillBar();
    EXPECT_EQ(GP()->cashText->text, "60.00%");
    EXPECT_EQ(GP()->pinText->text, "3.50元");
    EXPECT_EQ(dumped("cashText"), "60.00%");
    EXPECT_FLOAT_EQ(GP()->cashImage->fillAmount(), 0.6f);
    EXPECT_TRUE(cash.counting());
    EXPECT_EQ(cash.shown()->text, "10.00%");
    EXPECT_EQ(GP()->cashText->DrawAlpha(), 0.f);
    Seconds(0.25f);
    EXPECT_EQ(dumped("cashText"), "60.00%");
    float mid = std::stof(cash.shown()->text);
    EXPECT_GT(mid, 10.f);
    EXPECT_LT(mid, 60.f);
    EXPECT_NE(pin.shown()->text, "3.50元");
    // A second rise mid-count goes on from what is drawn, not from the old amount.
    p.hBFill = 80.f;
    GP()->UpdateHBfillBar();
    EXPECT_GE(std::stof(cash.shown()->text), mid);
    Seconds(rewards::CountingLabel::kSeconds + 0.1f);
    EXPECT_FALSE(cash.counting());
    EXPECT_FALSE(pin.counting());
    EXPECT_EQ(cash.shown()->text, "");
    EXPECT_GT(GP()->cashText->DrawAlpha(), 0.f);
    EXPECT_EQ(GP()->cashText->text, "80.00%");

    // A fall (a withdrawal paid) shows at once.
    p.hBFill = 5.f;
    GP()->UpdateHBfillBar();
    EXPECT_FALSE(cash.counting());
    EXPECT_EQ(GP()->cashText->text, "5.00%");
    EXPECT_GT(GP()->cashText->DrawAlpha(), 0.f);
}

TEST_F(FlowRun, TheTaskDotsFollowTheFirstKnownRowAndTheNewPlayersStage) {
    Start();
    auto& sd = StaticData::Instance();
    auto& p = P();
    // Daily tasks: only the first row of a known kind decides.
    sd.dayTaskDic = {{1, {1, "Unknown", "", 1, 0}},
                     {2, {2, "Turn", "", 3, 0}},
                     {3, {3, "Sign", "", 1, 0}},
                     {4, {4, "x", "", 0, 0}},
                     {5, {5, "y", "", 0, 0}}};
    p.turnTableNum = 2;
    p.signNum = 5;
    EXPECT_FALSE(GP()->ShowDayRed());
    p.turnTableNum = 3;
    EXPECT_TRUE(GP()->ShowDayRed());
    p.isComplete[2] = true;  // the Turn row sits at position 1
    EXPECT_FALSE(GP()->ShowDayRed());
    // New players: the rows of the record's current stage.
    sd.newPeopleDic = {
        {1, {1, 1, "Turn", "", 1, 0, 0}}, {2, {2, 2, "Passlevel", "", 5, 0, 0}}, {3, {3, 2, "Vedio", "", 1, 0, 0}}};
    p.newpeopleTurns = 1;
    p.newpassLevelNums = 5;
    p.days = 1;
    EXPECT_TRUE(GP()->ShowNewRed());
    p.isNewPeopleComplete[1] = true;
    EXPECT_FALSE(GP()->ShowNewRed());
    p.days = 2;
    EXPECT_TRUE(GP()->ShowNewRed());
    p.isNewPeopleComplete[2] = true;
    EXPECT_FALSE(GP()->ShowNewRed());
    p.days = 3;
    EXPECT_FALSE(GP()->ShowNewRed());
}

TEST_F(FlowRun, TheWinPanelsButtonMovesOnOnceEvenWhenTappedTwice) {
    Start();
    auto* win = UIManager::Instance().GetBase<WinPanel>();
    ASSERT_NE(win, nullptr);
    UIManager::Instance().Show("WinPanel");
    Frames(1);
    EXPECT_TRUE(win->nextBtn->Click());
    EXPECT_FALSE(win->nextBtn->Click());  // hidden with its panel
    EXPECT_EQ(P().levelindex, 2);
}

// The program's own headless path: --script with no host, where a video counts as watched.
TEST_F(FlowRun, AHeadlessScriptWithoutAHostPlaysSkipsAndRestarts) {
    auto script = dir.path() / "play.txt";
    std::ofstream(script) << "wait 110\n"
                             "solve\nwait 1s\n"  // level 1 won: the new player's envelope
                             "tap HBPanel.openBtn\nwait 90\n"
                             "tap HBPanel.goOnBtn1\nwait 2\n"  // "continue": level 2 starts
                             "wait 7.2s\n"
                             "tap GamePanel.passBtn\n"  // no ticket: the video plays at once
                             "wait 1\n"
                             "tap GamePanel.refrishBtn\n"
                             "swipe up\n"
                             "dump " +
                                 (dir.path() / "end.json").string() + "\n";
    GameOptions o = testing_support::HeadlessOptions(dir.path());
    o.host = "none";
    o.scriptFile = script.string();
    run = std::make_unique<GameRun>(o);
    ASSERT_TRUE(run->Start());
    EXPECT_EQ(run->RunHeadless(), 0);
    std::ifstream in(dir.path() / "end.json");
    auto j = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["state"], "Playing");
    EXPECT_EQ(j["record"]["levelindex"], 3);
    EXPECT_EQ(j["level"]["file"], 3);
    EXPECT_EQ(j["logErrors"], 0);
    EXPECT_EQ(BM().startCount(), 4);  // levels 1, 2, 3 and the restart of 3
}

TEST_F(FlowRun, TheNewPlayersDotShowsWhenAnyTaskOfTheStageCanBeClaimed) {
    Start();
    auto& sd = StaticData::Instance();
    auto& p = P();
    // Stage 2's four tasks, and a task of stage 3 that must not count.
    sd.newPeopleDic = {{1, {1, 1, "Turn", "", 1, 0, 0}},  {2, {2, 2, "Passlevel", "", 5, 0, 0}},
                       {3, {3, 2, "Vedio", "", 2, 0, 0}}, {4, {4, 2, "OnLineTime", "", 2, 0, 0}},
                       {5, {5, 2, "Turn", "", 3, 0, 0}},  {6, {6, 3, "Vedio", "", 1, 0, 0}}};
    struct Case {
        const char* what;
        int passed, videos, seconds, turns;
        std::vector<int> claimed;  // ids
        bool dot;
    };
    const Case cases[] = {
        {"nothing done", 0, 0, 0, 0, {}, false},
        {"the last task done", 0, 0, 0, 3, {}, true},
        {"the second task done", 0, 2, 0, 0, {}, true},
        {"on line 119 s of 2 minutes", 0, 0, 119, 0, {}, false},
        {"on line 2 minutes", 0, 0, 120, 0, {}, true},
        {"the first done and claimed, the third done", 5, 0, 120, 0, {2}, true},
        {"all done and claimed", 5, 2, 120, 3, {2, 3, 4, 5}, false},
        {"only the next stage's task done", 0, 1, 0, 0, {3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.days = 2;
        p.newpassLevelNums = c.passed;
        p.newPeoplevedios = c.videos;
        p.newPeopleOnline = c.seconds;
        p.newpeopleTurns = c.turns;
        std::fill(p.isNewPeopleComplete.begin(), p.isNewPeopleComplete.end(), false);
        for (int id : c.claimed) p.isNewPeopleComplete[static_cast<size_t>(id)] = true;
        EXPECT_EQ(GP()->ShowNewRed(), c.dot);
        GP()->UpdateUI();
        EXPECT_EQ(GP()->newRed->activeSelf(), c.dot);
    }
}
