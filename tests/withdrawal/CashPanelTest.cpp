// The withdrawal panel end to end: taps on its buttons, the scripted host's answers, the calls
// that went out and the record afterwards.
#include "WithdrawalFixture.h"
#include "core/SaveFile.h"
#include "daily/RollInfo.h"
#include "platform/HostSim.h"
#include "ui/StateDump.h"

namespace {

class CashPanelTest : public WithdrawalTest {
protected:
    CashPanel& P() { return Panel<CashPanel>(); }
    void Open() { UIManager::Instance().Show<CashPanel>(); }
    // The first line: 0.3 yuan, level requirement 9, key tx_line_01.
    void ReadyFirstLine(bool loggedIn) {
        // The bar is exactly full, and level 10 is the lowest that passes a requirement of 9. The
        // record is filled in before the panel opens so that the panel is drawn from it.
        Record().hBFill = 100;
        Record().levelindex = 10;
        Record().weXingLogin = loggedIn;
        Open();
        // Opening the panel sends events of its own. Clearing the calls here makes the later
        // counts start with the first press.
        script->ClearCalls();
    }
    // The whole state of an unpaid line: it is still the current one, the bar is still full and
    // the count is untouched. A request that was sent but not answered must leave the record like
    // this.
    void ExpectFirstLineUnpaid() {
        EXPECT_EQ(Record().cashFillIndex, 1);
        EXPECT_FALSE(Record().isCashSuccess[1]);
        EXPECT_FLOAT_EQ(Record().hBFill, 100);
        EXPECT_EQ(Record().cash3, 10);
    }
    void ExpectFirstLinePaidOnce() {
        EXPECT_TRUE(Record().isCashSuccess[1]);
        EXPECT_FALSE(Record().isCashSuccess[2]);
        EXPECT_EQ(Record().cashFillIndex, 2);
        EXPECT_FLOAT_EQ(Record().hBFill, 0);
        EXPECT_EQ(Record().progressIndex, 1);
        EXPECT_EQ(Record().cash3, 9);
    }
};

TEST_F(CashPanelTest, FullBarAndPassedLevelPayTheLineAfterLoggingIn) {
    ReadyFirstLine(false);
    EXPECT_EQ(P().condition->text, "1.通过9关");
    EXPECT_TRUE(Shown(P().condition->transform().GetChild(0)->gameObject()));
    EXPECT_EQ(P().fillText->text, "100.00%");

    ASSERT_TRUE(Tap(P().weiChatBtn));
    EXPECT_EQ(CallCount("wxLogin"), 1u);
    EXPECT_EQ(CallCount("wxTixian"), 0u) << "no payout before the login";
    // The press is remembered through the login: its answer alone sends the payout request,
    // without a second tap.
    LoginAnswered();
    EXPECT_TRUE(Record().weXingLogin);
    ASSERT_EQ(CallCount("wxTixian"), 1u);
    EXPECT_EQ(LastArg("wxTixian"), "tx_line_01");
    // Sending the request books nothing. Only the success answer below marks the line as paid.
    ExpectFirstLineUnpaid();

    WeChatOk();
    ExpectFirstLinePaidOnce();
    EXPECT_TRUE(Shown(&Panel<CashRecordPanel>()));
    EXPECT_EQ(Panel<CashRecordPanel>().moneyNum->text, "0.3元");
    // The event text is made of the line, the amount and the level: 1, 0.3 and 10.
    EXPECT_TRUE(EventSent("withdraw_get", "1_0.3_10"));
    // The panel now shows the next line, with the progress restarted.
    EXPECT_EQ(P().condition->text, "2.通过20关");
    EXPECT_EQ(P().fillText->text, "0.00%");
    EXPECT_FALSE(Shown(P().condition->transform().GetChild(0)->gameObject()));
    EXPECT_TRUE(tips.empty());
}

TEST_F(CashPanelTest, RefusalsSendNothingAndChangeNothing) {
    struct Case {
        float fill;
        int level;
        bool paid;
        const char* tip;
    } cases[] = {
        {99.99f, 10, false, "进度不足，无法提现"},
        {100, 9, false, "未解锁关卡"},  // the level must pass the requirement, not equal it
        {100, 10, true, "已提现所有额度"},
        {0, 0, false, "进度不足，无法提现"},
    };
    // All rows share one record, so each sets every field the refusal depends on. The player is
    // logged out each time, so a press that got past the checks would show up as a login call.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        Record().hBFill = c.fill;
        Record().levelindex = c.level;
        Record().isCashSuccess[1] = c.paid;
        Record().weXingLogin = false;
        Open();
        script->ClearCalls();
        tips.clear();
        ASSERT_TRUE(Tap(P().weiChatBtn));
        // The last row fails on both the bar and the level and expects the tip about progress, so
        // the bar is checked first. 99.99 is not rounded up to a full bar.
        EXPECT_EQ(LastTip(), c.tip);
        EXPECT_EQ(CallCount("wxLogin") + CallCount("wxTixian"), 0u);
        EXPECT_EQ(Record().cashFillIndex, 1);
        EXPECT_FLOAT_EQ(Record().hBFill, c.fill);
    }
}

TEST_F(CashPanelTest, AFailureAnswerLeavesTheLineForAnotherTry) {
    ReadyFirstLine(true);
    ASSERT_TRUE(Tap(P().weiChatBtn));
    EXPECT_EQ(CallCount("wxLogin"), 0u) << "logged in already";
    ASSERT_EQ(CallCount("wxTixian"), 1u);
    WeChatFail("401");
    EXPECT_EQ(LastTip(), "提现失败");
    ExpectFirstLineUnpaid();
    EXPECT_FALSE(Shown(&Panel<CashRecordPanel>()));

    // A failure answer settles the request and frees the button at once, so this press sends its
    // own request right away. After a time-out it would have to wait.
    ASSERT_TRUE(Tap(P().weiChatBtn));
    ASSERT_EQ(CallCount("wxTixian"), 2u);
    WeChatOk();
    ExpectFirstLinePaidOnce();
}

TEST_F(CashPanelTest, OnePressCountsOnceWhateverArrives) {
    ReadyFirstLine(true);
    EXPECT_EQ(Label(P().weiChatBtn), "立即提现");
    ASSERT_TRUE(Tap(P().weiChatBtn));
    // While the answer is outstanding the button waits, and the state dump shows it.
    EXPECT_FALSE(Tap(P().weiChatBtn));
    EXPECT_FALSE(Tap(P().weiChatBtn));
    EXPECT_EQ(CallCount("wxTixian"), 1u);
    // The snapshot is taken before the answer comes, so it has to show the disabled button and the
    // waiting label.
    auto button = StateDump::Snapshot()["panels"]["CashPanel"]["weiChatBtn"];
    EXPECT_EQ(button["interactable"], false);
    EXPECT_EQ(button["text"], PayoutGate::kWaitingLabel);

    int recordShows = 0;
    // The record panel is hidden before each round of answers, so finding it shown afterwards
    // means that round opened it. The sum is 1 from the first answer and 0 from the two repeats,
    // which find no request outstanding.
    Panel<CashRecordPanel>().gameObject()->SetActive(false);
    WeChatOk();
    recordShows += Shown(&Panel<CashRecordPanel>());
    Panel<CashRecordPanel>().gameObject()->SetActive(false);
    WeChatOk();  // the host says success twice
    WeChatOk();
    recordShows += Shown(&Panel<CashRecordPanel>());
    EXPECT_EQ(recordShows, 1);
    ExpectFirstLinePaidOnce();
    EXPECT_EQ(CallCount("wxTixian"), 1u);
    EXPECT_TRUE(P().weiChatBtn->IsInteractable());
    EXPECT_EQ(Label(P().weiChatBtn), "立即提现");
}

TEST_F(CashPanelTest, AnUnansweredPayoutTimesOutWithATipAndCanBeRetried) {
    ReadyFirstLine(true);
    ASSERT_TRUE(Tap(P().weiChatBtn));
    // Stops one second before the limit; the 1.5 seconds further down then end half a second past
    // it.
    Seconds(WeChat_AndroidHelps::kAnswerTimeoutSeconds - 1);
    EXPECT_FALSE(P().weiChatBtn->IsInteractable()) << "still waiting a second before the time-out";
    EXPECT_TRUE(tips.empty());
    Seconds(1.5f);
    EXPECT_EQ(LastTip(), "提现超时，请稍后再试");
    EXPECT_TRUE(P().weiChatBtn->IsInteractable());
    ExpectFirstLineUnpaid();

    // The retry waits its turn behind the late answer the host may still send...
    ASSERT_TRUE(Tap(P().weiChatBtn));
    EXPECT_EQ(CallCount("wxTixian"), 1u);
    EXPECT_FALSE(P().weiChatBtn->IsInteractable());
    WeChatOk();  // ...which comes, is dropped, and lets the retry go
    ExpectFirstLineUnpaid();
    ASSERT_EQ(CallCount("wxTixian"), 2u);
    WeChatOk();
    ExpectFirstLinePaidOnce();
    EXPECT_TRUE(P().weiChatBtn->IsInteractable());
}

TEST_F(CashPanelTest, ALateAnswerForAFailedPressDoesNotPayTwice) {
    ReadyFirstLine(true);
    ASSERT_TRUE(Tap(P().weiChatBtn));
    WeChatFail();
    ASSERT_TRUE(Tap(P().weiChatBtn));
    WeChatOk();
    WeChatOk();  // a stray answer meant for the first press
    ExpectFirstLinePaidOnce();
}

TEST_F(CashPanelTest, TapsWhileTheLoginIsOutstandingAskForOneLoginAndOnePayout) {
    ReadyFirstLine(false);
    ASSERT_TRUE(Tap(P().weiChatBtn));
    EXPECT_FALSE(Tap(P().weiChatBtn)) << "the button waits through the login too";
    EXPECT_EQ(CallCount("wxLogin"), 1u);
    LoginAnswered();
    WeChatOk();
    ExpectFirstLinePaidOnce();
    EXPECT_EQ(CallCount("wxTixian"), 1u);

    // A failed login is silent and the button works again.
    Record().weXingLogin = false;
    Record().hBFill = 100;
    Record().levelindex = 21;
    Open();
    tips.clear();
    ASSERT_TRUE(Tap(P().weiChatBtn));
    WeChatFail();
    EXPECT_TRUE(tips.empty());
    EXPECT_FALSE(Record().weXingLogin);
    ASSERT_TRUE(Tap(P().weiChatBtn));
    // The calls were not cleared in between: one login from the first part and two from here make
    // 3.
    EXPECT_EQ(CallCount("wxLogin"), 3u);
}

TEST_F(CashPanelTest, ALineWhoseCountIsUsedUpStillPaysAndTheCountStaysAtZero) {
    // Set before the panel opens, because the label with the remaining count is drawn from it.
    Record().cash3 = 0;
    ReadyFirstLine(true);
    EXPECT_EQ(P().One->gameObject()->GetComponent<CashItem>()->lastTimes->text, "剩余0次");
    // The option's children are found by position: 2 is its button and 3 its selection mark, so
    // the order in the scene matters. Choosing a used-up option is refused, but the withdraw
    // button still pays the current line.
    ASSERT_TRUE(Tap(P().One->GetChild(2)->gameObject()->GetComponent<pb::Button>()));
    EXPECT_EQ(LastTip(), "该额度已提现完毕");
    EXPECT_FALSE(Shown(P().One->GetChild(3)->gameObject())) << "no selection";
    ASSERT_TRUE(Tap(P().weiChatBtn));
    EXPECT_EQ(LastArg("wxTixian"), "tx_line_01");
    WeChatOk();
    // A payout normally takes one off the count; at 0 it stays there instead of going to -1.
    EXPECT_EQ(Record().cash3, 0);
    EXPECT_EQ(Record().cashFillIndex, 2);
    EXPECT_TRUE(Record().isCashSuccess[1]);
}

TEST_F(CashPanelTest, LargeAmountsAnswerWithTipsOrOpenTheCashTasks) {
    struct Case {
        float hB;
        int index;
        const char* tip;  // null: the cash task panel opens
    } cases[] = {
        {100, 100, nullptr},
        {99.99f, 100, "现金金额不足，请继续赚取"},
        {120, 150, "现金金额不足，请继续赚取"},
        {180, 150, "请先完成前一档提现任务"},
        {199, 200, "现金金额不足，请继续赚取"},
        {250, 200, "请先完成前一档提现任务"},
    };
    // The large amounts are checked against hB, not the progress bar. The amount is compared
    // first: 120 is too little for 150, while 180 is enough and so meets the next rule, that the
    // tier before must be done. For 100, exactly 100 is enough.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        Record().hB = c.hB;
        Open();
        // An earlier row may have opened this panel, and it would then seem to belong to the
        // current one.
        Panel<CashInfoPanel>().gameObject()->SetActive(false);
        tips.clear();
        script->ClearCalls();
        pb::Button* pick = c.index == 100 ? P().NoclickBtn100 : c.index == 150 ? P().NoclickBtn150 : P().NoclickBtn200;
        ASSERT_TRUE(Tap(pick));
        // Picking an amount shows that amount's own mark, even if the withdrawal is then refused.
        EXPECT_TRUE(Shown(c.index == 100   ? P().clickBtn100_Button
                          : c.index == 150 ? P().clickBtn150
                                           : P().clickBtn200));
        ASSERT_TRUE(Tap(P().weiChatBtn));
        if (c.tip) {
            EXPECT_EQ(LastTip(), c.tip);
            EXPECT_FALSE(Shown(&Panel<CashInfoPanel>()));
        } else {
            EXPECT_TRUE(tips.empty());
            EXPECT_TRUE(Shown(&Panel<CashInfoPanel>()));
            EXPECT_TRUE(Shown(Panel<CashInfoPanel>().cashPart));
            EXPECT_FALSE(Shown(Panel<CashInfoPanel>().newPeoplePart));
        }
        EXPECT_EQ(CallCount("wxTixian") + CallCount("wxLogin"), 0u) << "large amounts never pay";
    }
}

TEST_F(CashPanelTest, ATierOptionPressGoesBackToTheTierGroup) {
    Record().hB = 300;
    Record().hBFill = 100;
    Record().levelindex = 10;
    Record().weXingLogin = true;
    Open();
    // The balance of 300 covers the 200 choice, and the first line is ready to be paid too. What
    // the withdraw button does therefore depends only on cashType: 1 for the large amounts, 0 for
    // the tier options.
    ASSERT_TRUE(Tap(P().NoclickBtn200));
    EXPECT_EQ(P().cashType, 1);
    ASSERT_TRUE(Tap(P().One->GetChild(2)->gameObject()->GetComponent<pb::Button>()));
    EXPECT_EQ(P().cashType, 0);
    EXPECT_TRUE(Shown(P().One->GetChild(3)->gameObject()));
    EXPECT_FALSE(Shown(P().clickBtn200)) << "the large marks are cleared";
    ASSERT_TRUE(Tap(P().weiChatBtn));
    // A request with the first line's key shows that the button followed the last choice, since
    // the large amounts send none.
    EXPECT_EQ(LastArg("wxTixian"), "tx_line_01");
}

TEST_F(CashPanelTest, OptionsShowTheStateOfTheCurrentLine) {
    Record().cashFillIndex = 11;  // 0.4 yuan, level 325
    Record().levelindex = 326;
    Open();
    auto state = [](pb::Transform* option) {
        auto* item = option->gameObject()->GetComponent<CashItem>();
        if (Shown(item->clickBtn)) return "click";
        if (Shown(item->noClickBtn)) return "below";
        if (Shown(item->noUnlockBtn)) return "locked";
        return "none";
    };
    EXPECT_STREQ(state(P().One), "below");
    EXPECT_STREQ(state(P().Two), "click");
    EXPECT_STREQ(state(P().three), "locked");
    // A level equal to the requirement does not pass, so the current option turns to locked.
    // UpdateDownPart redraws the options without opening the panel again.
    Record().levelindex = 325;
    P().UpdateDownPart();
    EXPECT_STREQ(state(P().Two), "locked");
    EXPECT_STREQ(state(P().One), "below") << "one state button at a time";
}

TEST_F(CashPanelTest, TheReachedEventIsSentOncePerLineAndLevel) {
    Record().levelindex = 25;
    // Level 25 is past the requirement of 9, so each opening finds the line reached. The event for
    // it is still sent once, while the one for showing the panel goes out all three times.
    for (int i = 0; i < 3; ++i) Open();
    size_t n = 0;
    for (const auto& c : script->CallsOf("umengOnEvent"))
        if (c.args.size() == 2 && std::get<std::string>(c.args[1]) == "1_0.3_25") ++n;
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(script->CallsOf("umengOnEvent").size(), 4u) << "three withdraw_showu and one withdraw_achieve";
}

TEST_F(CashPanelTest, WithTheSimulatedHostAPayoutShowsItsDialogAndTheRecordPanel) {
    auto sim = std::make_shared<pb::SimHostTransport>();
    // Takes the place of the scripted host. This one answers by itself as frames pass, so the test
    // waits for its dialog, for 300 frames at most, instead of giving the answers.
    pb::host::SetTransport(sim);
    Record().hBFill = 100;
    Record().levelindex = 10;
    Open();
    ASSERT_TRUE(Tap(P().weiChatBtn));
    const pb::SimHostOverlay* dialog = nullptr;
    for (int i = 0; i < 300 && !dialog; ++i) {
        Frames(1);
        for (const auto& o : sim->Overlays())
            if (o.kind == pb::SimHostOverlay::Kind::Dialog && o.text.find("提现成功") != std::string::npos) dialog = &o;
    }
    ASSERT_NE(dialog, nullptr);
    // Gives the answer time to reach the game after the dialog has appeared; the record and the
    // panel are checked only then.
    Seconds(1);
    EXPECT_EQ(sim->Payouts(), std::vector<std::string>{"tx_line_01"});
    EXPECT_TRUE(Shown(&Panel<CashRecordPanel>()));
    EXPECT_EQ(Panel<CashRecordPanel>().moneyNum->text, "0.3元");
    EXPECT_EQ(Record().cashFillIndex, 2);
}

// A development run (--dev): the panel's test control is shown and answers.
class CashPanelDevTest : public CashPanelTest {
protected:
    // gtest constructs the fixture before it calls SetUp, so the flag is already in place when the
    // game is set up.
    CashPanelDevTest() { testControls = true; }
};

TEST_F(CashPanelDevTest, TestControlAddsProgressAndLevels) {
    Open();
    float before = Record().hBFill;
    int level = Record().levelindex;
    ASSERT_TRUE(Tap(P().testBtn));
    // One press adds some progress and exactly 200 levels. The label is compared with the record
    // afterwards, so the panel must redraw itself after the change.
    EXPECT_GT(Record().hBFill, before);
    EXPECT_EQ(Record().levelindex, level + 200);
    EXPECT_EQ(P().fillText->text, wd::F2(Record().hBFill) + "%");
}

// A player's game: the three panels' test controls are hidden, and even a click that reached
// one would change nothing.
TEST_F(CashPanelTest, APlayersGameHasNoTestControls) {
    UIManager::Instance().Show<CashPanel>();
    UIManager::Instance().Show<NewPeopleCashPanel>();
    UIManager::Instance().Show<YaSuiPanel>();
    // The whole record is compared as save text, so a change to any saved field would be noticed.
    // It is taken after the three panels have opened, which keeps anything the opening changes out
    // of the comparison.
    const std::string before = savefile::Write(Record());
    for (pb::Button* b :
         {Panel<CashPanel>().testBtn, Panel<NewPeopleCashPanel>().TestBtn, Panel<YaSuiPanel>().TestBtn}) {
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(Shown(b)) << b->gameObject()->name;
        EXPECT_FALSE(Tap(b));
        // Invoke runs the button's listeners directly and goes past visibility and hit testing.
        // Hiding the button is thus not enough to pass: the click itself must do nothing.
        b->onClick.Invoke();
    }
    Frames(2);
    EXPECT_EQ(savefile::Write(Record()), before);
    EXPECT_EQ(CallCount("hbCoin"), 0u) << "no progress pushed for the pocket-money bars";
}

TEST_F(CashPanelTest, LinksAndExit) {
    std::vector<int> pages;
    WithdrawalImports::Get().showPrivacy = [&](int t) { pages.push_back(t); };
    Open();
    ASSERT_TRUE(Tap(P().ysxyBtn));
    ASSERT_TRUE(Tap(P().yszcBtn));
    EXPECT_EQ(pages, (std::vector<int>{0, 1}));
    // Cleared so that the one GetExtraParams call counted below can only come from leaving the
    // panel.
    script->ClearCalls();
    ASSERT_TRUE(Tap(P().exitBtn));
    EXPECT_FALSE(Shown(&P()));
    EXPECT_EQ(CallCount("GetExtraParams"), 1u) << "the tx_half interstitial rule runs on leaving";
}

}  // namespace

namespace {
TEST_F(CashPanelTest, WithdrawalNoticesScrollOnThePanel) {
    Open();
    // The true makes the search include inactive objects.
    auto* roll = P().rollInfo->GetComponentInChildren<RollInfo>(true);
    ASSERT_NE(roll, nullptr);
    Frames(2);
    EXPECT_NE(roll->transform().GetChild(0)->gameObject()->GetComponent<pb::Text>()->text.find("成功提现"),
              std::string::npos);
}
}  // namespace

TEST_F(CashPanelTest, ListenersHearEachPayoutSettleOnceWithItsKey) {
    std::vector<std::pair<std::string, bool>> settled;
    // The listener hears failures too, with paid set to false. It captures the list by reference,
    // so the list must live as long as answers can arrive.
    WithdrawalEvents::Get().payoutSettled.Subscribe([&](const std::string& key, bool paid) {
        settled.push_back({key, paid});
    });
    ReadyFirstLine(true);
    ASSERT_TRUE(Tap(P().weiChatBtn));
    WeChatFail();
    ASSERT_TRUE(Tap(P().weiChatBtn));
    WeChatOk();
    WeChatOk();  // a second success answer counts for nothing, and tells nothing
    ASSERT_EQ(settled.size(), 2u);
    EXPECT_FALSE(settled[0].first.empty());
    EXPECT_EQ(settled[0], (std::pair<std::string, bool>{settled[0].first, false}));
    // Both entries are compared with the first one's key, so the failed and the paid press must
    // report the same line, without the test fixing what the key is.
    EXPECT_EQ(settled[1], (std::pair<std::string, bool>{settled[0].first, true}));
    ExpectFirstLinePaidOnce();
}
