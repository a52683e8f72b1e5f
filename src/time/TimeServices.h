#pragma once
// Start-up of the time services: the time server the game asks (its own on a loopback port unless
// an address is given), the device clock behind the time helpers, the run-time count, and the day
// roll-over that waits for the server clock. (The ledger's clocks are pointed at GameClock by the
// composition root.)
#include <memory>
#include <string>

struct TimeServicesOptions {
    // The time server's base address or its timestamp address ("http://host:port" or a full URL);
    // empty starts the embedded server inside the process.
    std::string timeServerUrl;
    // Headless runs step the run clock with the frames and take the server's answer at a fixed
    // frame, so that a run repeats exactly; the real program ticks on the clock thread.
    bool headless = false;
};

// Points the time helpers' "now" at the device clock.
void InstallLocalClock();

// Everything above, once per start, before the scene is built: the embedded server when no address
// is given, the time helpers' clock, the run clock's pace and the server address. (The start of the
// run clock with the scene and of the foreground count are start-up hooks the composition root
// adds.) False when the embedded server cannot start (logged; the game then runs on the device's
// time).
bool InstallTimeServices(const TimeServicesOptions& options);
inline bool InstallTimeServices(const std::string& timeServerUrlOrEmpty) {
    return InstallTimeServices(TimeServicesOptions{timeServerUrlOrEmpty, false});
}

// The level flow's start: makes the server clock and asks for the time (GameClock::Init), then,
// after 0.1 s, runs the day roll-over of the player record once the server clock's verdict is in
// (an answer, a failure, or 3 s without either), and watches for the next day from then on.
void StartServerClockAndDayRollOver();
// Only the second half: the roll-over, once the verdict is in; then, once a second, the roll-over
// again whenever the day has moved on (GameData::CheckDayChange).
void RunDayRollOverAfterServerVerdict();

// The address the server clock asks; empty before InstallTimeServices.
std::string TimeServerTimestampUrl();
// Stops the embedded server (teardown; also done at process end).
void StopTimeServices();
