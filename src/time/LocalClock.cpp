#include "time/LocalClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

namespace pb::localclock {
namespace {
std::mutex g_mu;
UtcNowFn g_source;
}  // namespace

void SetUtcNowSource(UtcNowFn fn) {
    std::lock_guard lk(g_mu);
    g_source = std::move(fn);
}

double UtcNowMs() {
    {
        std::lock_guard lk(g_mu);
        if (g_source) return g_source();
    }
    using namespace std::chrono;
    return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

DateTime LocalFromUnixMs(double ms) {
    if (!std::isfinite(ms)) return {};
    double secs = std::floor(ms / 1000.0);
    int milli = static_cast<int>(ms - secs * 1000.0);
    std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    return DateTime::Make(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                          std::clamp(milli, 0, 999));
}

std::optional<double> UnixMsFromLocal(const DateTime& local) {
    std::tm tm{};
    tm.tm_year = local.Year() - 1900;
    tm.tm_mon = local.Month() - 1;
    tm.tm_mday = local.Day();
    tm.tm_hour = local.Hour();
    tm.tm_min = local.Minute();
    tm.tm_sec = local.Second();
    tm.tm_isdst = -1;  // let the zone rules decide
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && !(local.Year() == 1969 || local.Year() == 1970)) return std::nullopt;
    return static_cast<double>(t) * 1000.0 + local.Millisecond();
}

}  // namespace pb::localclock
