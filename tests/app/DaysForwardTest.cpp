// Days move forward only: the day key under clocks going back, across starts of the whole game
// with the time server reachable or not, and the day changing while the game is open.
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameRun.h"
#include "core/Const.h"
#include "core/EventSystem.h"
#include "core/GameData.h"
#include "core/StaticData.h"
#include "daily/LottryPanel.h"
#include "platform/DeviceClock.h"
#include "platform/Log.h"
#include "platform/UiWidgets.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"
#include "time/GameClock.h"
#include "time/TimeServer.h"
#include "ui/UIManager.h"

using pb::DateTime;
using testing_support::ResetGameWorld;
using testing_support::TempDir;

namespace {
constexpr const char* kEarlierDay = "is earlier than the day of the last roll-over";

// A March 2026 day at an hour.
DateTime D(int day, int hour, int minute = 0, int second = 0) {
    return DateTime::Make(2026, 3, day, hour, minute, second);
}

// A time server whose answer the test sets; unreachable() is an address nobody listens on.
class TestTimeServer {
public:
    TestTimeServer() {
        pb::TimeServerOptions o;
        o.nowMs = [this] { return ms_.load(); };
        o.accessLog = [](const pb::TimeServerAccess&) {};
        server_ = std::make_unique<pb::TimeServer>(o);
        EXPECT_TRUE(server_->Start());
        pb::TimeServerOptions closed;
        pb::TimeServer gone(closed);
        EXPECT_TRUE(gone.Start());
        unreachable_ = gone.Url();
    }
    // Answers with this local date-time from now on.
    std::string At(const DateTime& local) {
        ms_ = static_cast<int64_t>(pb::clock::UnixFromLocal(local)) * 1000;
        return server_->Url();
    }
    const std::string& unreachable() const { return unreachable_; }

private:
    std::atomic<int64_t> ms_{0};
    std::unique_ptr<pb::TimeServer> server_;
    std::string unreachable_;
};

PlayerInfo& P() { return GameData::Instance().PlayerInfo(); }

class DaysForward : public ::testing::Test {
protected:
    void SetUp() override { ResetGameWorld(); }
    void TearDown() override {
        run.reset();
        ResetGameWorld();
        dir.reset();
    }
    void NewPlayer() {
        run.reset();
        ResetGameWorld();
        dir = std::make_unique<TempDir>();
    }

    // One start of the game at a device date, asking the given time server.
    void Start(const DateTime& device, const std::string& timeServer) {
        run.reset();
        ResetGameWorld();
        GameOptions o = testing_support::HeadlessOptions(dir->path(), device);
        o.timeServer = timeServer;
        run = std::make_unique<GameRun>(o);
        ASSERT_TRUE(run->Start());
    }
    void Seconds(double s) { run->engine().RunFrames(static_cast<int>(std::lround(s * 60))); }
    // The spins the wheel shows ("今日剩余次数:{0}/10").
    static std::string WheelText() {
        auto* wheel = dynamic_cast<LottryPanel*>(UIManager::Instance().Find("LottryPanel"));
        return wheel && wheel->trunTimes ? wheel->trunTimes->text : "no wheel";
    }

    std::unique_ptr<TempDir> dir;  // a new player for each row
    TestTimeServer server;
    std::unique_ptr<GameRun> run;
};
}  // namespace

// Each start: the loading, the verdict and the roll-over, then the player opens the wheel, spins
// once and signs in, so that the next start shows whether the day's rewards were renewed.
TEST_F(DaysForward, TheDayKeyUnderClocksGoingBack) {
    struct Boot {
        DateTime device;
        std::optional<DateTime> server;  // nothing: the time server is unreachable
        bool rolled;                     // the roll-over renewed the day
        int spins;                       // what the wheel holds when opened (one spin is taken per start)
        bool warned = false;             // "a day earlier than the record's" was logged
    };
    struct Row {
        const char* name;
        std::vector<Boot> boots;
    };
    const std::vector<Row> rows = {
        {"the same day twice", {{D(1, 9), {}, true, 10}, {D(1, 10), {}, false, 9}}},
        {"the next day", {{D(1, 9), {}, true, 10}, {D(2, 9), {}, true, 10}}},
        {"device date back and forth, no server",
         {{D(3, 9), {}, true, 10},
          {D(1, 9), {}, false, 9, true},
          {D(2, 9), {}, false, 8, true},
          {D(3, 9), {}, false, 7},
          {D(4, 9), {}, true, 10}}},
        // The evening's refill clears the morning's flag; going back to the morning refills nothing.
        {"evening, then the same morning", {{D(1, 18), {}, true, 10}, {D(1, 10), {}, false, 9}}},
        {"server reachable, device set ahead", {{D(1, 9), D(1, 9), true, 10}, {D(5, 9), D(1, 9, 30), false, 9}}},
        {"server reachable, device set back", {{D(2, 9), D(2, 9), true, 10}, {D(1, 9), D(3, 9), true, 10}}},
        // The record has seen the 5th (the device's, with no server); a server's 3rd does not take it back.
        {"server day behind the record's day",
         {{D(5, 9), {}, true, 10}, {D(3, 9), D(3, 9), false, 9, true}, {D(6, 9), D(6, 9), true, 10}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NewPlayer();
        for (size_t i = 0; i < row.boots.size(); ++i) {
            const Boot& b = row.boots[i];
            SCOPED_TRACE("start " + std::to_string(i + 1));
            ASSERT_NO_FATAL_FAILURE(Start(b.device, b.server ? server.At(*b.server) : server.unreachable()));
            pb::log::ClearCaptured();
            Seconds(110.0 / 60 + 4);
            const DateTime day = (b.server ? *b.server : b.device).Date();
            EXPECT_EQ(P().isDaySign, b.rolled);
            EXPECT_EQ(P().canSign, b.rolled);
            EXPECT_EQ(pb::log::Contains(kEarlierDay, pb::log::Level::Warn), b.warned);
            if (b.rolled) {
                EXPECT_EQ(P().ResurgenceTime, GameData::DayKey(day));
            }
            UIManager::Instance().Show("LottryPanel");
            EXPECT_EQ(P().turnNum, b.spins);
            EXPECT_EQ(WheelText(), "今日剩余次数:" + std::to_string(b.spins) + "/10");
            // Today's rewards taken.
            GameData::Instance().UseTurnNum();
            GameData::Instance().IsDaySign(false);
            GameData::Instance().IsSetCanSign(false);
        }
    }
}

// The game open across midnight: the roll-over runs within a second of the day change, once, and
// the open wheel and the game screen show the new day. By the server's clock when it answers,
// by the device's when it is unreachable.
TEST_F(DaysForward, MidnightWhileOpenRollsTheDayOverWithinASecondOnce) {
    struct Case {
        const char* name;
        DateTime device;
        std::optional<DateTime> server;
    };
    const Case cases[] = {
        {"no server", D(1, 23, 59, 54), {}},
        {"the server's midnight, not the device's", D(1, 12), D(1, 23, 59, 54)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewPlayer();
        ASSERT_NO_FATAL_FAILURE(Start(c.device, c.server ? server.At(*c.server) : server.unreachable()));
        Seconds(4);  // loading, verdict and the day's roll-over, a little before midnight
        ASSERT_EQ(P().ResurgenceTime, "2026_3_1");
        UIManager::Instance().Show("LottryPanel");
        GameData::Instance().UseTurnNum();
        GameData::Instance().IsDaySign(false);
        EventSystem::Broadcast(Const::UpdateGamePanelUI);
        ASSERT_EQ(WheelText(), "今日剩余次数:9/10");
        pb::log::ClearCaptured();

        // Frame by frame over midnight of the clock that counts (GetGameTime1: the server's, or
        // the device's): when the day changed, and when the record followed.
        const DateTime midnight = D(2, 0);
        double dayChanged = -1, rolledAt = -1;
        for (int f = 0; f < 5 * 60 && rolledAt < 0; ++f) {
            Seconds(1.0 / 60);
            const double now = run->engine().time().realtimeSinceStartup;
            if (dayChanged < 0 && GameClock::GetGameTime1() >= midnight) dayChanged = now;
            if (P().ResurgenceTime != "2026_3_1") rolledAt = now;
        }
        ASSERT_GE(dayChanged, 0) << "the clock never reached midnight";
        ASSERT_GE(rolledAt, dayChanged) << "rolled over before midnight or not at all";
        EXPECT_LE(rolledAt - dayChanged, 1.0);
        EXPECT_EQ(P().ResurgenceTime, "2026_3_2");
        EXPECT_EQ(P().turnNum, 10);
        EXPECT_TRUE(P().isDaySign);
        EXPECT_EQ(WheelText(), "今日剩余次数:10/10");
        // Once: a spin taken after midnight stays taken.
        GameData::Instance().UseTurnNum();
        Seconds(3);
        EXPECT_EQ(P().turnNum, 9);
        int rolls = 0;
        for (const auto& l : pb::log::Captured()) rolls += l.text.find("a new day 2026_3_2 began") != std::string::npos;
        EXPECT_EQ(rolls, 1);
    }
}
