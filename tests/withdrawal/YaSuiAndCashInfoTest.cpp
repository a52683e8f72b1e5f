// Pocket money and the cash task panels end to end.
#include "WithdrawalFixture.h"
#include "core/Const.h"
#include "core/EventSystem.h"

namespace {

// Plays the pocket-money, cash task and cash record panels through taps and host answers, and
// checks the record, the labels and the host calls. A watched video spends one unit of the daily
// quota and raises the slots' bars, and each raise queues a progress push. A full slot can request
// its payout, and success moves it to the next unpaid row of its kind. Tests that edit the record
// behind an open panel need a redraw, by broadcast or by another ShowPanel, before they read the
// widgets.
class YaSuiTest : public WithdrawalTest {
protected:
    YaSuiPanel& P() { return Panel<YaSuiPanel>(); }
    void Open() { UIManager::Instance().Show<YaSuiPanel>(); }
    // Slots count from 1, like the row ids they show at first. The record's pinMoneyItems is
    // indexed by row id minus 1, so row 10 sits at index 9.
    YaSuiItem& Slot(int k) { return *P().Items().at(static_cast<size_t>(k - 1)); }
};

TEST_F(YaSuiTest, NineSlotsShowTheLowestUnpaidRowOfEachKind) {
    Open();
    ASSERT_EQ(P().Items().size(), 9u);
    // Nothing is paid in a fresh record, so each kind stands at its first row; the second rows
    // start at 10.
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(Slot(k).pinMoneyKey.ID, k);
    EXPECT_EQ(Slot(1).cashText->text, "0.3元分红进度");
    EXPECT_EQ(Slot(1).proText->text, "0.00/100%");
    EXPECT_TRUE(Shown(Slot(1).nocashBtn));
    EXPECT_EQ(P().lastTimes->text, "今日剩余(200/20)");
    EXPECT_EQ(CallCount("HideBanner"), 1u);
}

TEST_F(YaSuiTest, VideosFillEveryBarUntilASlotPaysAndMovesToItsNextRow) {
    Record().weXingLogin = true;
    Open();
    int videos = 0;
    // Gains are drawn from a range, so the number of videos is not fixed. The cap of 40 ends the
    // loop if the bar does not fill.
    while (!Shown(Slot(1).cashBtn) && videos < 40) {
        ASSERT_TRUE(Tap(P().adGetBtn));
        VideoWatched();
        // Each round empties the line, so all pushes reach the host and none is left ahead of the
        // withdrawal.
        AnswerPushes();
        ++videos;
    }
    ASSERT_TRUE(Shown(Slot(1).cashBtn)) << "slot 1 full after " << videos << " videos";
    EXPECT_EQ(Record().pinVedioNum, 200 - videos);
    EXPECT_EQ(P().lastTimes->text, fmt::format("今日剩余({}/20)", 200 - videos));
    EXPECT_EQ(Slot(1).proText->text, "100/100%");
    for (int k = 2; k <= 9; ++k) EXPECT_GT(Record().pinMoneyItems[static_cast<size_t>(k - 1)].fill, 0) << k;
    // One push per slot and video. This count relies on no bar having passed 100 before the loop
    // ends, since such a bar gets no push.
    EXPECT_EQ(CallCount("hbCoin"), 9u * static_cast<size_t>(videos));
    // The label is the quota before the first video was spent.
    EXPECT_TRUE(EventSent("lhq_video_click", "200"));

    ASSERT_TRUE(Tap(Slot(1).cashBtn));
    EXPECT_FALSE(Tap(Slot(1).cashBtn)) << "the slot's button waits for the answer";
    EXPECT_EQ(Label(Slot(1).cashBtn), PayoutGate::kWaitingLabel);
    ASSERT_EQ(CallCount("wxTixian"), 1u);
    EXPECT_EQ(LastArg("wxTixian"), "lhq_1_0.3");
    WeChatOk();
    // If this repeated success counted, it would pay row 10, which the slot has just moved to; the
    // last check of the test rules that out.
    WeChatOk();
    EXPECT_TRUE(Record().pinMoneyItems[0].isGet);
    EXPECT_TRUE(WeChat_AndroidHelps::Pending().empty());
    EXPECT_EQ(Label(Slot(1).cashBtn), "提现");
    EXPECT_FLOAT_EQ(Record().pinMoneyItems[0].fill, 0);
    EXPECT_EQ(Panel<CashRecordPanel>().moneyNum->text, "0.3元");
    // Slot 1 now stands for row 10 (0.5 yuan), from the start.
    EXPECT_EQ(Slot(1).pinMoneyKey.ID, 10);
    EXPECT_EQ(Slot(1).cashText->text, "0.5元分红进度");
    EXPECT_TRUE(Shown(Slot(1).nocashBtn));
    EXPECT_FALSE(Record().pinMoneyItems[9].isGet);
}

TEST_F(YaSuiTest, AFailedPayoutKeepsTheFullBarAndASlotThatCannotPayIgnoresItsButton) {
    // Here the login goes straight on to the payout without a second tap, unlike the new-player
    // panel.
    Record().weXingLogin = false;
    Record().pinMoneyItems[1].fill = 100;
    Open();
    ASSERT_TRUE(Tap(Slot(2).cashBtn));
    EXPECT_EQ(CallCount("wxLogin"), 1u);
    LoginAnswered();
    ASSERT_EQ(CallCount("wxTixian"), 1u);
    WeChatFail();
    EXPECT_EQ(LastTip(), "提现失败");
    EXPECT_FALSE(Record().pinMoneyItems[1].isGet);
    EXPECT_TRUE(Shown(Slot(2).cashBtn));

    // A row that fills but never pays (IsTrueWithdraw 0), and a bar not yet full.
    Slot(2).CashMoney();
    // The failed request and this retry make two. The later calls must leave the count there.
    EXPECT_EQ(CallCount("wxTixian"), 2u);
    WeChatOk();
    // With rows 1 to 9 paid, every slot has to move to its second row, which for slot 3 is row 12.
    for (int i = 0; i < 9; ++i) Record().pinMoneyItems[static_cast<size_t>(i)].isGet = true;
    Record().pinMoneyItems[11].fill = 100;  // row 12, slot 3, not withdrawable
    // Makes the open panel choose its rows again after the direct edits.
    EventSystem::Broadcast(Const::UpdatePinPanel);
    EXPECT_EQ(Slot(3).pinMoneyKey.ID, 12);
    // CashMoney is called directly, so the refusal is tested in the method itself and not through
    // a hidden button.
    Slot(3).CashMoney();
    Slot(4).CashMoney();
    EXPECT_EQ(CallCount("wxTixian"), 2u);
}

TEST_F(YaSuiTest, TheDailyQuotaRunsOut) {
    Record().pinVedioNum = 1;
    Open();
    ASSERT_TRUE(Tap(P().adGetBtn));
    VideoWatched();
    EXPECT_EQ(Record().pinVedioNum, 0);
    EXPECT_EQ(P().lastTimes->text, "今日剩余(0/20)");
    // The count is kept to show that the refused tap asks for no video.
    size_t videos = CallCount("showRwAd");
    ASSERT_TRUE(Tap(P().adGetBtn));
    EXPECT_EQ(LastTip(), "今日视频次数已用完");
    EXPECT_EQ(CallCount("showRwAd"), videos);
    // A video asked for before the quota ran out, answered after: nothing more is spent.
    Record().pinVedioNum = 1;
    ASSERT_TRUE(Tap(P().adGetBtn));
    // The quota must be checked again when the answer arrives; otherwise it would drop to -1 and
    // the bars would still rise.
    Record().pinVedioNum = 0;
    float fill = Record().pinMoneyItems[0].fill;
    VideoWatched();
    EXPECT_EQ(Record().pinVedioNum, 0);
    EXPECT_FLOAT_EQ(Record().pinMoneyItems[0].fill, fill);
}

TEST_F(YaSuiTest, GainRanges) {
    struct Case {
        float now;
        // The first two numbers bound the bar's value and the last two bound the gain. The lower
        // end is included and the upper is not: 50 matches 50 to 80, but 80 does not. A list of
        // any other length tried here is refused.
        std::vector<float> info;
        bool ok;
        float lo, hi;
    } cases[] = {
        {79.9f, {50, 80, 0.5f, 1.5f}, true, 0.5f, 1.5f},
        {80, {50, 80, 0.5f, 1.5f}, false, 0, 0},
        {50, {80, 50, 1.5f, 0.5f}, true, 0.5f, 1.5f},  // bounds in either order
        {60, {50, 80, 2, 2}, true, 2, 2},
        {60, {50, 80, 2}, false, 0, 0},
        {60, {}, false, 0, 0},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that a refused case passes only if the call itself writes 0.
        float v = -1;
        EXPECT_EQ(YaSuiItem::GetSchduleValueOnInfo(c.now, c.info, v), c.ok) << c.now;
        EXPECT_GE(v, c.lo);
        EXPECT_LE(v, c.hi);
    }
    PinMoneyKey row;
    // Equal gain bounds take the chance out. The two ranges meet at 50, which belongs to the
    // second and gives 5, while 80 lies past both and gives 0.
    row.SchduleInfo1 = {0, 50, 10, 10};
    row.SchduleInfo2 = {50, 80, 5, 5};
    EXPECT_FLOAT_EQ(YaSuiItem::MGetSchdule(row, 80), 0);
    EXPECT_FLOAT_EQ(YaSuiItem::MGetSchdule(row, 50), 5);
}

// A development run (--dev): the panel's test control is shown and answers.
class YaSuiDevTest : public YaSuiTest {
protected:
    YaSuiDevTest() { testControls = true; }
};

TEST_F(YaSuiDevTest, ABarAtExactlyOneHundredTakesOneMoreGainThenStops) {
    // Exactly 100 still takes a gain, whereas 100.5 is already over the limit.
    Record().pinMoneyItems[0].fill = 100;
    Record().pinMoneyItems[1].fill = 100.5f;
    Open();
    // Counts what is queued, not what the host received, because unanswered calls hold back the
    // ones behind them.
    auto pushes = [] {
        size_t n = 0;
        for (const auto& r : WeChat_AndroidHelps::Pending()) n += r.method == "hbCoin";
        return n;
    };
    size_t before = pushes();
    ASSERT_TRUE(Tap(P().TestBtn));
    // Nine slots less the one above 100 leaves eight.
    EXPECT_EQ(pushes(), before + 8) << "only the bar above 100 is skipped";
    EXPECT_FLOAT_EQ(Record().pinMoneyItems[1].fill, 100.5f);
}

TEST_F(YaSuiTest, TheDailyCashPartOnlyAnswersWithTips) {
    Record().dayRandomMoney = 88;
    Record().Level = 42;
    Open();
    EXPECT_EQ(P().moneyText->text, "88元");
    EXPECT_EQ(P().levelIndex->text, "已达到42关");
    // Level 42 gives 42 / 10000, so the bar is full at level 10000.
    EXPECT_FLOAT_EQ(P().cashFill->fillAmount(), 0.0042f);
    EXPECT_FALSE(Shown(P().cashBtn));
    ASSERT_TRUE(Tap(P().noCashBtn));
    EXPECT_EQ(LastTip(), "条件未满足，完成条件即可每天领取现金");
    ASSERT_TRUE(Tap(P().ruleBtn));
    EXPECT_TRUE(Shown(P().guizePart));
    ASSERT_TRUE(Tap(P().guizeOkBtn));
    EXPECT_FALSE(Shown(P().guizePart));
    ASSERT_TRUE(Tap(P().exitBtn));
    // Leaving the panel brings back the banner that opening it hid.
    EXPECT_EQ(CallCount("showBanner"), 1u);
}

class CashInfoTest : public WithdrawalTest {
protected:
    CashInfoPanel& P() { return Panel<CashInfoPanel>(); }
};

TEST_F(CashInfoTest, CountersHiddenTaskAndTheNinetyDayAge) {
    auto& p = Record();
    // More than the daily target on purpose: 25 is shown as 20/20.
    p.cashDayVedio = 25;
    p.cashDaySign = 29;
    P().ShowPanel(OpenCashInfoPanel::CashPanel);
    EXPECT_EQ(P().task11->text, "1.每天观看20个视频（20/20）");
    EXPECT_EQ(P().task21->text, "2.连续签到30天(29/30)，每天观看20次视频即可签到一天");
    EXPECT_FALSE(Shown(P().yincang1));
    p.cashDaySign = 30;
    // The hidden task's line appears at 30 sign-in days, and the panel has to be shown again to
    // pick up the new count.
    P().ShowPanel(OpenCashInfoPanel::CashPanel);
    EXPECT_TRUE(Shown(P().yincang1));

    // One short of 90, which gives the tip. At 90 the tap goes on to the account's age.
    p.cashYingcangTask = 89;
    ASSERT_TRUE(Tap(P().CashBtn1));
    EXPECT_EQ(LastTip(), "完成任务即可提现");
    p.cashYingcangTask = 90;
    const pb::DateTime now = pb::DateTime::Make(2026, 6, 1, 12, 0, 0);
    // A fixed server time makes the age exact: 89 days does nothing, without even a tip, and 90
    // days succeeds.
    CoreImports::Get().serverClock = [now]() -> std::optional<pb::DateTime> { return now; };
    p.RegisterTime = now.AddDays(-89);
    tips.clear();
    ASSERT_TRUE(Tap(P().CashBtn1));
    EXPECT_TRUE(tips.empty());
    EXPECT_FALSE(Shown(P().tixianChengpng1));
    p.RegisterTime = now.AddDays(-90);
    ASSERT_TRUE(Tap(P().CashBtn1));
    EXPECT_TRUE(Shown(P().tixianChengpng1));
    EXPECT_EQ(P().tixianChengpng1->text, "提现成功。请联系客服人员领取奖励");
    EXPECT_FALSE(Shown(P().task11));
    EXPECT_FALSE(Shown(P().yincang1));
    EXPECT_EQ(CallCount("wxTixian") + CallCount("wxLogin"), 0u) << "the cash task button never pays";
}

TEST_F(CashInfoTest, TheNewPlayerModeKeepsItsOwnCounters) {
    auto& p = Record();
    p.dayVedio = 3;
    p.daySign = 30;
    p.yingcangTask = 90;
    // The other mode's counter stays at 0, yet the hidden task is shown, so this mode does not
    // depend on it.
    p.cashYingcangTask = 0;
    P().ShowPanel(OpenCashInfoPanel::NewPeopleCash);
    EXPECT_TRUE(Shown(P().newPeoplePart));
    EXPECT_FALSE(Shown(P().cashPart));
    EXPECT_EQ(P().task1->text, "1.每天观看20个视频（3/20）");
    EXPECT_TRUE(Shown(P().yincang));
    ASSERT_TRUE(Tap(P().vedioBtn));
    EXPECT_EQ(std::get<std::string>(script->CallsOf("showRwAd").back().args[0]), "hundred_twenty_video");
    // The finished stage 7 is put in place before the video ends, as that is when the ledger
    // counts it.
    p.days = 7;
    p.dayTaskComplete = {true, true, true, true};
    VideoWatched();  // the ledger counts it; the panel redraws
    EXPECT_EQ(P().task1->text, "1.每天观看20个视频（4/20）");
}

TEST_F(CashInfoTest, RecordPanelShowsTheAmount) {
    auto& r = Panel<CashRecordPanel>();
    r.ShowPanel(0.3f);
    EXPECT_EQ(r.moneyNum->text, "0.3元");
    EXPECT_TRUE(Shown(&r));
    // This button answers with a tip and leaves the panel open; okBtn is what closes it.
    ASSERT_TRUE(Tap(r.btn1));
    EXPECT_EQ(LastTip(), "该界面由第三方平台提供,本游戏无法操作");
    ASSERT_TRUE(Tap(r.okBtn));
    EXPECT_FALSE(Shown(&r));
}

}  // namespace
