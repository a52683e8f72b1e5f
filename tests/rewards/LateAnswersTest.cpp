// Taps and host answers at the wrong moment: nothing is paid twice, no level is skipped twice,
// and there is always a way on.
#include "RewardFixture.h"
#include "daily/DailyApi.h"
#include "host/HostImports.h"
#include "rewards/InitBagItem.h"
#include "rewards/InitBagPanel.h"
#include "rewards/LimitPanel.h"
#include "rewards/QPControl.h"
#include "rewards/QiPao.h"
#include "rewards/RewardCalls.h"
#include "rewards/SuperHbPanel.h"

TEST_F(RewardRun, AWakeUpEnvelopeForANewPlayerKeepsItsCloseWhenItsVideoNeverComes) {
    Start();
    ASSERT_TRUE(P().isNewPeople);
    HBPanel* hb = HB();
    HostImports::Get().openWakeUpRedEnvelope();
    ASSERT_TRUE(hb->onPageOne());
    ASSERT_TRUE(hb->openBtn->Click());
    EXPECT_EQ(Videos().back(), "game_awaken_video");
    Seconds(3);  // no answer
    ASSERT_TRUE(On(hb->exitBtn));
    ASSERT_TRUE(hb->exitBtn->Click());
    EXPECT_FALSE(On(hb));
    EXPECT_EQ(P().levelindex, 1);  // not a level envelope: the level is not moved on
    VideoWatched();
    EXPECT_FLOAT_EQ(P().hB, 0.f);
    EXPECT_TRUE(P().isNewPeople);
}

TEST_F(RewardRun, AnAnswerForAnEarlierOpeningPaysNothingIntoTheNextOne) {
    Start();
    P().isNewPeople = false;
    AtLevel(2);
    Seconds(1.05f);
    HBPanel* hb = HB();
    auto* bubble = QPControl::Instance().transform().GetChild(0)->gameObject()->GetComponent<QiPao>();
    ASSERT_TRUE(bubble->qiPaoBtn->Click());
    ASSERT_TRUE(hb->doubleBtn->Click());  // the video is asked for...
    ASSERT_TRUE(hb->goOnBtn->Click());    // ...and the panel left before it answers
    EXPECT_FLOAT_EQ(P().hB, 0.f);

    DailyImports::Get().showTwoPanelHB("", "签到");  // another envelope opens, paid at once
    const float signIn = P().hB;
    EXPECT_FLOAT_EQ(signIn, hb->hb);
    VideoWatched();  // the bubble's video ends now
    EXPECT_FLOAT_EQ(P().hB, signIn);
    EXPECT_TRUE(On(hb->doubleBtn1));  // the sign-in's own double is still there
    ASSERT_TRUE(hb->getBtn1->Click());
    EXPECT_FALSE(On(hb));
    EXPECT_EQ(P().levelindex, 2);
}

TEST_F(RewardRun, DirectCallsOnClosedPanelsChangeNothing) {
    Start();
    P().isNewPeople = false;
    AtLevel(3);
    Win();
    HBPanel* hb = HB();
    ASSERT_TRUE(hb->exitBtn->Click());
    ASSERT_EQ(P().levelindex, 4);
    const float balance = P().hB;
    // Whatever reaches a closed panel: no pay, no level.
    hb->ExitOnePanel();
    hb->ExitTwoPanel();
    hb->OpenTwoPanel();
    hb->GetAward();
    hb->GetDoubleAward(1);
    hb->OpenCashPanel();
    EXPECT_EQ(P().levelindex, 4);
    EXPECT_FLOAT_EQ(P().hB, balance);
    EXPECT_TRUE(Videos().empty());

    auto* super = Panel<SuperHbPanel>();
    super->GoOn();
    super->ExitPanel();
    super->OpenCashPanel();
    super->OpenTwoPanel();
    EXPECT_EQ(P().levelindex, 4);
    EXPECT_EQ(rewards::NextLevelCount(), 1);

    // A level reward taken twice in one frame moves the level on once.
    Win();
    ASSERT_TRUE(hb->openBtn->Click());
    VideoWatched();
    hb->ExitTwoPanel();
    hb->GoOnGame();
    EXPECT_EQ(P().levelindex, 5);
    EXPECT_EQ(rewards::NextLevelCount(), 2);
}

TEST_F(RewardRun, ReservingTwiceKeepsTheFirstStampAndAClaimBeforeItsDayAsksForNoVideo) {
    Start(pb::DateTime::Make(2026, 3, 1, 23, 0, 0));
    auto* limit = Panel<LimitPanel>();
    UIManager::Instance().Show<LimitPanel>();
    ASSERT_TRUE(limit->yuYueBtn->Click());
    const pb::DateTime stamp = P().yuYueTime;
    Seconds(2);
    limit->YuyueClick();
    EXPECT_EQ(P().yuYueTime, stamp);
    limit->LinquClick();
    EXPECT_TRUE(Videos().empty());
    VideoWatched();  // a stray answer
    EXPECT_FLOAT_EQ(P().hB, 0.f);
    EXPECT_FALSE(P().isGetXianshi);
    // The whole-day rule, on the server clock.
    struct Case {
        pb::DateTime at;
        bool claimable;
    };
    for (Case c : {Case{stamp.AddHours(23.9), false}, Case{stamp.AddHours(24), true}, Case{stamp.AddDays(3), true}}) {
        // As if the panel were opened at c.at: the reservation lies that far back.
        P().yuYueTime = LimitPanel::Now().Add(pb::TimeSpan{stamp.Ticks() - c.at.Ticks()});
        limit->UpdateUI();
        EXPECT_EQ(On(limit->yilinquBtn), c.claimable) << c.at.ToInvariantString();
        EXPECT_EQ(On(limit->yibaoming), !c.claimable) << c.at.ToInvariantString();
    }
}
