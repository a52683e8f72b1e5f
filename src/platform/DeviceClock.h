#pragma once
// The device's local date and time. By default the machine's clock; --now (and tests) set a start
// moment from which it runs on, either with the wall clock or with the frame loop's real time
// (headless runs, so that a run is a pure function of its inputs).
#include <ctime>

#include "platform/DateTime.h"

namespace pb::clock {

enum class Pace { Wall, Frames };

// The machine's zone rules. The local date-time of a UTC instant (whole seconds since 1970 and
// the milliseconds past them); an empty date when the instant is out of range.
DateTime LocalFromUnix(std::time_t seconds, int milliseconds);
// The instant of a local date-time, by mktime's rules for gaps and repeats; -1 when out of range
// (or for the one second before 1970 that has that number).
std::time_t UnixFromLocal(const DateTime& local);

// The machine's local time now.
DateTime SystemNow();
// Minutes east of UTC of the machine's zone at that local moment.
int UtcOffsetMinutes(DateTime local);

void UseSystem();
void SetStart(DateTime start, Pace pace);
// The frame loop reports its real time since start (only read in Frames pace).
void OnFrame(double realtimeSinceStartup);
// Moves a set clock by the given seconds (tests and scripts crossing days).
void Advance(double seconds);

DateTime Now();
// Milliseconds since 1970-01-01 00:00 UTC of Now().
double NowUnixMilliseconds();
bool IsSet();

}  // namespace pb::clock
