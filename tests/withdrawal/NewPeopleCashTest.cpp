// The new-player programme end to end: claims through the "xrtx_video" video, stage changes,
// the three withdrawals and their conditions.
#include "WithdrawalFixture.h"

namespace {

// Drives the new-player cash panel by tapping its buttons and posting scripted host answers, then
// checks the player record, the widgets and the calls that reached the host. Tests prepare the
// record first, often with MeetStage, then Open draws the panel, and Claim taps a task and answers
// its video. The record is shared by test and panel, so a test can change it between taps and the
// next tap acts on the new values. Withdrawals wait behind progress pushes in the WeChat line, so
// those must be answered before a payout request can be seen.
class NewPeopleCashTest : public WithdrawalTest {
protected:
    NewPeopleCashPanel& P() { return Panel<NewPeopleCashPanel>(); }
    void Open() { UIManager::Instance().Show<NewPeopleCashPanel>(); }
    // Counters that meet every task of the stage (online targets are minutes).
    void MeetStage(int day) {
        auto& p = Record();
        // Targets come from the shipped table, so the tests follow its numbers. A counter whose
        // kind has no row in this stage keeps its old value.
        for (const auto& [id, row] : StaticData::Instance().newPeopleDic) {
            if (row.Days != day) continue;
            if (row.AwardType == "Turn") p.newpeopleTurns = row.TargetNum;
            // A target of 5 minutes is stored as 300.
            if (row.AwardType == "OnLineTime") p.newPeopleOnline = row.TargetNum * 60;
            if (row.AwardType == "Vedio") p.newPeoplevedios = row.TargetNum;
            if (row.AwardType == "Passlevel") p.newpassLevelNums = row.TargetNum;
        }
    }
    // True means the tap was accepted and a completed video was answered, not that the task paid;
    // callers check the record for that. On false no video answer is posted.
    bool Claim(size_t i) {
        if (!Tap(P().newpeopleItems[i]->getBtn)) return false;
        VideoWatched();
        return true;
    }
};

TEST_F(NewPeopleCashTest, TheFourthClaimOpensTheNextStageWithCountersAtZero) {
    Record().days = 3;
    MeetStage(3);
    Open();
    // Stages hold four rows with consecutive ids, so stage 3 starts at (3 - 1) * 4 + 1 = 9 and
    // stage 4 at 13.
    EXPECT_EQ(P().newpeopleItems[0]->newPeopleConfig.Id, 9);
    EXPECT_EQ(P().newpeopleItems[0]->describe->text, "转动幸运转盘2次");
    EXPECT_EQ(P().newpeopleItems[1]->taskNum->text, "(8/8)");
    float money = Record().cashMoney;
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(Claim(i)) << i;
        EXPECT_EQ(Record().days, 3);
        EXPECT_TRUE(Shown(P().newpeopleItems[i]->gotBtn));
    }
    EXPECT_EQ(CallCount("showRwAd"), 3u);
    EXPECT_EQ(std::get<std::string>(script->CallsOf("showRwAd")[0].args[0]), "xrtx_video");
    ASSERT_TRUE(Claim(3));
    EXPECT_EQ(Record().days, 4);
    EXPECT_EQ(Record().newPeopleDayFills, 4);
    // Four gains of 0.3 add up to 1.2; the tolerance absorbs the rounding of repeated float
    // additions.
    EXPECT_NEAR(Record().cashMoney, money + 4 * 0.3f, 1e-4);
    for (int v :
         {Record().newpeopleTurns, Record().newPeopleOnline, Record().newPeoplevedios, Record().newpassLevelNums})
        EXPECT_EQ(v, 0);
    for (bool f : Record().dayTaskComplete) EXPECT_FALSE(f);
    // These flags are indexed by row id and outlive the stage change, unlike the per-stage flags
    // above.
    for (int id : {9, 10, 11, 12}) EXPECT_TRUE(Record().isNewPeopleComplete[id]);
    // The panel moved to stage 4 at once.
    EXPECT_EQ(P().newpeopleItems[0]->newPeopleConfig.Id, 13);
    EXPECT_TRUE(Shown(P().newpeopleItems[0]->noBtn));
    // The labels carry the stage that was claimed, 3, although the record is already at 4.
    EXPECT_TRUE(EventSent("new_get", "3_Turn"));
    EXPECT_TRUE(EventSent("new_achieve", "3_转盘"));
}

TEST_F(NewPeopleCashTest, AClaimCountsOnlyWhenItsVideoEndsAndOnlyOnce) {
    Record().days = 1;
    MeetStage(1);
    Open();
    ASSERT_TRUE(Tap(P().newpeopleItems[0]->getBtn));
    // Closing the video without completing it pays nothing and leaves the button ready for another
    // try.
    Answer(pb::host::kAdReceiver, "AdCloseCallback");
    EXPECT_EQ(Record().newPeopleDayFills, 0);
    EXPECT_FALSE(Record().isNewPeopleComplete[1]);
    // Two presses before the answer: only the latest video pays, once.
    ASSERT_TRUE(Tap(P().newpeopleItems[0]->getBtn));
    ASSERT_TRUE(Tap(P().newpeopleItems[0]->getBtn));
    VideoWatched();
    VideoWatched();
    EXPECT_EQ(Record().newPeopleDayFills, 1);
    EXPECT_FLOAT_EQ(Record().cashMoney, 0.5f);
    EXPECT_FALSE(Tap(P().newpeopleItems[0]->getBtn)) << "a claimed task shows its claimed mark";
}

TEST_F(NewPeopleCashTest, TheFirstWithdrawalNeedsMoreThanPointThree) {
    Record().weXingLogin = true;
    // Eight claims are enough for tier 1, so the balance is the one condition left unmet: exactly
    // 0.3 is refused and 0.31 passes.
    Record().newPeopleDayFills = 8;
    Record().cashMoney = 0.3f;
    Open();
    ASSERT_TRUE(Tap(P().cashBtn));
    EXPECT_EQ(LastTip(), "任务还未达成，请继续努力完成任务");
    EXPECT_EQ(CallCount("wxTixian") + CallCount("hbCoin"), 0u);

    Record().cashMoney = 0.31f;
    ASSERT_TRUE(Tap(P().cashBtn));
    ASSERT_EQ(CallCount("hbCoin"), 1u);
    EXPECT_EQ(CallCount("wxTixian"), 0u) << "the withdrawal waits for the push's answer";
    EXPECT_FALSE(Tap(P().cashBtn)) << "the button waits while the answers are outstanding";
    WeChatOk("100");  // the push
    EXPECT_FALSE(Record().isCashSuc[0]);
    ASSERT_EQ(CallCount("wxTixian"), 1u);
    EXPECT_EQ(LastArg("wxTixian"), "Task_1");
    WeChatOk();  // the withdrawal
    // A repeated success must not spill over into tier 2, which the check of isCashSuc[1] would
    // show.
    WeChatOk();  // said twice
    EXPECT_TRUE(Record().isCashSuc[0]);
    EXPECT_FALSE(Record().isCashSuc[1]);
    EXPECT_EQ(Panel<CashRecordPanel>().moneyNum->text, "0.3元");
    EXPECT_TRUE(EventSent("new_tx", "0.3"));
    EXPECT_FLOAT_EQ(Record().cashMoney, 0.31f) << "withdrawals do not lower the balance";
}

TEST_F(NewPeopleCashTest, WithoutALoginTheButtonOnlyLogsIn) {
    Record().newPeopleDayFills = 8;
    Record().cashMoney = 1;
    Open();
    ASSERT_TRUE(Tap(P().cashBtn));
    EXPECT_EQ(CallCount("wxLogin"), 1u);
    // The login does not resume the withdrawal, though its conditions are met; it takes a second
    // tap.
    LoginAnswered();
    EXPECT_TRUE(Record().weXingLogin);
    EXPECT_EQ(CallCount("wxTixian"), 0u);
    ASSERT_TRUE(Tap(P().cashBtn));
    AnswerPushes();
    EXPECT_EQ(CallCount("wxTixian"), 1u);
}

TEST_F(NewPeopleCashTest, TiersGoInOrderAndFailuresCanBeRetried) {
    struct Case {
        // The first false entry is the tier that the tap tries.
        std::array<bool, 3> paid;
        int claims;
        float money;
        const char* key;  // null: nothing requested
        const char* tip;  // null: no tip
    } cases[] = {
        {{true, false, false}, 15, 1, nullptr, nullptr},  // tier 2 unmet: silence
        {{true, false, false}, 16, 0.5f, nullptr, nullptr},
        {{true, false, false}, 16, 0.6f, "Task_2", nullptr},
        {{true, true, false}, 27, 1, nullptr, "任务还未达成，请继续努力完成任务"},
        {{true, true, false}, 28, 0.81f, "Task_3", nullptr},
        {{true, true, true}, 28, 5, nullptr, "任务还未达成，请继续努力完成任务"},  // stage 7 not finished
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claims);
        Record().weXingLogin = true;
        Record().isCashSuc = c.paid;
        Record().newPeopleDayFills = c.claims;
        Record().cashMoney = c.money;
        Open();
        // Cleared after Open so that the checks below see this tap alone, not the previous row's
        // key or tip.
        tips.clear();
        script->ClearCalls();
        ASSERT_TRUE(Tap(P().cashBtn));
        AnswerPushes();
        EXPECT_EQ(LastArg("wxTixian"), c.key ? c.key : "");
        EXPECT_EQ(LastTip(), c.tip ? c.tip : "");
        if (!c.key) continue;
        WeChatFail();
        EXPECT_EQ(LastTip(), "提现失败");
        // A failure leaves the paid flags as they were, which lets the next tap ask for the same
        // tier again.
        EXPECT_EQ(Record().isCashSuc, c.paid);
        ASSERT_TRUE(Tap(P().cashBtn));
        AnswerPushes();
        WeChatOk();
        WeChatOk();
        // One failed request plus one retry; the second success answer starts no further request.
        EXPECT_EQ(CallCount("wxTixian"), 2u);
        EXPECT_NE(Record().isCashSuc, c.paid);
    }
}

TEST_F(NewPeopleCashTest, TheLastStageLeadsToTheCashTasks) {
    Record().days = 7;
    // With all tiers paid the button has no payout left, so a finished stage 7 makes it open the
    // cash tasks instead.
    Record().isCashSuc = {true, true, true};
    MeetStage(7);
    Open();
    for (size_t i = 0; i < 4; ++i) ASSERT_TRUE(Claim(i));
    // There is no stage 8 to move to, so the finished programme shows in isAddNextDays rather than
    // in the day number.
    EXPECT_EQ(Record().days, 7);
    EXPECT_TRUE(GameData::Instance().isAddNextDays());
    ASSERT_TRUE(Tap(P().cashBtn));
    EXPECT_TRUE(tips.empty());
    auto& info = Panel<CashInfoPanel>();
    EXPECT_TRUE(Shown(info.newPeoplePart));
    EXPECT_FALSE(Shown(info.cashPart));
}

TEST_F(NewPeopleCashTest, StageButtonsShowFinishedStagesOnly) {
    Record().days = 3;
    Open();
    ASSERT_TRUE(Tap(P().btns[0]));
    EXPECT_EQ(P().updateConfigs.front().Days, 1);
    EXPECT_TRUE(Shown(P().newpeopleItems[0]->noBtn)) << "stage 1 unclaimed in this record";
    // Buttons count from zero, so this is stage 4, one past the current stage 3. The refused tap
    // leaves stage 1 on display.
    ASSERT_TRUE(Tap(P().btns[3]));
    EXPECT_EQ(LastTip(), "请先完成前一天任务");
    EXPECT_EQ(P().updateConfigs.front().Days, 1);
    ASSERT_TRUE(Tap(P().btns[2]));
    EXPECT_EQ(P().updateConfigs.front().Days, 3);
    EXPECT_EQ(P().btns[2]->gameObject()->GetComponent<pb::Image>()->color, P().Get->color);
    EXPECT_EQ(P().btns[3]->gameObject()->GetComponent<pb::Image>()->color, P().noGet->color);
}

// A development run (--dev): the panel's test control is shown and answers.
class NewPeopleCashDevTest : public NewPeopleCashTest {
protected:
    // Must be set in the constructor: SetUp hands the flag on before it builds the panels, and a
    // test body runs too late.
    NewPeopleCashDevTest() { testControls = true; }
};

TEST_F(NewPeopleCashDevTest, BalanceTextRoundsWhileTheBarShowsTheAmount) {
    Record().cashMoney = 6.6f;
    Open();
    EXPECT_EQ(P().moneyText->text, "7元/7元");
    Seconds(1.5f);
    // 6.6 is written as 7 in the text, but the bar stands at about 0.943, not full.
    EXPECT_NEAR(P().fill->fillAmount(), 6.6f / 7.f, 1e-4);
    ASSERT_TRUE(Tap(P().TestBtn));
    // One press of the test control adds four claims, a whole stage's worth.
    EXPECT_EQ(Record().newPeopleDayFills, 4);
    EXPECT_EQ(P().fillText->text, "4");
}

TEST_F(NewPeopleCashTest, RulesOverlayAndExit) {
    Open();
    EXPECT_FALSE(Shown(P().rulePart));
    ASSERT_TRUE(Tap(P().infoBtn));
    EXPECT_TRUE(Shown(P().rulePart));
    ASSERT_TRUE(Tap(P().okBtn));
    EXPECT_FALSE(Shown(P().rulePart));
    // Set to false first, so the true found at the end must come from the exit button.
    Record().isResumeGame = false;
    ASSERT_TRUE(Tap(P().exitBtn));
    EXPECT_FALSE(Shown(&P()));
    EXPECT_TRUE(Record().isResumeGame);
}

}  // namespace
