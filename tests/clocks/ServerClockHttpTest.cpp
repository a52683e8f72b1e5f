// The server clock over real HTTP: the embedded server, servers that answer badly, the day
// roll-over that waits for the verdict, headless runs, and that no reader sees a zero date.
#include <chrono>
#include <cmath>
#include <optional>

#include "BadServer.h"
#include "Time2Fixture.h"
#include "core/CoreImports.h"
#include "core/GameData.h"
#include "core/StaticData.h"
#include "platform/Log.h"
#include "platform/Reactive.h"
#include "time/MWebRequest.h"
#include "time/TimeExtension.h"

using pb::DateTime;

namespace {
// Every clock reader of the game, checked for a real date.
struct ZeroDateWatch {
    int reads = 0;
    int bad = 0;
    void Check() {
        const DateTime seen[] = {GameClock::GetGameTime(), GameClock::GetGameTime1(),
                                 CoreImports::Get().serverClock().value_or(DateTime{}), CoreImports::Get().runClock()};
        for (const auto& t : seen) {
            ++reads;
            if (t.IsZero() || t.Year() < 2000) ++bad;
        }
    }
};
}  // namespace

class ServerClockHttp : public Time2Test {
protected:
    void SetUp() override {
        Time2Test::SetUp();
        StaticData::Instance().SetDataFolder(dataDir());
        StaticData::Instance().OnInitData();
        GameData::Instance().PlayerInfo().ResurgenceTime = "";
        // Counts the day roll-overs and the day each one saw.
        rollOvers_ = 0;
    }
    // The level flow's start with a roll-over counter in place of the ledger's.
    void StartWithCountingRollOver() {
        GameClock::Init();
        pb::rx::Timer(0.1f, [this] {
            GameClock::AfterServerVerdict([this] {
                ++rollOvers_;
                rollOverDay_ = CoreImports::Get().serverClock();
                GameData::Instance().InitValues();
            });
        });
    }
    int rollOvers_ = 0;
    std::optional<DateTime> rollOverDay_;
};

TEST_F(ServerClockHttp, EmbeddedServerAnswersOverHttpAndTheRollOverRunsOnceAfterIt) {
    ASSERT_TRUE(InstallTimeServices(std::string()));
    ASSERT_NE(TimeServerTimestampUrl().find("http://127.0.0.1:"), std::string::npos);
    ZeroDateWatch watch;
    watch.Check();
    StartWithCountingRollOver();
    ASSERT_TRUE(RunRealtimeUntil(
        [&] {
            watch.Check();
            return rollOvers_ > 0;
        },
        5));
    EXPECT_TRUE(GameClock::ServerTimeSuccess().Value());
    EXPECT_FALSE(GameClock::ServerTimeFaild().Value());
    EXPECT_TRUE(pb::log::Contains("当前时间戳: "));
    // The embedded server serves the device clock: the server clock starts within a frame or two of it.
    EXPECT_LT(std::abs((GameClock::GetGameTime1() - pb::clock::Now()).TotalMilliseconds()), 100.0);
    EXPECT_EQ(GameData::Instance().PlayerInfo().ResurgenceTime, "2026_1_5");
    RunRealtimeUntil([] { return false; }, 0.2);
    EXPECT_EQ(rollOvers_, 1);
    EXPECT_GT(watch.reads, 20);
    EXPECT_EQ(watch.bad, 0);
}

TEST_F(ServerClockHttp, BadServersLeaveTheDeviceTimeAndTheRollOverWaitsAtMostItsTimeOut) {
    using time2test::HttpReply;
    struct Case {
        const char* name;
        std::string reply;  // empty: the server never answers
        bool success;
    };
    const Case cases[] = {
        {"quoted", HttpReply(200, "\"1767607200000\""), true},
        {"empty", HttpReply(200, ""), false},
        {"garbage", HttpReply(200, "not a number"), false},
        {"negative", HttpReply(200, "-5"), false},
        {"absurdly large", HttpReply(200, "1" + std::string(400, '0')), false},
        {"a megabyte", HttpReply(200, std::string(1 << 20, '7')), false},
        {"error status", HttpReply(500, "1767607200000"), false},
        {"slow", "", false},
        {"refused", "-", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        singletons::ResetAll();
        GameClock2::UsePace({});
        InstallLocalClock();
        WireCoreClocks();
        StaticData::Instance().SetDataFolder(dataDir());
        StaticData::Instance().OnInitData();
        rollOvers_ = 0;
        std::optional<time2test::BadServer> server;
        std::string url;
        if (c.reply == "-") {
            url = "http://127.0.0.1:" + std::to_string(time2test::RefusedPort()) + "/api/apps/game/timestamp.action";
        } else {
            server.emplace(c.reply);
            url = server->url();
        }
        GameClock::SetServerTimeUrl(url);
        ZeroDateWatch watch;
        const double t0 = engine().time().realtimeSinceStartup;
        StartWithCountingRollOver();
        ASSERT_TRUE(RunRealtimeUntil(
            [&] {
                watch.Check();
                return rollOvers_ > 0;
            },
            6));
        // The verdict (answer, failure or time-out) came within the request's time-out.
        EXPECT_LE(engine().time().realtimeSinceStartup - t0, 3.2);
        EXPECT_TRUE(GameClock::HasServerVerdict());
        EXPECT_EQ(GameClock::ServerTimeSuccess().Value(), c.success);
        ASSERT_TRUE(rollOverDay_.has_value());
        if (c.success) {
            // 1767607200000 is 2026-01-05 10:00 UTC.
            EXPECT_EQ(GameClock::mServerTime, TimeExtension::TimestampToDateTimeOnMillisecons(1767607200000.0));
        } else {
            EXPECT_EQ(GameClock::GetGameTime1(), pb::clock::Now());
            EXPECT_EQ(rollOverDay_->Date(), DateTime::Make(2026, 1, 5));
        }
        EXPECT_EQ(watch.bad, 0);
        // The game goes on, and the roll-over never runs twice.
        RunRealtimeUntil([] { return false; }, 0.1);
        EXPECT_EQ(rollOvers_, 1);
        pb::http::Shutdown();
    }
}

TEST_F(ServerClockHttp, WithoutAVerdictTheRollOverRunsAfterThreeSeconds) {
    // The request never went out (the level flow's clock is not made): the time-out decides.
    pb::rx::Timer(0.1f, [this] { GameClock::AfterServerVerdict([this] { ++rollOvers_; }); });
    Seconds(3.0f);
    EXPECT_EQ(rollOvers_, 0);
    Seconds(0.2f);
    EXPECT_EQ(rollOvers_, 1);
    EXPECT_TRUE(pb::log::Contains("no verdict from the time server within 3 s"));
    // A verdict already in runs the work at once.
    GameClock::OnServerTimeAnswer("", false);
    GameClock::AfterServerVerdict([this] { ++rollOvers_; });
    EXPECT_EQ(rollOvers_, 2);
}

TEST_F(ServerClockHttp, TheTimeServerOptionTakesABareAddressOrAFullOne) {
    time2test::BadServer server(time2test::HttpReply(200, "1767607200000"));
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(InstallTimeServices(base + "/"));
    EXPECT_EQ(TimeServerTimestampUrl(), base + "/api/apps/game/timestamp.action");
    GameClock::Init();
    ASSERT_TRUE(RunRealtimeUntil([] { return GameClock::HasServerVerdict(); }, 5));
    EXPECT_TRUE(GameClock::ServerTimeSuccess().Value());
    EXPECT_EQ(server.requests(), 1);
    // One request per start.
    GameClock::Init();
    RunRealtimeUntil([] { return false; }, 0.1);
    EXPECT_EQ(server.requests(), 1);
    ASSERT_TRUE(InstallTimeServices("http://127.0.0.1:1/custom/path"));
    EXPECT_EQ(TimeServerTimestampUrl(), "http://127.0.0.1:1/custom/path");
}

TEST_F(ServerClockHttp, HeadlessRunsRepeatExactly) {
    // The same script twice from the same device clock: the same clocks at the same frames.
    auto run = [&] {
        engine_.reset();
        singletons::ResetAll();
        engine_ = std::make_unique<pb::Engine>();
        RestartDeviceClock(StartTime());
        TimeServicesOptions o;
        o.headless = true;
        EXPECT_TRUE(InstallTimeServices(o));
        GameClock2::AutoRun();
        Frames(30);
        GameClock::Init();
        // The answer is handed over at the next frame, whatever the network's speed.
        EXPECT_FALSE(GameClock::HasServerVerdict());
        Frames(1);
        EXPECT_TRUE(GameClock::ServerTimeSuccess().Value());
        Frames(169);
        auto r = std::make_pair(GameClock::GetGameTime(), GameClock::GetGameTime1());
        pb::http::Shutdown();
        StopTimeServices();
        return r;
    };
    auto a = run();
    auto b = run();
    EXPECT_EQ(a, b);
    // The run clock ticked with the frames: 200 frames of 1/60 s hold three whole seconds.
    EXPECT_EQ(a.first, StartTime().AddSeconds(3));
    EXPECT_EQ(a.second.Date(), StartTime().Date());
}
