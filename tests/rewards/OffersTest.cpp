// The starter bags, the limited-time activity and the other sources of the red-envelope panel,
// in the whole game.
#include <cmath>

#include <fmt/format.h>

#include "RewardFixture.h"
#include "daily/DailyApi.h"
#include "host/AdControl.h"
#include "host/HostImports.h"
#include "rewards/GamePanel.h"
#include "rewards/InitBagItem.h"
#include "rewards/InitBagPanel.h"
#include "rewards/LimitPanel.h"
#include "rewards/RewardCalls.h"

TEST_F(RewardRun, StarterBagsShowFromTheSecondShowingOfTheGameScreenFiveFreeThenByVideo) {
    Start();
    Seconds(1);
    auto* bags = Panel<InitBagPanel>();
    EXPECT_FALSE(On(bags));  // the first showing only clears the first-game mark
    EXPECT_FALSE(P().isFirstGame);

    Start(Day1().AddMinutes(10));
    bags = Panel<InitBagPanel>();
    Seconds(1);
    ASSERT_TRUE(On(bags));
    ASSERT_EQ(bags->btns.size(), 10u);
    EXPECT_TRUE(Mai("fp_hb_show"));
    EXPECT_EQ(bags->btns[3]->moneyNum->text, "现金红包");

    float paid = 0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(bags->btns[size_t(i)]->btn->Click());
        const float amount = bags->btns[size_t(i)]->cashmoneyNumValue();
        EXPECT_GE(amount, 0.8f);
        EXPECT_LE(amount, 1.2f);
        EXPECT_FLOAT_EQ(amount, rewards::Round2(amount));
        paid += amount;
        EXPECT_NEAR(P().hB, paid, 1e-4f);
        EXPECT_EQ(P().initBags, i + 1);
        EXPECT_TRUE(Mai(fmt::format("fp_hb_free{}", i + 1)));
        EXPECT_EQ(bags->btns[size_t(i)]->moneyNum->text, "已领取");
        EXPECT_EQ(bags->btns[size_t(i)]->money->text, rewards::F2(amount) + "元");
    }
    EXPECT_TRUE(Videos().empty());
    ASSERT_TRUE(bags->btns[0]->btn->Click());  // opened: nothing
    EXPECT_NEAR(P().hB, paid, 1e-4f);
    EXPECT_EQ(P().initBags, 5);

    // The sixth asks for a video and pays only after it, once.
    ASSERT_TRUE(bags->btns[5]->btn->Click());
    ASSERT_TRUE(bags->btns[5]->btn->Click());  // the double tap asks for one video
    EXPECT_EQ(Videos(), (std::vector<std::string>{"fp_hb_video"}));
    EXPECT_TRUE(Mai("fp_hb_free5"));  // the count before the video
    EXPECT_NEAR(P().hB, paid, 1e-4f);
    EXPECT_FALSE(P().isClickInit[5]);
    VideoWatched();
    VideoWatched();
    const float sixth = bags->btns[5]->cashmoneyNumValue();
    EXPECT_NEAR(P().hB, paid + sixth, 1e-4f);
    EXPECT_EQ(P().initBags, 6);
    EXPECT_TRUE(P().isClickInit[5]);
    EXPECT_FLOAT_EQ(P().isClickNum[5], sixth);
    EXPECT_TRUE(Mai("fp_hb_video6"));
    EXPECT_EQ(bags->btns[5]->moneyNum->text, "已领取");

    // A large balance pays from the band table, unrounded.
    P().hB = 80;
    ASSERT_TRUE(bags->btns[6]->btn->Click());
    VideoWatched();
    const float band = bags->btns[6]->cashmoneyNumValue();
    EXPECT_NEAR(P().hB, 80 + band, 1e-3f);
    EXPECT_GT(band, 0.f);

    ASSERT_TRUE(bags->skipBtn->Click());
    EXPECT_FALSE(On(bags));

    // After a restart an opened bag shows what it paid.
    const float firstBag = P().isClickNum[0];
    Start(Day1().AddMinutes(20));
    Seconds(1);
    bags = Panel<InitBagPanel>();
    ASSERT_TRUE(On(bags));
    EXPECT_EQ(bags->btns[0]->moneyNum->text, "已领取");
    EXPECT_EQ(bags->btns[0]->money->text, rewards::F2(firstBag) + "元");
    EXPECT_EQ(bags->btns[9]->moneyNum->text, "现金红包");
}

TEST_F(RewardRun, TheLimitedTimeActivityIsReservedAndClaimedADayLaterOnTheServerClock) {
    Start(pb::DateTime::Make(2026, 3, 1, 23, 0, 0));
    auto* limit = Panel<LimitPanel>();
    GamePanel* screen = Panel<GamePanel>();
    ASSERT_TRUE(On(screen->limitBtn));
    ASSERT_TRUE(screen->limitBtn->Click());
    ASSERT_TRUE(On(limit));
    EXPECT_TRUE(On(limit->yuYueBtn));
    EXPECT_FALSE(On(limit->yibaoming));
    EXPECT_FALSE(On(limit->yilinquBtn));
    ASSERT_TRUE(limit->yuYueBtn->Click());
    EXPECT_TRUE(P().isYuyueXianshi);
    EXPECT_TRUE(Mai("xshd_apply1元"));
    EXPECT_EQ(P().yuYueTime.Day(), 1);
    EXPECT_EQ(P().yuYueTime.Hour(), 23);
    EXPECT_TRUE(On(limit->yibaoming));
    EXPECT_FALSE(On(limit->yuYueBtn));
    limit->LinquClick();  // not yet claimable: nothing asked for
    EXPECT_TRUE(Videos().empty());
    ASSERT_TRUE(limit->exitBtn->Click());

    // The next morning: still only the mark.
    Start(pb::DateTime::Make(2026, 3, 2, 8, 0, 0));
    Seconds(1);
    limit = Panel<LimitPanel>();
    UIManager::Instance().Show<LimitPanel>();
    EXPECT_TRUE(On(limit->yibaoming));
    EXPECT_FALSE(On(limit->yilinquBtn));
    limit->Hide();

    // A whole day after the reservation: the claim, through a video, pays exactly 1 yuan.
    Start(pb::DateTime::Make(2026, 3, 2, 23, 0, 30));
    Seconds(1);
    limit = Panel<LimitPanel>();
    UIManager::Instance().Show<LimitPanel>();
    ASSERT_TRUE(On(limit->yilinquBtn));
    const float balance = P().hB, fill = P().hBFill;
    ASSERT_TRUE(limit->yilinquBtn->Click());
    EXPECT_EQ(Videos().back(), "xshd_video");
    EXPECT_FLOAT_EQ(P().hB, balance);
    VideoWatched();
    EXPECT_FLOAT_EQ(P().hB, balance + 1.f);
    EXPECT_FLOAT_EQ(P().hBFill, fill);
    EXPECT_TRUE(P().isGetXianshi);
    EXPECT_FALSE(On(limit));
    EXPECT_TRUE(Mai(fmt::format("xshd_get1元_{}", P().levelindex)));
    EXPECT_FALSE(On(Panel<GamePanel>()->limitBtn));  // the entry button goes
    VideoWatched();                                  // repeated: nothing more
    EXPECT_FLOAT_EQ(P().hB, balance + 1.f);
    UIManager::Instance().Show<LimitPanel>();
    EXPECT_TRUE(On(limit->yibaoming));
}

TEST_F(RewardRun, OtherSourcesPayBySmallBalanceRuleAndDoubleThroughTheirOwnVideos) {
    Start();
    P().isNewPeople = false;
    HBPanel* hb = HB();
    struct Case {
        const char* source;
        const char* video;
    };
    for (Case c : {Case{"签到", "qd_double_video"}, Case{"在线红包", "zxjl_double_video"},
                   Case{"转盘", "zp_double_video"}, Case{"任务红包", "day_rw_video"}}) {
        SCOPED_TRACE(c.source);
        P().hB = 10;
        P().indexSign = 2;
        P().getOL = 1;
        const float fill = P().hBFill;
        DailyImports::Get().showTwoPanelHB("", c.source);  // as the daily panels open it
        ASSERT_TRUE(hb->onPageTwo());
        EXPECT_GE(hb->hb, 0.8f);
        EXPECT_LE(hb->hb, 1.2f);
        const bool free = std::string(c.source) == "任务红包";
        // Credited at once, except for a task, whose take or double decides.
        EXPECT_NEAR(P().hB, free ? 10.f : 10.f + hb->hb, 1e-4f);
        EXPECT_NEAR(P().hBFill, free ? fill : fill + hb->hbFillValue(), 1e-4f);
        pb::Button* dbl = free ? hb->doubleBtn : hb->doubleBtn1;
        const float before = P().hB;
        ASSERT_TRUE(dbl->Click());
        EXPECT_EQ(Videos().back(), c.video);
        VideoWatched();
        EXPECT_NEAR(P().hB, before + hb->hb, 1e-4f);
        ASSERT_TRUE(hb->exitBtn1->gameObject()->activeSelf() ? hb->exitBtn1->Click()
                                                             : (free ? hb->goOnBtn : hb->goOnBtn1)->Click());
        EXPECT_FALSE(On(hb));
        EXPECT_EQ(P().levelindex, 1);  // no source but a passed level moves the level on
    }
    EXPECT_TRUE(Mai("daily_double_get2"));
    const auto& ol = StaticData::Instance().oLDic;
    ASSERT_TRUE(ol.count(1));
    EXPECT_TRUE(Mai(fmt::format("zx_double{}", ol.at(1).duration / 60)));
    EXPECT_EQ(Events("zp_hb_double"), 1);
    EXPECT_EQ(rewards::NextLevelCount(), 0);
}

// The double cannot ask for its video while another video waits for the host: its button stays,
// and once that video is answered the double asks and pays.
TEST_F(RewardRun, ADoubleWaitsWhileAnotherVideoIsStillPlaying) {
    Start();
    P().isNewPeople = false;
    HBPanel* hb = HB();
    int signIns = 0;
    AdControl::Instance().ShowRwAd("qd_video", [&] { ++signIns; });
    DailyImports::Get().showTwoPanelHB("", "转盘");
    ASSERT_TRUE(hb->onPageTwo());
    const size_t asked = Videos().size();
    ASSERT_TRUE(hb->doubleBtn1->Click());
    EXPECT_EQ(Videos().size(), asked);
    EXPECT_TRUE(On(hb->doubleBtn1));
    VideoWatched();
    EXPECT_EQ(signIns, 1);
    const float before = P().hB;
    ASSERT_TRUE(hb->doubleBtn1->Click());
    EXPECT_EQ(Videos().back(), "zp_double_video");
    EXPECT_FALSE(On(hb->doubleBtn1));
    VideoWatched();
    EXPECT_NEAR(P().hB, before + hb->hb, 1e-4f);
}

TEST_F(RewardRun, TheWakeUpEnvelopeOpensThroughItsOwnVideoAndALevelEnvelopePaysFromTheBandTable) {
    Start();
    P().isNewPeople = false;
    HBPanel* hb = HB();
    HostImports::Get().openWakeUpRedEnvelope();
    ASSERT_TRUE(hb->onPageOne());
    EXPECT_EQ(hb->hbType->text, "惊喜红包");
    EXPECT_TRUE(Mai("awaken_hb_showp1"));
    EXPECT_EQ(Events("awaken_hb_showu", "1"), 1);
    ASSERT_TRUE(hb->openBtn->Click());
    EXPECT_EQ(Videos().back(), "game_awaken_video");
    EXPECT_EQ(Events("awaken_hb_getu", "1"), 1);
    VideoWatched();
    EXPECT_TRUE(On(hb->exitBtn1));
    EXPECT_TRUE(On(hb->goOnBtn1));
    EXPECT_FALSE(On(hb->doubleBtn1));
    EXPECT_FLOAT_EQ(P().hB, hb->hb);
    EXPECT_EQ(P().PassLevelHB, 0);  // only the level envelope's video is that task
    ASSERT_TRUE(hb->goOnBtn1->Click());
    EXPECT_EQ(P().levelindex, 1);

    // A level envelope at a balance of 10 pays from the band table, not 0.8 to 1.2.
    P().hB = 10;
    hb->closeType = HBPanel::kLevel;
    const auto& bands = StaticData::Instance().hbDic;
    ASSERT_FALSE(bands.empty());
    bool outside = false;
    for (int i = 0; i < 200; ++i) {
        hb->Randomhb();
        const HbConfig& band = bands.at(P().cashlHbIndex);
        EXPECT_GE(hb->hb, band.Min_b);
        EXPECT_LE(hb->hb, band.Max_b);
        outside |= hb->hb < 0.8f || hb->hb > 1.2f;
    }
    EXPECT_TRUE(outside || bands.at(P().cashlHbIndex).Max_b <= 1.2f);
}
