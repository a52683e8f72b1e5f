// The sign-in calendar in both modes across simulated days and restarts, and its button kit.
#include <vector>

#include "Time2Fixture.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "time/SignIn.h"
#include "time/SignInItemMgr.h"
#include "time/SignIn_Item.h"

using pb::DateTime;

namespace {
// In seconds, because Restart moves the device clock forward by seconds.
constexpr double kDay = 86400;
// The identifier the calendar's record is saved under. The tests load and plant records through
// it, so it has to match the one SignIn uses.
const char* kStoreId = "DGZ_IIRJAHG_POWG_SigninInfo";

// Compares one answer field by field. EXPECT rather than ASSERT, so one wrong field does not hide
// the other two. The position is 1-based: the first day of a cycle is 1, not 0.
void ExpectInfo(const SignInfo& i, int index, bool had, bool complete) {
    EXPECT_EQ(i.SigninIndex, index);
    EXPECT_EQ(i.IsHadSingin, had);
    EXPECT_EQ(i.IsCompleteOnceLoop, complete);
}
}  // namespace

// In order mode the position is the number of signed days, plus one while today is still unsigned.
// No signed day gives 1, and signing today keeps it at 1. The next day gives 1 + 1 = 2.
TEST_F(Time2Test, OrderModeCountsSignedDaysAcrossRestarts) {
    {
        SignIn s(true, 7);
        ExpectInfo(s.GetSignInfo_order(), 1, false, false);
        s.StartSignIn();
        s.AddSignIn(GameClock::GetGameTime());
        ExpectInfo(s.GetSignInfo_order(), 1, true, false);
    }
    // Restart drops the records held in memory, so the 2 expected below can only come from the
    // saved record.
    Restart(kDay);
    {
        SignIn s(true, 7);
        ExpectInfo(s.GetSignInfo_order(), 2, false, false);
        s.AddSignIn(GameClock::GetGameTime());
        ExpectInfo(s.GetSignInfo_order(), 2, true, false);
    }
    // Two days missed: the position moves by signed days only.
    Restart(3 * kDay);
    SignIn s(true, 7);
    ExpectInfo(s.GetSignInfo_order(), 3, false, false);
    // The missed days leave no entries behind: the record holds just the two signed dates.
    EXPECT_EQ(SignIn::mSignInfoData().mDic_Signin_state.size(), 2u);
    // A second query overwrites the one shared answer.
    const SignInfo& first = s.GetSignInfo_order();
    // Both queries answer through a reference to SignIn::mSigninfo(). A caller that needs an
    // answer after its next query has to copy it first.
    std::vector<int32_t> unused;
    s.GetSignInfo_Skip(unused);
    EXPECT_EQ(&first, &SignIn::mSigninfo());
}

TEST_F(Time2Test, OrderModeAFullCycleStaysOnItsLastDayWhenLooping) {
    {
        SignIn s(true, 7);
        s.StartSignIn();
        // Seven signed days before today, made up late.
        for (int i = 1; i <= 7; ++i) s.Retroactive(GameClock::GetGameTime().AddDays(-i));
        // Today has no entry, yet the answer says signed: with looping on, seven signed days of
        // seven hold the position at 7 instead of wrapping round.
        ExpectInfo(s.GetSignInfo_order(), 7, true, true);
        EXPECT_TRUE(s.IsEndSignIn(SignInType::Order));
        // With looping off the same seven entries wrap to position 1, unsigned. The completed flag
        // stays true while IsEndSignIn turns false, so the two are not interchangeable.
        s.SetIsLoop(false);
        ExpectInfo(s.GetSignInfo_order(), 1, false, true);
        EXPECT_FALSE(s.IsEndSignIn(SignInType::Order));
    }
    // The record was saved whole under its identifier.
    auto j = pb::SaveStore::Load(kStoreId);
    // ASSERT, because the lines below dereference the optional.
    ASSERT_TRUE(j.has_value());
    EXPECT_EQ((*j)["mDic_Signin_state"].size(), 7u);
    EXPECT_TRUE((*j)["IsSetedStartTime"].get<bool>());
}

// In skip mode the position follows the calendar: with D days since the start it is D mod 7 + 1,
// signed or not. D = 6 gives 7 and D = 7 gives 1.
TEST_F(Time2Test, SkipModeCountsCalendarDaysAndListsTheUnsignedOnes) {
    // Start on the 28th of a 30-day month.
    RestartDeviceClock(DateTime::Make(2026, 4, 28, 9, 0, 0));
    // The fixture has already set up its clocks for another date. As in Restart, the reset follows
    // the clock change, so that what is made afterwards starts in April.
    singletons::ResetAll();
    GameClock2::UsePace({});
    {
        SignIn s(true, 7);
        s.StartSignIn();
        s.AddSignIn(GameClock::GetGameTime());
    }
    // Six days on (D = 6, the first cycle's last day): days 2 and 4 were signed late.
    Restart(6 * kDay);
    {
        SignIn s(true, 7);
        s.Retroactive(DateTime::Make(2026, 4, 29, 12, 0, 0));
        s.Retroactive(DateTime::Make(2026, 5, 1));
        std::vector<int32_t> no;
        ExpectInfo(s.GetSignInfo_Skip(no), 7, false, false);
        // April 28 is day 1, so the 29th is day 2 and May 1 is day 4. Those three are signed, and
        // today, day 7, is not listed although it is unsigned.
        EXPECT_EQ(no, (std::vector<int32_t>{3, 5, 6}));
        EXPECT_FALSE(s.IsEndSignIn(SignInType::Skip));
    }
    // The 5th of the next month (D = 7): a new cycle begins on it.
    Restart(kDay);
    SignIn s(true, 7);
    std::vector<int32_t> no;
    ExpectInfo(s.GetSignInfo_Skip(no), 1, false, true);
    // In the new cycle the days still to come count as unsigned too.
    EXPECT_EQ(no, (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(s.IsEndSignIn(SignInType::Skip));
    s.AddSignIn(GameClock::GetGameTime());
    EXPECT_TRUE(s.GetSignInfo_Skip(no).IsHadSingin);
    // May 6 is D = 8, position 2. Position 1 is May 5, signed just above, which leaves 3 to 7.
    EXPECT_EQ(s.GetNoSignIndex(DateTime::Make(2026, 4, 28), DateTime::Make(2026, 5, 6),
                               SignIn::mSignInfoData().mDic_Signin_state),
              (std::vector<int32_t>{3, 4, 5, 6, 7}));
    // A clock set back before the start still gives a position in the cycle.
    EXPECT_EQ(s.GetNoSignIndex(DateTime::Make(2026, 4, 28), DateTime::Make(2026, 4, 26), {}).size(), 6u);
}

TEST_F(Time2Test, StartRestartRetroactiveAndTheModesWithoutBehaviour) {
    SignIn s(true, 7);
    s.StartSignIn();
    // Only the date is kept as the start; the time of day is dropped.
    EXPECT_EQ(SignIn::mSignInfoData().StartTime, DateTime::Make(2026, 1, 5));
    s.StartSignIn();
    EXPECT_TRUE(pb::log::Contains("已经设置过签到初始时间,如果需要更改,ReStartSignIn()"));

    // Only days before today can be made up. The log line would appear even if just one of these
    // two calls were refused, so the empty record below is what proves both.
    s.Retroactive(GameClock::GetGameTime());
    s.Retroactive(GameClock::GetGameTime().AddDays(2));
    EXPECT_TRUE(pb::log::Contains("补签失败:补签日期大于当前日期"));
    EXPECT_TRUE(SignIn::mSignInfoData().mDic_Signin_state.empty());
    // The last second of yesterday is early enough, and it is stored under that day's midnight.
    s.Retroactive(DateTime::Make(2026, 1, 4, 23, 59, 59));
    EXPECT_EQ(SignIn::mSignInfoData().mDic_Signin_state.count(DateTime::Make(2026, 1, 4)), 1u);

    // A restart of the calendar is kept even without a sign-in after it.
    Restart(2 * kDay);
    {
        SignIn again(true, 7);
        EXPECT_EQ(SignIn::mSignInfoData().StartTime, DateTime::Make(2026, 1, 5));
        again.ReStartSignIn();
    }
    // No time passes here. The restart only drops the memory, so the new start date has to come
    // from the store.
    Restart(0);
    SignIn later(true, 7);
    EXPECT_EQ(SignIn::mSignInfoData().StartTime, DateTime::Make(2026, 1, 7));

    // Cleared so that the message checked below comes from the month query.
    pb::log::ClearCaptured();
    EXPECT_FALSE(later.GetSignInfo_Month().has_value());
    EXPECT_TRUE(pb::log::Contains("Month is not implemented"));
    EXPECT_FALSE(later.IsEndSignIn(SignInType::Month));
    SignIn noLoop(false, 7);
    EXPECT_FALSE(noLoop.IsEndSignIn(SignInType::Skip));
    // A cycle of no days would divide by zero.
    SignIn zero(true, 0);
    EXPECT_EQ(zero.OrderDistance(), 1);
    EXPECT_EQ(zero.GetSignInfo_order().SigninIndex, 1);
}

TEST_F(Time2Test, UnreadableSignInRecordsKeepWhatCanBeRead) {
    // Planted before a SignIn is made, which then reads it. "soon" is no date, and the last entry
    // has a number where a flag belongs. One entry of the three remains, and the start date
    // survives.
    pb::SaveStore::Save(kStoreId,
                        {{"IsSetedStartTime", true},
                         {"StartTime", "2026-01-01 00:00:00"},
                         {"mDic_Signin_state", {{"2026-01-02 00:00:00", true}, {"soon", true}, {"2026-01-03", 5}}}});
    SignIn s(true, 7);
    EXPECT_EQ(SignIn::mSignInfoData().StartTime, DateTime::Make(2026, 1, 1));
    EXPECT_EQ(SignIn::mSignInfoData().mDic_Signin_state.size(), 1u);
    EXPECT_TRUE(pb::log::Contains("entry \"soon\" dropped"));
}

namespace {
// One log shared by all the buttons, in the order of their calls.
struct Calls {
    std::vector<std::string> log;
};
// Turns each hook of the button into a line of text, such as "3:no", so that a test can tell which
// button was told what.
class DayButton : public SignIn_Item {
public:
    DayButton(int index, Calls* calls) : SignIn_Item(index, std::string()), calls_(calls) {}
    void State_NoSignin() override { calls_->log.push_back(fmt::format("{}:no", Index)); }
    void State_HadSignin() override { calls_->log.push_back(fmt::format("{}:had", Index)); }
    void State_Click() override { calls_->log.push_back(fmt::format("{}:click", Index)); }
    // The rewarded day is passed in and can differ from the button's own: "1:reward3" is button 1
    // hearing of day 3.
    void TodayReward(int32_t i) override { calls_->log.push_back(fmt::format("{}:reward{}", Index, i)); }

private:
    // Not owned; the log has to outlive the buttons.
    Calls* calls_;
};
// Looks for presence only; order and repeats are not checked.
bool Has(const Calls& c, const std::string& s) { return std::find(c.log.begin(), c.log.end(), s) != c.log.end(); }
}  // namespace

TEST_F(Time2Test, ItemManagerSignsTodayFromTodaysOrALaterButton) {
    {
        // Two days signed before today: today is day 3 and unsigned.
        SignIn s(true, 7);
        s.Retroactive(GameClock::GetGameTime().AddDays(-2));
        s.Retroactive(GameClock::GetGameTime().AddDays(-1));
    }
    // The manager reports today's state as it is made, so the two signed days have to be in the
    // record before this first call.
    auto& mgr = SignInItemMgr::Instance();
    EXPECT_TRUE(pb::log::Contains("签到信息:第3天,是否签到:False"));
    EXPECT_EQ(mgr.TodaySignIndex, 3);
    EXPECT_FALSE(mgr.TodayIsHadSign.Value());

    Calls calls;
    std::vector<DayButton*> buttons;
    // buttons[i] is day i + 1. Each button shows its state as soon as it is added: no frame runs
    // before the checks below.
    for (int i = 1; i <= 7; ++i) buttons.push_back(engine().CreateObject("day")->AddComponent<DayButton>(i, &calls));
    EXPECT_EQ(*buttons[4]->IndexText, "第5天");
    EXPECT_TRUE(Has(calls, "2:had"));
    EXPECT_TRUE(Has(calls, "3:no"));
    EXPECT_TRUE(Has(calls, "7:no"));
    calls.log.clear();

    buttons[1]->ClickBtn();  // day 2: already signed
    EXPECT_TRUE(pb::log::Contains("2当前按钮已经签到"));
    EXPECT_FALSE(mgr.TodayIsHadSign.Value());
    EXPECT_TRUE(Has(calls, "2:click"));

    // The click signs today's date, not the clicked day: button 3 changes to signed, button 4
    // stays unsigned and the reward is for day 3.
    buttons[4]->ClickBtn();  // day 5 signs today
    EXPECT_TRUE(pb::log::Contains("5本日没有签到->自动签到"));
    EXPECT_TRUE(mgr.TodayIsHadSign.Value());
    EXPECT_TRUE(mgr.IsShowSignReward.Value());
    EXPECT_EQ(mgr.UpdateSignItem.Value(), 1);
    EXPECT_TRUE(Has(calls, "3:had"));
    EXPECT_TRUE(Has(calls, "4:no"));
    EXPECT_TRUE(Has(calls, "1:reward3"));
    EXPECT_EQ(SignIn::mSignInfoData().mDic_Signin_state.count(DateTime::Make(2026, 1, 5)), 1u);

    buttons[5]->ClickBtn();  // a later day with today signed: nothing more
    EXPECT_EQ(mgr.UpdateSignItem.Value(), 1);
    buttons[2]->ClickBtn();
    EXPECT_TRUE(pb::log::Contains("3当前按钮已经签到"));

    // Destroyed buttons stop listening.
    for (auto* b : buttons) engine().DestroyImmediate(b->gameObject());
    calls.log.clear();
    // A button still subscribed to ClickIndex would write to the log here.
    mgr.ClickIndex.SetValue(1);
    EXPECT_TRUE(calls.log.empty());
}
