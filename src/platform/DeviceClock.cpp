/*
 * Tells the current local time, either from the machine or from a start moment plus elapsed time
 * plus a manual offset. SetStart, or Advance on an unset clock, fixes the start; Now then adds
 * what the wall clock or the reported frame time has gained since. The clock's state is changed
 * under g_mu, which SystemNow does not take and so can be called while it is held.
 */
#include "platform/DeviceClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

namespace pb::clock {
namespace {
std::mutex g_mu;
bool g_set = false;
Pace g_pace = Pace::Wall;
DateTime g_start;
double g_offsetSeconds = 0;
std::chrono::steady_clock::time_point g_wallStart;
std::atomic<double> g_frameTime{0};
double g_frameStart = 0;
}  // namespace

DateTime LocalFromUnix(std::time_t seconds, int milliseconds) {
    std::tm tm{};
    if (!localtime_r(&seconds, &tm)) return {};
    // tm counts years from 1900 and months from 0, while Make wants both as written.
    return DateTime::Make(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                          std::clamp(milliseconds, 0, 999));
}

std::time_t UnixFromLocal(const DateTime& local) {
    std::tm tm{};
    tm.tm_year = local.Year() - 1900;
    tm.tm_mon = local.Month() - 1;
    tm.tm_mday = local.Day();
    tm.tm_hour = local.Hour();
    tm.tm_min = local.Minute();
    tm.tm_sec = local.Second();
    tm.tm_isdst = -1;  // let the zone rules decide
    return std::mktime(&tm);
}

DateTime SystemNow() {
    auto now = std::chrono::system_clock::now();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return LocalFromUnix(static_cast<std::time_t>(ms / 1000), static_cast<int>(ms % 1000));
}

int UtcOffsetMinutes(DateTime local) {
    // Goes to the instant and back, since localtime_r fills in the offset in force at that moment.
    std::time_t t = UnixFromLocal(local);
    if (t == static_cast<std::time_t>(-1)) return 0;
    std::tm back{};
    localtime_r(&t, &back);
    return static_cast<int>(back.tm_gmtoff / 60);
}

void UseSystem() {
    std::lock_guard lk(g_mu);
    g_set = false;
    g_offsetSeconds = 0;
}

void SetStart(DateTime start, Pace pace) {
    std::lock_guard lk(g_mu);
    g_set = true;
    g_pace = pace;
    g_start = start;
    g_offsetSeconds = 0;
    g_wallStart = std::chrono::steady_clock::now();
    g_frameStart = g_frameTime.load();
}

void OnFrame(double realtimeSinceStartup) {
    std::lock_guard lk(g_mu);
    // With last at 100 and g_frameStart at 40, a report of 0 moves g_frameStart to -60, so the
    // elapsed time stays 60.
    double last = g_frameTime.load();
    // A new engine counts from 0 again: keep the clock where it was instead of jumping back.
    if (realtimeSinceStartup < last) g_frameStart -= last - realtimeSinceStartup;
    g_frameTime.store(realtimeSinceStartup);
}

void Advance(double seconds) {
    std::lock_guard lk(g_mu);
    if (!g_set) {
        // An unset clock has no start to shift, so the present moment becomes one first.
        g_set = true;
        g_pace = Pace::Wall;
        g_start = SystemNow();
        g_wallStart = std::chrono::steady_clock::now();
    }
    g_offsetSeconds += seconds;
}

DateTime Now() {
    std::lock_guard lk(g_mu);
    if (!g_set) return SystemNow();
    double elapsed = g_pace == Pace::Wall
                         ? std::chrono::duration<double>(std::chrono::steady_clock::now() - g_wallStart).count()
                         : g_frameTime.load() - g_frameStart;
    return g_start.AddSeconds(elapsed + g_offsetSeconds);
}

double NowUnixMilliseconds() {
    DateTime local = Now();
    // A zone 480 minutes east takes off 28,800,000 ms.
    return local.ToUnixMilliseconds() - UtcOffsetMinutes(local) * 60000.0;
}

bool IsSet() {
    std::lock_guard lk(g_mu);
    return g_set;
}

}  // namespace pb::clock
