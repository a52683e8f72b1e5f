/*
 * Converts between date-times and numeric stamps, writes second counts as text and measures time
 * against named marks. Date-times and stamps convert through LocalEpoch(), except in
 * DateTimeToUnixTimestamp, which counts from mDefaultTime without a zone. SetTime stores a mark as
 * text, and ReadMark turns it back into a date or reports none, in which case GetTime and GetTime1
 * set a fresh one. Marks are both written and measured by the run clock.
 */
#include "time/TimeExtension.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

#include <fmt/format.h>

#include "platform/Log.h"
#include "platform/Stores.h"
#include "time/GameClock.h"
#include "time/LocalClock.h"

using pb::DateTime;
using pb::TimeSpan;

DateTime TimeExtension::LocalEpoch() {
    // The zone's offset at the epoch itself, as a UTC-to-local conversion of that instant gives.
    return pb::localclock::LocalFromUnixMs(0.0);
}

DateTime TimeExtension::TimestampToDateTimeOnMillisecons(double d) { return LocalEpoch().AddMilliseconds(d); }

double TimeExtension::DateTimeToTimeStampOnMillisecons(const DateTime& t) {
    return (t - LocalEpoch()).TotalMilliseconds();
}

DateTime TimeExtension::ConvertIntDateTime_millisecond(double d) {
    DateTime epoch = LocalEpoch();
    pb::log::Debug("{}", epoch.ToInvariantString());
    return epoch.AddMilliseconds(d);
}

DateTime TimeExtension::ConvertIntDateTime(double seconds) { return LocalEpoch().AddSeconds(seconds); }

double TimeExtension::DateTimeToTimestampOnSeconds(const DateTime& t) { return (t - LocalEpoch()).TotalSeconds(); }

int64_t TimeExtension::GetTimeStamp(bool bflag) { return GetTimeStamp(bflag, pb::localclock::UtcNowMs()); }

int64_t TimeExtension::GetTimeStamp(bool bflag, double utcNowMs) {
    // Round half to even, as the usual double-to-integer conversion does.
    return static_cast<int64_t>(std::nearbyint(bflag ? utcNowMs / 1000.0 : utcNowMs));
}

int64_t TimeExtension::DateTimeToUnixTimestamp(const DateTime& t) {
    // Takes t as it stands, with no zone applied: 1970-01-02 00:00 gives 86400 on a machine in any
    // zone.
    return static_cast<int64_t>(std::nearbyint((t - mDefaultTime).TotalSeconds()));
}

int32_t TimeExtension::GetCountSeconds(const TimeSpan& s) {
    // Hours, Minutes and Seconds are the parts left below the next larger unit, not totals: 1 day,
    // 1 hour, 1 minute and 1 second give 90061. Fractions of a second are dropped.
    return s.Days() * 86400 + s.Hours() * 3600 + s.Minutes() * 60 + s.Seconds();
}

float TimeExtension::Milliseconds(const TimeSpan& s) {
    // The remainder keeps only the part below a second, which GetCountSeconds leaves out; 1.5 s
    // becomes 1 + 500 * 0.001.
    int ms = static_cast<int>((s.ticks / TimeSpan::kTicksPerMs) % 1000);
    return static_cast<float>(GetCountSeconds(s)) + static_cast<float>(ms) * 0.001f;
}

DateTime TimeExtension::StringToDateTime(std::string_view text) {
    if (auto d = DateTime::Parse(text)) return *d;
    std::string shown;
    // Logs at most 64 bytes and shows bytes outside printable ASCII as '?', so bad text cannot
    // break up or flood the log.
    for (unsigned char c : text.substr(0, 64)) shown.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    pb::log::Warn("unreadable date-time text \"{}\"", shown);
    return {};
}

std::string TimeExtension::DateTimeToString(const DateTime& t) { return t.ToInvariantString(); }

DateTime TimeExtension::GetTimeSpan_day(const DateTime& t) {
    // Same result as writing "yyyy-MM-dd" and reading it back.
    return t.Date();
}

int32_t TimeExtension::DayTime(const DateTime& last, const DateTime& now) {
    // Counts midnights passed, not 24-hour spans, so 23:59 to 00:01 is 1. The remainder wraps by
    // week: 7 days give 0 and 8 give 1.
    return (GetTimeSpan_day(now) - GetTimeSpan_day(last)).Days() % 7;
}

bool TimeExtension::IsSameDay(const DateTime& a, const DateTime& b) {
    return a.Year() == b.Year() && a.Month() == b.Month() && a.Day() == b.Day();
}

int32_t TimeExtension::GetMonthDays(const DateTime& t) { return DateTime::DaysInMonth(t.Year(), t.Month()); }

std::string TimeExtension::GetSecondString(int32_t s) {
    s = std::max(s, 0);
    // Hours are not split into days, so 90061 gives 25:01:01.
    return fmt::format("{:02}:{:02}:{:02}", s / 3600, s % 3600 / 60, s % 60);
}

std::string TimeExtension::SecondTransfrom(int32_t s) {
    s = std::max(s, 0);
    // Parts that are zero are left out: 3605 gives 1小时5秒, and 0 gives an empty text.
    std::string out;
    if (s > 86399) out += fmt::format("{}天", s / 86400);
    int r = s % 86400;
    if (r >= 3600) out += fmt::format("{}小时", r / 3600);
    if (r % 3600 >= 60) out += fmt::format("{}分钟", r % 3600 / 60);
    if (s % 60 > 0) out += fmt::format("{}秒", s % 60);
    return out;
}

namespace {
// Minutes and seconds of what is left after the hours, in the clock-face form.
void AppendMinutesSeconds(std::string& out, int r, int s) {
    // Removes whole hours, so callers may pass r with the hours still in it.
    r %= 3600;
    if (r >= 60) {
        if (r < 600) out += '0';
        out += fmt::format("{}:", r / 60);
    } else {
        out += "00:";
    }
    int sec = s % 60;
    if (sec == 0) out += "00";
    else {
        if (sec <= 9) out += '0';
        out += std::to_string(sec);
    }
}
}  // namespace

std::string TimeExtension::Second_TransFrom_Math(int32_t s) {
    s = std::max(s, 0);
    std::string out;
    if (s > 86399) {
        // 863999 and 35999 below are the last counts with one-digit days and hours, which get a
        // leading 0. 93784 gives 01:02:03:04.
        if (s <= 863999) out += '0';
        out += fmt::format("{}:", s / 86400);
    }
    int r = s % 86400;
    if (r >= 3600) {
        if (r <= 35999) out += '0';
        out += fmt::format("{}:", r / 3600);
    }
    AppendMinutesSeconds(out, r, s);
    return out;
}

std::string TimeExtension::Second_Trasnfrom_HMS(int32_t s) {
    s = std::max(s, 0);
    std::string out;
    // Hours run on past 24 here, so 93784 gives 26:03:04.
    if (s >= 3600) {
        if (s <= 35999) out += '0';
        out += fmt::format("{}:", s / 3600);
    }
    AppendMinutesSeconds(out, s, s);
    return out;
}

// ---- time marks ----

namespace {
// The stored mark, or nothing when there is none or it cannot be read (then it counts as absent,
// as a far-off date would overflow every second count).
std::optional<DateTime> ReadMark(const std::string& key) {
    // Tells a mark that was never set, which is normal and not logged, from one that is stored but
    // unreadable.
    if (!pb::Settings::HasKey(key)) return std::nullopt;
    std::string text = pb::Settings::GetString(key);
    if (auto d = DateTime::Parse(text)) return d;
    std::string shown;
    for (unsigned char c : text.substr(0, 64)) shown.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    pb::log::Error("time mark {} holds \"{}\", which is no date; taken as no mark", key, shown);
    return std::nullopt;
}

int32_t WholeSecondsSince(const DateTime& mark) {
    double s = std::trunc((GameClock::GetGameTime() - mark).TotalSeconds());
    // Converting a double outside the int32 range is undefined, so it is clamped first. The result
    // is negative when the mark lies ahead of the clock.
    return static_cast<int32_t>(std::clamp(s, -2147483648.0, 2147483647.0));
}

// INT32_MIN has no positive counterpart in 32 bits, and negating it would overflow.
int32_t Negated(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

int32_t CountDownFrom(const DateTime& mark, int32_t countSeconds) {
    // Subtracts in 64 bits, as two int32 values can differ by more than int32 holds. With 100 to
    // wait, 30 seconds passed give -70 and 120 give 0.
    int64_t left = static_cast<int64_t>(WholeSecondsSince(mark)) - countSeconds;
    return left < 0 ? static_cast<int32_t>(std::max<int64_t>(left, INT32_MIN)) : 0;
}
}  // namespace

std::string TimeExtension::TimeKey(std::string_view name) { return fmt::format("EXTENSION_TIME_{}", name); }

void TimeExtension::SetTime(std::string_view name) {
    // The text form stops at whole seconds, so the mark can lie up to a second before the real
    // moment.
    pb::Settings::SetString(TimeKey(name), DateTimeToString(GameClock::GetGameTime()));
}

int32_t TimeExtension::GetTimeInfo(std::string_view name) {
    auto mark = ReadMark(TimeKey(name));
    if (!mark) {
        pb::log::Error("在此之前没有设置该时间节点");
        return 0;
    }
    return WholeSecondsSince(*mark);
}

int32_t TimeExtension::GetTime(std::string_view name, int32_t countSeconds) {
    auto mark = ReadMark(TimeKey(name));
    if (!mark) {
        SetTime(name);
        return Negated(countSeconds);
    }
    // The mark stays once the wait is over, so later calls keep giving 0 until SetTime or
    // DelateTimeKey changes it.
    return CountDownFrom(*mark, countSeconds);
}

int32_t TimeExtension::GetTime1(std::string_view name, int32_t countSeconds) {
    auto mark = ReadMark(TimeKey(name));
    if (!mark) {
        SetTime(name);
        // CountDownFrom gives 0 or less, so 1 can only mean that the mark was set by this call.
        return 1;
    }
    return CountDownFrom(*mark, countSeconds);
}

void TimeExtension::DelateTimeKey(std::string_view name) { pb::Settings::DeleteKey(TimeKey(name)); }

bool TimeExtension::IsToday(std::string_view name, bool isSet) {
    auto mark = ReadMark(TimeKey(name));
    const DateTime now = GameClock::GetGameTime();
    // Only the day of the month is compared. Days move forward only: a mark on a later day than
    // the clock's (a clock set back) still counts as today and is not moved back.
    bool today = mark && (mark->Day() == now.Day() || mark->Date() > now.Date());
    // The answer was taken before the mark moves, so with isSet the first call on a new day gives
    // false and the next one true.
    if (!today && isSet) SetTime(name);
    return today;
}
