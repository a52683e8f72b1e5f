#pragma once
// The game's two clocks.
//  - The run clock, GameClock::GetGameTime: the device's time when it is made, then one second
//    per second on a thread of its own. Moving the device clock later does not move it.
//  - The server clock, GameClock::GetGameTime1: the time server's answer, fetched once when the
//    level flow starts, then 20 ms per physics step while the app is in the foreground. Until the
//    answer is in, and after a failed, empty or unusable answer, it gives the device's time, so
//    no reader ever sees a zero date.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/DateTime.h"
#include "platform/Reactive.h"
#include "time/GameClock2.h"

class GameClock : public pb::Component {
public:
    static inline bool IsUseLocalTime = false;
    static inline pb::DateTime mServerTime;
    static inline int32_t millisecond = 0, second = 0, minute = 0, hour = 0, day = 0, month = 0, year = 0;
    static pb::ReactiveProperty<bool>& ServerTimeSuccess();
    static pb::ReactiveProperty<bool>& ServerTimeFaild();

    // Plausible server stamps (ms since 1970 UTC): from 2000-01-01 to 2100-01-01.
    static constexpr double kMinStamp = 946'684'800'000.0;
    static constexpr double kMaxStamp = 4'102'444'800'000.0;
    // Time-out of the server time request, and how long the roll-over waits for a verdict.
    static constexpr int kRequestTimeoutMs = 3000;
    static constexpr float kVerdictTimeoutSeconds = 3.f;
    // A timestamp is a few bytes; anything much longer is not one.
    static constexpr size_t kMaxAnswerBytes = 4096;

    static pb::DateTime GetGameTime();
    static pb::DateTime GetGameTime1();

    // The address of the time server's timestamp (set at start; empty fails the request).
    static void SetServerTimeUrl(std::string url);
    static std::string ServerTimeUrl();

    // Called once by the level flow: the "GameClock" object, then the server time request.
    static void Init();
    static void CheckServerTime();
    static void GetServerTime(std::function<void(const std::string&, bool)> callback);
    // The answer handler of the server time request.
    static void OnServerTimeAnswer(const std::string& text, bool ok);
    // Runs fn once the server clock has its verdict (an answer, a failure) or timeoutSeconds of
    // real time have passed, whichever comes first; at once when the verdict is already in.
    static void AfterServerVerdict(std::function<void()> fn, float timeoutSeconds = kVerdictTimeoutSeconds);
    static bool HasServerVerdict();

    // The running date-time advanced by ms (the Gregorian roll-over of one physics step).
    static void AdvanceRunningTime(int ms);
    // Milliseconds of one physics step at a time scale (20 at the normal scale).
    static int StepMilliseconds(float timeScale);

    void FixedUpdate() override;

    static void ResetForTests();
};
