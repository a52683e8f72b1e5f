/*
 * Keeps the server clock: a date-time split into static fields, filled from one time-server answer
 * and then moved on by the physics steps. Init makes the component and sends the request; the
 * answer comes back to OnServerTimeAnswer, which checks the stamp, fills the fields and raises the
 * success flag, or raises the failure flag instead. GetGameTime1 and FixedUpdate both look at the
 * success flag first, so the fields are not used before it is up. AfterServerVerdict lets other
 * code wait for either flag with a time limit.
 */
#include "time/GameClock.h"

#include <algorithm>
#include <cmath>

#include "core/CoreApi.h"
#include "platform/DeviceClock.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "time/MWebRequest.h"
#include "time/TimeExtension.h"
#include "util/UtilApi.h"

// ---- server clock ----

namespace {
struct ServerState {
    pb::ReactiveProperty<bool> success{false};
    pb::ReactiveProperty<bool> faild{false};
    bool inited = false;
    std::string url;
};

ServerState& S() {
    // The first call registers the reset; later calls skip it, since a function-local static is
    // initialised once.
    static bool registered = (singletons::RegisterReset(&GameClock::ResetForTests), true);
    (void)registered;
    return LazyInstance<ServerState>::Instance();
}

// Fits network text on one log line: control bytes become '?', and an 80-byte answer is shown as
// its first 64 bytes and "...".
std::string Shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text.substr(0, 64)) out.push_back(c >= 0x20 && c != 0x7f ? static_cast<char>(c) : '?');
    if (text.size() > 64) out += "...";
    return out;
}
}  // namespace

pb::ReactiveProperty<bool>& GameClock::ServerTimeSuccess() { return S().success; }
pb::ReactiveProperty<bool>& GameClock::ServerTimeFaild() { return S().faild; }

pb::DateTime GameClock::GetGameTime() { return GameClock2::GameClock().NowTime(); }

pb::DateTime GameClock::GetGameTime1() {
    if (IsUseLocalTime || !ServerTimeSuccess().Value()) return pb::clock::Now();
    pb::DateTime t = pb::DateTime::Make(year, month, day, hour, minute, second, millisecond);
    return t.IsZero() ? pb::clock::Now() : t;
}

void GameClock::SetServerTimeUrl(std::string url) { S().url = std::move(url); }
std::string GameClock::ServerTimeUrl() { return S().url; }

void GameClock::Init() {
    auto& s = S();
    // A second component would also run FixedUpdate on the shared static fields, and the clock
    // would go twice as fast.
    if (s.inited) {
        pb::log::Warn("the server clock is already made; the time is asked for once per start");
        return;
    }
    s.inited = true;
    auto* go = pb::engine().CreateObject("GameClock");
    go->dontDestroyOnLoad = true;
    go->AddComponent<GameClock>();
    CheckServerTime();
}

void GameClock::CheckServerTime() { GetServerTime(&GameClock::OnServerTimeAnswer); }

void GameClock::GetServerTime(std::function<void(const std::string&, bool)> callback) {
    std::string url = S().url;
    if (url.empty()) {
        pb::log::Error("no time server address; the server clock keeps the device's time");
        if (callback) callback("no time server address", false);
        return;
    }
    // The request goes through Instance, so the component has to exist first.
    MWebRequest::AutoInit();
    MWebRequest::Limits limits;
    limits.timeoutMs = kRequestTimeoutMs;
    limits.maxBodyBytes = kMaxAnswerBytes;
    MWebRequest::Instance->GetWWW(url, std::move(callback), limits);
}

void GameClock::OnServerTimeAnswer(const std::string& text, bool ok) {
    // The first verdict stands; a later answer would set the running fields to its own stamp
    // again.
    if (HasServerVerdict()) {
        pb::log::Warn("a second server time answer \"{}\" ignored", Shown(text));
        return;
    }
    if (!ok) {
        mServerTime = pb::clock::Now();
        ServerTimeFaild().SetValue(true);
        return;
    }
    pb::log::Debug("当前时间戳: {}", Shown(text));
    if (text.empty()) {
        ServerTimeFaild().SetValue(true);
        return;
    }
    // A stamp that is not a number, or not a time of this century, would start the clock at a
    // wrong date; it counts as a failed answer instead.
    auto stamp = numtext::ReadDouble(TryParseExtension::AutoCheckString(text));
    if (!stamp || *stamp < kMinStamp || *stamp >= kMaxStamp) {
        pb::log::Error(
            "the time server's answer \"{}\" is not a usable time stamp; the server clock keeps the device's time",
            Shown(text));
        mServerTime = pb::clock::Now();
        ServerTimeFaild().SetValue(true);
        return;
    }
    mServerTime = TimeExtension::ConvertIntDateTime_millisecond(*stamp);
    // The fields are filled before the flag goes up, because GetGameTime1 builds its date from
    // them as soon as the flag is true.
    year = mServerTime.Year();
    month = mServerTime.Month();
    day = mServerTime.Day();
    hour = mServerTime.Hour();
    minute = mServerTime.Minute();
    second = mServerTime.Second();
    millisecond = mServerTime.Millisecond();
    ServerTimeSuccess().SetValue(true);
}

bool GameClock::HasServerVerdict() { return ServerTimeSuccess().Value() || ServerTimeFaild().Value(); }

void GameClock::AfterServerVerdict(std::function<void()> fn, float timeoutSeconds) {
    if (HasServerVerdict()) {
        if (fn) fn();
        return;
    }
    struct Wait {
        std::function<void()> fn;
        pb::Subscription a, b;
        uint64_t timer = 0;
        float timeout = 0;
    };
    auto w = std::make_shared<Wait>();
    w->fn = std::move(fn);
    w->timeout = timeoutSeconds;
    std::weak_ptr<Wait> weak = w;
    auto run = [weak](bool timedOut) {
        auto p = weak.lock();
        if (!p || !p->fn) return;
        // Taking fn out first makes the wait one-shot: when another of the timer and the two flags
        // fires, it finds fn empty and returns. The call itself comes last, after both
        // subscriptions are gone.
        auto f = std::move(p->fn);
        p->fn = nullptr;
        p->a.Dispose();
        p->b.Dispose();
        if (!timedOut && p->timer)
            if (auto* e = pb::Engine::Current()) e->CancelTimer(p->timer);
        if (timedOut)
            pb::log::Warn("no verdict from the time server within {} s; going on with the device's time {}", p->timeout,
                          GetGameTime1().ToIsoString());
        f();
    };
    // The timer holds the wait alive; the flags only reach it through the weak link.
    w->timer = pb::engine().AddTimer(
        timeoutSeconds, 0, [w, run] { run(true); }, true);
    w->a = ServerTimeSuccess().Subscribe([run](const bool& v) {
        if (v) run(false);
    });
    w->b = ServerTimeFaild().Subscribe([run](const bool& v) {
        if (v) run(false);
    });
}

// From 1 up the scale is cut to a whole number: 1.5 still gives 20 ms, 2 gives 10 and 3 gives 6.
// Below 1 the step grows, 40 ms at 0.5, up to a limit of 60,000. Zero, negative and NaN scales
// give 0.
int GameClock::StepMilliseconds(float timeScale) {
    if (!(timeScale > 0)) return 0;
    if (timeScale >= 1) return 20 / static_cast<int>(timeScale);
    // Below 1 the whole-number scale would be 0; keep the step's real-time length instead.
    return static_cast<int>(std::lround(std::min(20.0 / timeScale, 60'000.0)));
}

// Carries one second per pass, so ms may span many seconds but must not be negative. Adding 20 to
// 31 December 23:59:59.990 makes 1010 ms: 10 stay, and the carry runs on to 1 January of the next
// year. Each continue stops the carry at a unit that has not overflowed.
void GameClock::AdvanceRunningTime(int ms) {
    millisecond += ms;
    while (millisecond >= 1000) {
        millisecond -= 1000;
        if (++second < 60) continue;
        second = 0;
        if (++minute < 60) continue;
        minute = 0;
        if (++hour < 24) continue;
        hour = 0;
        if (++day <= pb::DateTime::DaysInMonth(year, month)) continue;
        day = 1;
        if (++month <= 12) continue;
        month = 1;
        ++year;
    }
}

void GameClock::FixedUpdate() {
    if (!ServerTimeSuccess().Value()) return;
    // Physics steps stop in the background; the clock falls behind by that time.
    if (engine().applicationPaused()) return;
    AdvanceRunningTime(StepMilliseconds(engine().time().timeScale));
}

void GameClock::ResetForTests() {
    IsUseLocalTime = false;
    mServerTime = {};
    millisecond = second = minute = hour = day = month = year = 0;
    // The flags and the address live in the lazily made state, which the reset drops as well.
}
