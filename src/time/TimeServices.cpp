#include "time/TimeServices.h"

#include <cmath>

#include "core/CoreApi.h"
#include "platform/DeviceClock.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Reactive.h"
#include "time/EmbeddedTimeServer.h"
#include "time/GameClock.h"
#include "time/LocalClock.h"
#include "time/MWebRequest.h"
#include "time/TimeServer.h"

namespace {
std::unique_ptr<pb::EmbeddedTimeServer> g_server;
std::string g_url;

// Steps a run clock that has no thread by the frames' real time, one tick per whole second, and
// stops the embedded server when the game is torn down.
class TimeServicesHolder : public pb::Component {
public:
    void Update() override {
        GameClockOnTimeStamp* c = GameClock2::Stepped();
        if (!c) return;
        double now = engine().time().realtimeSinceStartup;
        if (c != clock_) {
            clock_ = c;
            start_ = now;
            ticks_ = 0;
        }
        while (now - start_ >= static_cast<double>(ticks_ + 1)) {
            c->Tick();
            ++ticks_;
        }
    }
    void OnDestroy() override { StopTimeServices(); }

private:
    GameClockOnTimeStamp* clock_ = nullptr;
    double start_ = 0;
    long ticks_ = 0;
};

// A bare server address gets the timestamp path; a full one is taken as it stands.
std::string TimestampUrlOf(const std::string& given) {
    std::string error;
    auto url = pb::http::ParseUrl(given, &error);
    if (!url) {
        pb::log::Error("--time-server {}: {}; the server clock will keep the device's time", given.substr(0, 200),
                       error);
        return given;
    }
    if (url->path == "/") {
        std::string base = given;
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base + std::string(pb::TimeServer::kTimestampPath);
    }
    return given;
}
}  // namespace

void InstallLocalClock() {
    pb::localclock::SetUtcNowSource([] { return pb::clock::NowUnixMilliseconds(); });
}

bool InstallTimeServices(const TimeServicesOptions& options) {
    bool ok = true;
    if (options.timeServerUrl.empty()) {
        g_server = std::make_unique<pb::EmbeddedTimeServer>(
            [] { return static_cast<int64_t>(std::llround(pb::clock::NowUnixMilliseconds())); });
        if (g_server->Ok()) {
            g_url = g_server->TimestampUrl();
            pb::log::Info("time server inside the game at {}", g_server->BaseUrl());
        } else {
            pb::log::Error("the embedded time server could not start ({}); the game runs on the device's time",
                           g_server->Error());
            g_server.reset();
            g_url.clear();
            ok = false;
        }
    } else {
        g_url = TimestampUrlOf(options.timeServerUrl);
    }
    GameClock::SetServerTimeUrl(g_url);
    InstallLocalClock();

    if (options.headless) {
        GameClock2::UsePace({});
        MWebRequest::mWaitInFrame = true;
    }
    if (auto* e = pb::Engine::Current()) {
        auto* go = e->CreateObject("TimeServices");
        go->dontDestroyOnLoad = true;
        go->AddComponent<TimeServicesHolder>();
    }
    return ok;
}

void RunDayRollOverAfterServerVerdict() {
    GameClock::AfterServerVerdict([] {
        GameData::Instance().InitValues();
        // From then on the day follows the clock while the game runs: a midnight crossing (or a
        // device clock moved on while the server is unreachable) rolls the day over within a
        // second. Real time, so that the watch also runs while game time stands still.
        if (auto* e = pb::Engine::Current())
            e->AddTimer(
                1.f, 1.f, [] { GameData::Instance().CheckDayChange(); }, true, nullptr, "DayWatch");
    });
}

void StartServerClockAndDayRollOver() {
    GameClock::Init();
    pb::rx::Timer(0.1f, [] { RunDayRollOverAfterServerVerdict(); });
}

std::string TimeServerTimestampUrl() { return g_url; }

void StopTimeServices() { g_server.reset(); }
