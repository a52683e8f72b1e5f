#pragma once
// The machine's time zone and a replaceable "now" for the time helpers. The game plugs the
// device clock into SetUtcNowSource at start; without a source the system clock is used.
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/DateTime.h"

namespace pb::localclock {

// Milliseconds since 1970-01-01 00:00 UTC.
using UtcNowFn = std::function<double()>;

// Replaces the source of "now" (tests, --now); an empty function restores the system clock.
// Set it before other threads read it.
void SetUtcNowSource(UtcNowFn fn);
double UtcNowMs();

// The local date-time of a UTC instant, with the machine's zone rules at that instant.
DateTime LocalFromUnixMs(double ms);
// The UTC instant of a local date-time (mktime rules for gaps and repeats); empty if out of range.
std::optional<double> UnixMsFromLocal(const DateTime& local);
// The local date-time of now.
inline DateTime LocalNow() { return LocalFromUnixMs(UtcNowMs()); }

}  // namespace pb::localclock
