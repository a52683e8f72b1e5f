// The way on from a won level: whatever opens over its envelope (the host's wake-up envelope, an
// envelope paid by a late video answer, the limited-time activity), the level reward stays
// reachable and moves the level on once, and a pop-up the level flow opens pauses the level.
#include "GameDriver.h"
#include "RewardFixture.h"
#include "daily/DailyApi.h"
#include "host/HostImports.h"
#include "maze/FlowGridLevel.h"
#include "rewards/LimitPanel.h"
#include "rewards/RewardCalls.h"
#include "ui/ScriptRunner.h"

namespace {
bool SwipeTaken() {
    int before = flowgrid::SwipesTaken();
    DriveSwipe("left");
    DriveSwipe("up");
    return flowgrid::SwipesTaken() != before;
}
}  // namespace

TEST_F(RewardRun, WhatOpensOverAWonLevelsEnvelopeNeverTakesItsPlace) {
    struct Case {
        const char* what;
        int level;
        bool pageTwo;  // the level envelope was opened (and paid) before
        bool wakeUp;   // the host's wake-up envelope arrives; otherwise a sign-in envelope is paid
    };
    const Case cases[] = {
        {"wake-up over the closed envelope", 2, false, true},
        {"wake-up over the opened envelope", 3, true, true},
        {"sign-in over the closed envelope", 7, false, false},
        {"sign-in over the opened envelope", 8, true, false},
    };
    Start();
    P().isNewPeople = false;
    P().isYuyueXianshi = true;  // no limited-time panel at level 7 here
    HBPanel* hb = HB();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int li = c.level;
        AtLevel(li);
        Win();
        if (c.pageTwo) {
            ASSERT_TRUE(hb->openBtn->Click());
            VideoWatched();
            ASSERT_TRUE(hb->onPageTwo());
        }
        const float balance = P().hB;
        const int moves = rewards::NextLevelCount();
        if (c.wakeUp) {
            Answer("AdCompleteGameAwake");
            // The level envelope stays as it was; the wake-up waits.
            EXPECT_EQ(hb->closeType, HBPanel::kLevel);
            EXPECT_EQ(hb->onPageTwo(), c.pageTwo);
            // Its way on: continue or give up.
            ASSERT_TRUE(c.pageTwo ? hb->getBtn1->Click() : hb->exitBtn->Click());
            EXPECT_EQ(P().levelindex, li + 1);
            // Then the wake-up envelope, over the next level, which waits for it.
            ASSERT_TRUE(On(hb));
            EXPECT_EQ(hb->closeType, HBPanel::kWakeUp);
            EXPECT_TRUE(hb->onPageOne());
            EXPECT_EQ(BM().gameState(), GameStates::Paused);
            ASSERT_TRUE(hb->exitBtn->Click());
        } else {
            // A sign-in whose video answer comes now is paid at once...
            DailyImports::Get().showTwoPanelHB("", HBPanel::kSign);
            EXPECT_EQ(hb->closeType, HBPanel::kSign);
            EXPECT_GT(P().hB, balance);
            ASSERT_TRUE(hb->getBtn1->Click());
            if (!c.pageTwo) {
                // ...and the closed level envelope comes back, still to be opened or given up.
                ASSERT_TRUE(On(hb));
                EXPECT_EQ(hb->closeType, HBPanel::kLevel);
                EXPECT_TRUE(hb->onPageOne());
                EXPECT_EQ(P().levelindex, li);
                ASSERT_TRUE(hb->exitBtn->Click());
            }
            // An envelope already paid moves the level on as its own close would.
            EXPECT_EQ(P().levelindex, li + 1);
        }
        EXPECT_FALSE(On(hb));
        EXPECT_EQ(rewards::NextLevelCount(), moves + 1);
        EXPECT_EQ(BM().gameState(), GameStates::Playing);
        EXPECT_TRUE(UIManager::Instance().popUpList.empty());
    }
}

TEST_F(RewardRun, PopUpsOverTheNextLevelPauseItUntilTheLastCloses) {
    Start();
    P().isNewPeople = false;
    // Level 6 passed: the limited-time activity opens over level 7 as its envelope closes.
    AtLevel(6);
    Win();
    ASSERT_TRUE(HB()->exitBtn->Click());
    ASSERT_EQ(P().levelindex, 7);
    auto* limit = Panel<LimitPanel>();
    ASSERT_TRUE(On(limit));
    EXPECT_EQ(BM().gameState(), GameStates::Paused);
    EXPECT_FALSE(SwipeTaken());
    ASSERT_TRUE(limit->exitBtn->Click());
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    EXPECT_TRUE(SwipeTaken());

    // A skip whose video answer comes while the exit panel is open starts the next level paused.
    P().skipPaper = 0;
    ScriptRunner r;
    ASSERT_TRUE(r.Load("wait 8s\ntap GamePanel.passBtn\nkey back\nwait 1\n"));  // the skip shows after 7 s
    ASSERT_TRUE(r.Run().ok) << r.Run().Describe();
    ASSERT_EQ(Videos().back(), "skip_video");
    VideoWatched();
    EXPECT_EQ(P().levelindex, 8);
    EXPECT_EQ(BM().gameState(), GameStates::Paused);
    ASSERT_TRUE(r.Load("tap ExitPanel.closeBtn\n"));
    ASSERT_TRUE(r.Run().ok) << r.Run().Describe();
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
}
