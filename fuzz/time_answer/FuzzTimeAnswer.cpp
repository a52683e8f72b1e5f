// The time server's answer is outside input. Whatever the body, and whether the request
// succeeded or not, the server clock either starts at a time of this century or keeps the
// device's time; a verdict is always reached, and a second answer never changes it.
// The first byte picks the request's outcome; the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Singletons.h"
#include "platform/DateTime.h"
#include "platform/DeviceClock.h"
#include "platform/Log.h"
#include "time/GameClock.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
bool Plausible(const pb::DateTime& t) { return t.Year() >= 1999 && t.Year() <= 2100; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pb::log::Init({}, false);
    pb::clock::SetStart(pb::DateTime::Make(2026, 1, 5, 10, 0, 0), pb::clock::Pace::Frames);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    bool requestOk = (data[0] & 1) != 0;
    std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
    singletons::ResetAll();
    pb::log::ClearCaptured();

    GameClock::OnServerTimeAnswer(body, requestOk);
    Check(GameClock::HasServerVerdict());
    bool started = GameClock::ServerTimeSuccess().Value();
    Check(started != GameClock::ServerTimeFaild().Value());
    Check(!started || requestOk);
    if (started) {
        Check(Plausible(GameClock::GetGameTime1()));
        // An hour of physics steps keeps the running date valid.
        GameClock::AdvanceRunningTime(3'600'000);
        Check(Plausible(GameClock::GetGameTime1()));
    } else {
        Check(GameClock::GetGameTime1() == pb::clock::Now());
    }
    GameClock::OnServerTimeAnswer("1767607200000", true);
    Check(GameClock::ServerTimeSuccess().Value() == started);
    return 0;
}
