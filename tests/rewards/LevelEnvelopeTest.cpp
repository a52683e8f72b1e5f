// The level red envelopes in the whole game: the new player's first envelope, later envelopes
// opened through their video with take and double, giving one up, the level-up envelope of
// every fifth level and the level red-envelope bar.
#include "RewardFixture.h"
#include "rewards/RewardCalls.h"
#include "rewards/SuperHbPanel.h"

TEST_F(RewardRun, AFirstStartOpensTheNewPlayersEnvelopeWithoutAVideoAndOffersOnlyContinue) {
    Start();
    ASSERT_TRUE(P().isNewPeople);
    EXPECT_EQ(P().levelindex, 1);
    Win();
    HBPanel* hb = HB();
    ASSERT_TRUE(On(hb));
    EXPECT_TRUE(hb->onPageOne());
    EXPECT_FALSE(On(hb->exitBtn));  // a new player cannot skip it
    EXPECT_EQ(hb->hbType->text, "现金红包");
    EXPECT_TRUE(Mai("level_hb_show1"));
    EXPECT_EQ(BM().gameState(), GameStates::GameOver);

    ASSERT_TRUE(hb->openBtn->Click());
    EXPECT_TRUE(Videos().empty());
    EXPECT_TRUE(hb->onPageTwo());
    EXPECT_TRUE(On(hb->goOnBtn1));
    for (pb::Button* b : {hb->getBtn1, hb->doubleBtn1, hb->exitBtn1, hb->getBtn, hb->doubleBtn}) EXPECT_FALSE(On(b));
    // Credited as page two appears.
    EXPECT_GT(hb->hb, 0.f);
    EXPECT_FLOAT_EQ(P().hB, hb->hb);
    EXPECT_FLOAT_EQ(P().hBFill, hb->hbFillValue());
    EXPECT_FALSE(P().isNewPeople);
    EXPECT_TRUE(Mai("level_hb_get1"));
    EXPECT_EQ(P().PassLevelHB, 0);  // no video, no video task step

    // The counting animations end on the credited values.
    Seconds(1.2f);
    EXPECT_EQ(hb->allMoney->text, rewards::F2(P().hB));
    EXPECT_EQ(hb->awardNum->text, rewards::F2(hb->hb));
    EXPECT_EQ(hb->fillText->text, rewards::F2(P().hBFill) + "%");
    EXPECT_NEAR(hb->fill->fillAmount(), P().hBFill * 0.01f, 1e-5f);

    ASSERT_TRUE(hb->goOnBtn1->Click());
    EXPECT_FALSE(On(hb));
    EXPECT_EQ(P().levelindex, 2);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    // The button is gone with the panel: a second tap neither pays nor skips a level.
    const float balance = P().hB;
    EXPECT_FALSE(hb->goOnBtn1->Click());
    hb->ExitTwoPanel();
    EXPECT_EQ(P().levelindex, 2);
    EXPECT_FLOAT_EQ(P().hB, balance);
    EXPECT_EQ(rewards::NextLevelCount(), 1);
}

TEST_F(RewardRun, ALaterEnvelopeOpensThroughItsVideoWithTakeAndADoubleGatedByTheInterstitialRule) {
    Start();
    P().isNewPeople = false;
    AtLevel(3);
    Win();
    HBPanel* hb = HB();
    ASSERT_TRUE(On(hb->exitBtn));
    ASSERT_TRUE(hb->openBtn->Click());
    ASSERT_TRUE(hb->openBtn->Click());  // impatient: one video is asked for, and it opens the envelope
    EXPECT_EQ(Videos(), (std::vector<std::string>{"level_up_hb_video"}));
    EXPECT_TRUE(Mai("level_hb_click3"));
    EXPECT_TRUE(hb->onPageOne());
    EXPECT_FLOAT_EQ(P().hB, 0.f);

    VideoWatched();
    ASSERT_TRUE(hb->onPageTwo());
    EXPECT_TRUE(On(hb->getBtn1));
    EXPECT_TRUE(On(hb->doubleBtn1));
    EXPECT_FALSE(On(hb->goOnBtn1));
    EXPECT_EQ(P().PassLevelHB, 1);
    const float first = hb->hb;
    EXPECT_FLOAT_EQ(P().hB, first);
    VideoWatched();  // a repeated answer pays nothing
    EXPECT_FLOAT_EQ(P().hB, first);
    EXPECT_EQ(P().PassLevelHB, 1);

    ASSERT_TRUE(hb->doubleBtn1->Click());
    EXPECT_FALSE(On(hb->doubleBtn1));
    EXPECT_TRUE(On(hb->goOnBtn1));
    EXPECT_TRUE(Mai("level_extra_hb_click3"));
    EXPECT_TRUE(Mai(" level_extra_hb_get3"));
    EXPECT_EQ(ExtraParams().back(), "level_again");
    EXPECT_FLOAT_EQ(P().hB, first);  // the double waits for the interstitial rule
    NoInterstitial();
    const float second = hb->hb;
    EXPECT_NEAR(P().hB, first + second, 1e-4f);
    NoInterstitial();  // answered again: nothing more
    EXPECT_NEAR(P().hB, first + second, 1e-4f);

    ASSERT_TRUE(hb->goOnBtn1->Click());
    EXPECT_EQ(P().levelindex, 4);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    EXPECT_EQ(rewards::NextLevelCount(), 1);
}

TEST_F(RewardRun, ClosingPageOneGivesUpTheRewardStartsTheNextLevelAndALateVideoPaysNothing) {
    Start();
    P().isNewPeople = false;
    AtLevel(2);
    Win();
    HBPanel* hb = HB();
    ASSERT_TRUE(hb->openBtn->Click());  // the video is asked for, its answer comes late
    ASSERT_TRUE(hb->exitBtn->Click());
    EXPECT_EQ(ExtraParams().back(), "level_up");
    EXPECT_FALSE(On(hb));
    EXPECT_EQ(P().levelindex, 3);
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    VideoWatched();
    EXPECT_FLOAT_EQ(P().hB, 0.f);
    EXPECT_EQ(P().levelindex, 3);
    EXPECT_FALSE(On(hb));
    EXPECT_FALSE(hb->openBtn->Click());  // hidden: the tap does nothing
    EXPECT_EQ(rewards::NextLevelCount(), 1);
}

TEST_F(RewardRun, ADoubleWhoseVideoNeverCompletesStillLeavesAWayOn) {
    Start();
    P().isNewPeople = false;
    AtLevel(2);
    Win();
    HBPanel* hb = HB();
    ASSERT_TRUE(hb->openBtn->Click());
    VideoWatched();
    const float paid = P().hB;
    ASSERT_TRUE(hb->doubleBtn1->Click());  // the interstitial rule's answer never comes
    Seconds(5);
    EXPECT_FLOAT_EQ(P().hB, paid);
    EXPECT_FALSE(hb->doubleBtn1->Click());  // hidden: the double is not tried again
    ASSERT_TRUE(hb->goOnBtn1->Click());
    EXPECT_EQ(P().levelindex, 3);
    NoInterstitial();  // arriving after the panel closed
    EXPECT_FLOAT_EQ(P().hB, paid);
}

TEST_F(RewardRun, TheLevelUpEnvelopeAtFiveAndTenAndTheBarEmptiesWhenTheFifthLevelOfTheNextGroupBegins) {
    Start();
    P().isNewPeople = false;
    AtLevel(5);
    Win();
    auto* super = Panel<SuperHbPanel>();
    ASSERT_TRUE(On(super));
    EXPECT_FALSE(On(HB()));
    EXPECT_FLOAT_EQ(P().hbLevlFill, 1.f);
    // Twice the drawn pair, credited before the envelope is opened.
    EXPECT_NEAR(P().hB, 2 * super->hbValue(), 1e-4f);
    EXPECT_NEAR(P().hBFill, 2 * super->hbFillValue(), 1e-4f);
    EXPECT_TRUE(On(super->one));
    EXPECT_FALSE(On(super->two));
    EXPECT_FALSE(On(super->doubleBtn));
    ASSERT_TRUE(super->exitBtn->Click());  // closed at once: no video needed, still paid
    EXPECT_TRUE(Videos().empty());
    EXPECT_EQ(P().levelindex, 6);
    EXPECT_FLOAT_EQ(P().hbLevlFill, 1.f);

    // Levels 6 to 9: the ordinary envelope, given up; the bar stays full until level 10 begins.
    for (int li = 6; li <= 9; ++li) {
        SCOPED_TRACE(li);
        Win();
        ASSERT_TRUE(On(HB()));
        ASSERT_TRUE(HB()->exitBtn->Click());
        EXPECT_EQ(P().levelindex, li + 1);
        EXPECT_FLOAT_EQ(P().hbLevlFill, li + 1 == 10 ? 0.f : 1.f);
        if (auto* limit = UIManager::Instance().Find("LimitPanel"); limit && On(limit)) limit->Hide();
    }

    const float before = P().hB;
    Win();
    ASSERT_TRUE(On(super));
    EXPECT_FLOAT_EQ(P().hbLevlFill, 1.f);
    EXPECT_NEAR(P().hB, before + 2 * super->hbValue(), 1e-4f);
    ASSERT_TRUE(super->openBtn->Click());
    EXPECT_EQ(Videos().back(), "level_up_hb_video");
    EXPECT_TRUE(On(super->one));
    VideoWatched();
    EXPECT_FALSE(On(super->one));
    EXPECT_TRUE(On(super->two));
    EXPECT_TRUE(On(super->goOnBtn));
    EXPECT_FALSE(On(super->doubleBtn));
    EXPECT_TRUE(Mai("level_hb_click10"));
    Seconds(1.2f);
    EXPECT_EQ(super->addMoney->text, "+" + rewards::F2(super->hbValue()) + "元");
    EXPECT_EQ(super->addFill->text, "+" + rewards::F2(super->hbFillValue()) + "%");
    EXPECT_EQ(super->getMoney->text, rewards::F2(2 * rewards::Round2(super->hbValue())));
    EXPECT_EQ(super->allMoney->text, rewards::F2(P().hB));
    ASSERT_TRUE(super->goOnBtn->Click());
    EXPECT_EQ(P().levelindex, 11);
    EXPECT_FALSE(On(super));
    EXPECT_EQ(rewards::NextLevelCount(), 6);
}

TEST_F(RewardRun, TheLevelUpEnvelopeLeavesItsLevelOnceWhicheverWayItIsLeft) {
    Start();
    P().isNewPeople = false;
    P().hBFill = 98;
    AtLevel(5);
    Win();
    auto* super = Panel<SuperHbPanel>();
    EXPECT_FLOAT_EQ(P().hBFill, 100.f);     // the doubled gain stops at the top
    EXPECT_FALSE(super->cashBtn->Click());  // on page two
    ASSERT_TRUE(super->openBtn->Click());
    VideoWatched();
    ASSERT_TRUE(super->cashBtn->Click());  // to the withdrawal panel
    EXPECT_FALSE(On(super));
    // The won level is left behind, so replaying it cannot pay the envelope again.
    EXPECT_EQ(P().levelindex, 6);
    EXPECT_EQ(BM().gameState(), GameStates::Paused);  // under the withdrawal panel
    super->GoOn();
    super->ExitPanel();
    EXPECT_EQ(P().levelindex, 6);
    // A video answered after the panel closed opens nothing.
    VideoWatched();
    EXPECT_FALSE(On(super->two));
}
