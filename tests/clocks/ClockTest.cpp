// The run clock (start, ticks, its thread) and the server clock's answer handler and running time.
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Time2Fixture.h"
#include "core/CoreImports.h"
#include "platform/Log.h"
#include "time/TimeExtension.h"

using pb::DateTime;

namespace {
double StampOf(const DateTime& local) { return TimeExtension::DateTimeToTimeStampOnMillisecons(local); }
// The server's stamp (ms since 1970 UTC) of a local date-time, as the answer handler reads it.
std::string AnswerFor(const DateTime& local) { return fmt::format("{:.0f}", StampOf(local)); }
}  // namespace

TEST_F(Time2Test, RunClockStartsAtTheDeviceTimeAndMovesOnlyByItsTicks) {
    RestartDeviceClock(DateTime::Make(2026, 1, 5, 10, 0, 0, 250));
    // The first read makes the clock: the device's time, to the millisecond.
    EXPECT_EQ(GameClock::GetGameTime(), DateTime::Make(2026, 1, 5, 10, 0, 0, 250));
    auto& c = RunClock();
    EXPECT_TRUE(c.ServerDataSuccess().Value());
    EXPECT_FALSE(c.ServerDataFaild().Value());
    EXPECT_TRUE(c.IsUseSystemTime());
    std::vector<double> published;
    auto sub = c.Unrix_NowTimeStamp().Subscribe([&](const double& v) { published.push_back(v); });
    // Moving the device clock does not move the run clock.
    pb::clock::Advance(3600);
    Frames(30);
    EXPECT_EQ(GameClock::GetGameTime(), DateTime::Make(2026, 1, 5, 10, 0, 0, 250));
    TickSeconds(3);
    EXPECT_EQ(GameClock::GetGameTime(), DateTime::Make(2026, 1, 5, 10, 0, 3, 250));
    EXPECT_EQ(c.NowTimeStamp(), StampOf(DateTime::Make(2026, 1, 5, 10, 0, 3, 250)));
    ASSERT_EQ(published.size(), 4u);  // the current value at once, then every tick
    EXPECT_EQ(published.back() - published.front(), 3000.0);
    sub.Dispose();
    EXPECT_EQ(CoreImports::Get().runClock(), GameClock::GetGameTime());
}

// A pace the test releases tick by tick, so the real thread runs without sleeping.
class GatePace : public IRunClockPace {
public:
    bool WaitTick() override {
        std::unique_lock lk(mu_);
        cv_.wait(lk, [&] { return stop_ || permits_ > 0; });
        if (stop_) return false;
        --permits_;
        ++taken_;
        cv_.notify_all();
        return true;
    }
    void Stop() override {
        std::lock_guard lk(mu_);
        stop_ = true;
        cv_.notify_all();
    }
    void Release(int n) {
        std::lock_guard lk(mu_);
        permits_ += n;
        cv_.notify_all();
    }
    // Waits until n ticks have been let through and the permits are used up.
    void WaitTaken(int n) {
        std::unique_lock lk(mu_);
        cv_.wait(lk, [&] { return taken_ >= n && permits_ == 0; });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    int permits_ = 0, taken_ = 0;
    bool stop_ = false;
};

// Run under ThreadSanitizer too: readers on several threads while the clock thread ticks.
TEST_F(Time2Test, RunClockThreadTicksWhileOtherThreadsRead) {
    GatePace* gate = nullptr;
    GameClock2::UsePace([&gate] {
        auto p = std::make_unique<GatePace>();
        gate = p.get();
        return p;
    });
    const DateTime start = GameClock::GetGameTime();
    auto& clock = GameClock2::GameClock();
    ASSERT_TRUE(clock.HasClockThread());
    ASSERT_NE(gate, nullptr);
    std::atomic<int> onThread{0};
    const auto mainId = std::this_thread::get_id();
    auto sub = clock.Unrix_NowTimeStamp().Subscribe([&](const double&) {
        if (std::this_thread::get_id() != mainId) ++onThread;
    });

    std::atomic<bool> stop{false};
    std::atomic<bool> bad{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back([&] {
            DateTime last = start;
            while (!stop) {
                DateTime t = GameClock::GetGameTime();
                // Whole seconds after the start, never backwards.
                if (t < last || (t - start).ticks % pb::TimeSpan::kTicksPerSecond != 0) bad = true;
                last = t;
            }
        });
    gate->Release(200);
    gate->WaitTaken(200);
    stop = true;
    for (auto& r : readers) r.join();
    EXPECT_FALSE(bad);
    EXPECT_EQ(GameClock::GetGameTime(), start.AddSeconds(200));
    EXPECT_EQ(onThread.load(), 200);
    sub.Dispose();
}

TEST_F(Time2Test, SleepingPaceTicksAboutOncePerPeriodAndStopsAtOnce) {
    // A short period stands in for the second; the code path is the real one.
    GameClock2::UsePace([] { return std::make_unique<SleepPace>(std::chrono::milliseconds(2)); });
    const double start = GameClock2::GameClock().NowTimeStamp();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (GameClock2::GameClock().NowTimeStamp() - start < 5000 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(GameClock2::GameClock().NowTimeStamp() - start, 5000);
    EXPECT_EQ(std::fmod(GameClock2::GameClock().NowTimeStamp() - start, 1000.0), 0.0);
    // Dropping a clock with the one-second pace must not wait out the second.
    GameClock2::ResetForTests();
    (void)GameClock2::GameClock();
    auto t0 = std::chrono::steady_clock::now();
    GameClock2::ResetForTests();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

TEST_F(Time2Test, ServerAnswerHandlerReadsStampsAndRefusesUnusableOnes) {
    const DateTime serverTime = TimeExtension::TimestampToDateTimeOnMillisecons(1'700'000'000'000.0);
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        bool success;
    };
    const Case cases[] = {
        {"plain", "1700000000000", true, true},
        {"quoted", "\"1700000000000\"", true, true},
        {"empty", "", true, false},
        {"garbage", "<html>busy</html>", true, false},
        {"negative", "-1700000000000", true, false},
        {"zero", "0", true, false},
        {"huge", "1e300", true, false},
        {"too large for a date", "999999999999999999", true, false},
        {"not finite", "nan", true, false},
        {"failed", "HTTP status 500", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        singletons::ResetAll();
        pb::log::ClearCaptured();
        EXPECT_EQ(GameClock::GetGameTime1(), pb::clock::Now());  // no answer yet: the device's time
        GameClock::OnServerTimeAnswer(c.text, c.ok);
        EXPECT_TRUE(GameClock::HasServerVerdict());
        EXPECT_EQ(GameClock::ServerTimeSuccess().Value(), c.success);
        EXPECT_EQ(GameClock::ServerTimeFaild().Value(), !c.success);
        if (c.ok) {
            EXPECT_TRUE(pb::log::Contains("当前时间戳: "));
        }
        if (c.success) {
            EXPECT_EQ(GameClock::mServerTime, serverTime);
            EXPECT_EQ(GameClock::GetGameTime1(), serverTime);
            EXPECT_EQ(GameClock::year, serverTime.Year());
        } else {
            EXPECT_EQ(GameClock::year, 0);  // the running time never started
            EXPECT_EQ(GameClock::GetGameTime1(), pb::clock::Now());
            Frames(3);
            EXPECT_EQ(GameClock::GetGameTime1(), pb::clock::Now());  // and it keeps running
        }
        // One verdict per start: a later answer changes nothing.
        GameClock::OnServerTimeAnswer("1800000000000", true);
        EXPECT_EQ(GameClock::ServerTimeSuccess().Value(), c.success);
    }
}

TEST_F(Time2Test, ServerClockStepsTwentyMsAndRollsOverTheCalendar) {
    struct Case {
        DateTime from;
        int steps;
        DateTime to;
    };
    const Case cases[] = {
        {DateTime::Make(2023, 2, 28, 23, 59, 59, 990), 2, DateTime::Make(2023, 3, 1, 0, 0, 0, 30)},
        {DateTime::Make(2024, 2, 28, 23, 59, 59, 990), 2, DateTime::Make(2024, 2, 29, 0, 0, 0, 30)},
        {DateTime::Make(2025, 12, 31, 23, 59, 59, 999), 1, DateTime::Make(2026, 1, 1, 0, 0, 0, 19)},
        {DateTime::Make(2026, 4, 30, 12, 0, 0), 60, DateTime::Make(2026, 4, 30, 12, 0, 1, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from.ToIsoString());
        GameClock::ResetForTests();
        GameClock::year = c.from.Year();
        GameClock::month = c.from.Month();
        GameClock::day = c.from.Day();
        GameClock::hour = c.from.Hour();
        GameClock::minute = c.from.Minute();
        GameClock::second = c.from.Second();
        GameClock::millisecond = c.from.Millisecond();
        for (int i = 0; i < c.steps; ++i) GameClock::AdvanceRunningTime(GameClock::StepMilliseconds(1.f));
        EXPECT_EQ(DateTime::Make(GameClock::year, GameClock::month, GameClock::day, GameClock::hour, GameClock::minute,
                                 GameClock::second, GameClock::millisecond),
                  c.to);
    }
    EXPECT_EQ(GameClock::StepMilliseconds(2.f), 10);
    EXPECT_EQ(GameClock::StepMilliseconds(0.5f), 40);  // no division by a whole scale of 0
    EXPECT_EQ(GameClock::StepMilliseconds(0.f), 0);
}

TEST_F(Time2Test, ServerClockRunsWithPhysicsStepsAndStopsInTheBackground) {
    // The ten-to-midnight case through the physics steps of the "GameClock" object.
    const DateTime start = DateTime::Make(2023, 2, 28, 23, 59, 59, 990);
    // The object GameClock::Init makes, without its request: the answer is handed in below.
    engine().CreateObject("GameClock")->AddComponent<GameClock>();
    GameClock::OnServerTimeAnswer(AnswerFor(start), true);
    ASSERT_EQ(GameClock::GetGameTime1(), start);
    engine().Frame(0.02f);  // the object's first frame starts it; its steps count from here
    const DateTime t0 = GameClock::GetGameTime1();
    engine().Frame(0.02f);
    engine().Frame(0.02f);
    EXPECT_EQ(GameClock::GetGameTime1(), t0.AddMilliseconds(40));
    for (int i = 0; i < 60; ++i) engine().Frame(0.02f);
    EXPECT_EQ(GameClock::GetGameTime1(), t0.AddMilliseconds(40 + 1200));
    // A minute in the background adds nothing.
    engine().SetApplicationPaused(true);
    for (int i = 0; i < 3000; ++i) engine().Frame(0.02f);
    engine().SetApplicationPaused(false);
    EXPECT_EQ(GameClock::GetGameTime1(), t0.AddMilliseconds(1240));
    EXPECT_EQ(CoreImports::Get().serverClock(), GameClock::GetGameTime1());
}
