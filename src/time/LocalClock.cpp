/*
 * Converts between UTC milliseconds and local date-times, and reads "now" from a plugged-in source
 * or the system clock.
 */
#include "time/LocalClock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include "platform/DeviceClock.h"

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
    // Floor keeps the remainder from going negative before 1970: -1 ms becomes second -1 plus 999
    // ms.
    double secs = std::floor(ms / 1000.0);
    return clock::LocalFromUnix(static_cast<std::time_t>(secs), static_cast<int>(ms - secs * 1000.0));
}

std::optional<double> UnixMsFromLocal(const DateTime& local) {
    std::time_t t = clock::UnixFromLocal(local);
    // -1 stands for failure but is also the real second before 1970 UTC, which falls in local 1969
    // or 1970 depending on the zone.
    if (t == static_cast<std::time_t>(-1) && !(local.Year() == 1969 || local.Year() == 1970)) return std::nullopt;
    return static_cast<double>(t) * 1000.0 + local.Millisecond();
}

}  // namespace pb::localclock
