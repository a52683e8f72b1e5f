/*
 * Steps a simulated engine frame by frame and checks when scheduled callbacks run, how task ids
 * behave and how countdowns expire. Timer tests add tasks to the shared TimerSystem, advance
 * frames and then look at what the callbacks recorded. Countdown tests instead replace the run
 * clock with a local variable, so they can jump in time without running frames.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "support/GameFixture.h"
#include "time/TimerSystem.h"

using testing_support::GameFixture;

// Until stops at the first frame that reaches t; its small tolerance avoids an extra frame caused
// by float rounding. It needs game time to advance, so it would loop forever with a time scale of
// 0 and t still ahead.
class TimerTest : public GameFixture {
protected:
    TimerSystem& ts() { return TimerSystem::Instance(); }
    // Runs frames until game time reaches t seconds.
    void Until(float t) {
        while (engine().time().time < t - 1e-5f) Frames(1);
    }
};

TEST_F(TimerTest, OneShotRunsOnceInTheFirstFrameAtItsTime) {
    Until(2.0f);
    std::vector<float> at;
    // Added at about 2.0 s, so it is due at 2.5 s and may run up to one frame (1/60 s) late.
    // Running on to 4.0 s would reveal a repeat.
    ts().AddTimeTask([&] { at.push_back(engine().time().time); }, 0.5f, 1, false, PETimeMeasure::Second);
    Until(4.0f);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_GE(at[0], 2.5f - 1e-4f);
    EXPECT_LT(at[0], 2.5f + 1.f / 60 + 1e-4f);
}

TEST_F(TimerTest, CountedRepeatsThenReleasesItsId) {
    int n = 0;
    int id = ts().AddTimeTask([&] { ++n; }, 1, 3);
    Until(2.5f);
    EXPECT_EQ(n, 2);
    Until(5.f);
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(std::find(ts().ids().begin(), ts().ids().end(), id) == ts().ids().end());
}

TEST_F(TimerTest, ForeverUntilDeleted) {
    int n = 0;
    // A count of 0 repeats without end. About ten runs fit into 1.05 s; the check asks for nine
    // because each run waits for a frame.
    int id = ts().AddTimeTask([&] { ++n; }, 0.1f, 0);
    Until(1.05f);
    EXPECT_GE(n, 9);
    EXPECT_TRUE(ts().DeleteTimeTask(id));
    int seen = n;
    Until(2.f);
    EXPECT_EQ(n, seen);
    EXPECT_FALSE(ts().DeleteTimeTask(id));
}

TEST_F(TimerTest, TaskAddedInACallbackWaitsForTheNextFrame) {
    int outerFrame = -1, innerFrame = -1;
    ts().AddTimeTask(
        [&] {
            outerFrame = engine().time().frameCount;
            // Even with a delay of 0 the inner task must not run in the frame that adds it, or a
            // task that adds itself again could keep that frame from ending.
            ts().AddTimeTask([&] { innerFrame = engine().time().frameCount; }, 0);
        },
        0);
    Frames(3);
    EXPECT_EQ(innerFrame, outerFrame + 1);
}

TEST_F(TimerTest, ThrowingCallbackIsLoggedAndLaterTasksRunInOrder) {
    std::string order;
    ts().AddTimeTask([] { throw std::runtime_error("bad"); }, 0);
    ts().AddTimeTask([&] { order += "a"; }, 0);
    ts().AddTimeTask([&] { order += "b"; }, 0);
    Frames(2);
    EXPECT_EQ(order, "ab");
    EXPECT_TRUE(pb::log::Contains("调用定时任务回调出错...:bad"));
}

TEST_F(TimerTest, ReplaceAndDeleteUnknownIdsAreRefused) {
    pb::log::ClearCaptured();
    EXPECT_FALSE(ts().ReplaceTimeTask(
        999, [] {}, 1));
    EXPECT_TRUE(pb::log::Contains("替换计时任务999失败，找不到这个ID的计时任务"));
    EXPECT_FALSE(ts().DeleteFrameTask(998));
    EXPECT_TRUE(pb::log::Contains("删除计帧任务998失败，找不到这个ID的计帧任务"));
    int n = 0;
    // The replacement keeps the id but swaps callback and delay. A result of 10, not 11, shows
    // that the old callback did not run.
    int id = ts().AddTimeTask([&] { n += 1; }, 5);
    EXPECT_TRUE(ts().ReplaceTimeTask(
        id, [&] { n += 10; }, 0.1f));
    Until(1.f);
    EXPECT_EQ(n, 10);
}

TEST_F(TimerTest, FrameTasksAndIdentifierWrap) {
    int frame = -1;
    int start = engine().time().frameCount;
    ts().AddFrameTask([&] { frame = engine().time().frameCount; }, 3);
    Frames(5);
    EXPECT_EQ(frame, start + 3);
    // The next id is 2147483646, one below the largest int, and then numbering restarts at 0, so
    // ids stay non-negative.
    ts().SetLastId(2147483645);
    EXPECT_EQ(ts().AddTimeTask([] {}, 10), 2147483646);
    EXPECT_EQ(ts().AddTimeTask([] {}, 10), 0);
    EXPECT_EQ(ts().AddTimeTask([] {}, 10), 1);
}

TEST_F(TimerTest, RealtimeTasksIgnoreTimeScale) {
    bool game = false, real = false;
    ts().AddTimeTask([&] { game = true; }, 0.5f, 1, false);
    ts().AddTimeTask([&] { real = true; }, 0.5f, 1, true);
    engine().time().timeScale = 0;
    // Counts frames instead of calling Until, because game time stands still here.
    Frames(60);
    EXPECT_FALSE(game);
    EXPECT_TRUE(real);
}

#include "core/CoreImports.h"
#include "time/CountDown.h"

TEST_F(TimerTest, CountdownOverrunIsReportedOnceThenGone) {
    pb::DateTime now = pb::DateTime::Make(2026, 1, 5, 10, 0, 0);
    // Captures now by reference, so each assignment below moves the countdown clock.
    CoreImports::Get().runClock = [&] { return now; };
    auto& cd = CountDownMgr::Instance().mCountDown;
    cd.Active(CountDownType::AttackFull, 60);
    cd.Active(CountDownType::AttackFull, 999);  // a running one is not changed
    now = now.AddSeconds(30);
    EXPECT_EQ(cd.RemainTime(CountDownType::AttackFull, 60).RemainTime, "00:30");
    EXPECT_FLOAT_EQ(cd.mRemainInfo.RemainSlider, 0.5f);
    now = now.AddSeconds(40);
    // 70 s have passed on a 60 s countdown, giving -10. That read also removes it, so the next one
    // gives 0.
    EXPECT_EQ(cd.RemainTimeSeconds(CountDownType::AttackFull, 60), -10);
    EXPECT_EQ(cd.RemainTimeSeconds(CountDownType::AttackFull, 60), 0);
    cd.AddTime(CountDownType::AutoMerge, 5);
    cd.AddTime(CountDownType::AutoMerge, 5);
    // The two additions make 10 s; the 1 passed here does not affect the result.
    EXPECT_EQ(cd.RemainTimeSeconds(CountDownType::AutoMerge, 1), 10);
}

TEST_F(TimerTest, CountdownsAreStoredEverySecondAndReadBack) {
    pb::DateTime now = pb::DateTime::Make(2026, 1, 5, 10, 0, 0);
    CoreImports::Get().runClock = [&] { return now; };
    CountDownMgr::Instance().mCountDown.Active(CountDownType::AutoMerge, 100);
    // Long enough for one of the once-a-second saves; the run clock does not move meanwhile.
    Seconds(1.1f);
    // Discards the manager in memory, so the 60 s below (100 - 40) must come from the stored
    // countdown.
    CountDownMgr::ResetForTests();
    now = now.AddSeconds(40);
    EXPECT_EQ(CountDownMgr::Instance().mCountDown.RemainTimeSeconds(CountDownType::AutoMerge, 1), 60);
}
