/*
 * Turns calendar dates into a single count of 100 ns ticks and back, and reads and prints their
 * text forms. Building a date goes through Valid and DaysFromCivil; reading its year, month or day
 * goes back through CivilFromDays, which works out all three on each call. Arithmetic works on the
 * tick count and clamps at both ends, and bad input gives the zero date, or nullopt from the
 * parsers.
 */
#include "platform/DateTime.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace pb {
namespace {
// Days from 0001-01-01 to y-m-d (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
    // Days before each month in a common year; m is used as an index, so callers must pass 1 to
    // 12.
    static const int kCum[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    int64_t yy = y - 1;
    // Leap days come from the full years before y. For 1970-01-01, yy is 1969: 718685 + 492 - 19 +
    // 4 = 719162 days, which times kTicksPerDay is kUnixEpochTicks.
    int64_t days = yy * 365 + yy / 4 - yy / 100 + yy / 400 + kCum[m - 1] + (d - 1);
    if (m > 2 && DateTime::IsLeapYear(y)) ++days;
    return days;
}

void CivilFromDays(int64_t n, int& y, int& m, int& d) {
    // n: days since 0001-01-01.
    int64_t y400 = n / 146097;
    n %= 146097;
    int64_t y100 = n / 36524;
    // The last day of a 400-year cycle, n = 146096, divides to 4 because the fourth century is one
    // day longer; it belongs to century 3. The same holds for y1 on day 1460, 31 December of a
    // leap year.
    if (y100 == 4) y100 = 3;
    n -= y100 * 36524;
    int64_t y4 = n / 1461;
    n %= 1461;
    int64_t y1 = n / 365;
    if (y1 == 4) y1 = 3;
    n -= y1 * 365;
    y = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    int mm = 1;
    while (true) {
        int dim = DateTime::DaysInMonth(y, mm);
        if (n < dim) break;
        n -= dim;
        ++mm;
    }
    m = mm;
    d = static_cast<int>(n) + 1;
}

// Takes up to digitsMax digits from pos. On failure pos may already have moved, so callers give up
// at once.
bool ReadInt(std::string_view s, size_t& pos, size_t digitsMin, size_t digitsMax, int& out) {
    size_t start = pos;
    while (pos < s.size() && pos - start < digitsMax && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos - start < digitsMin) return false;
    auto r = std::from_chars(s.data() + start, s.data() + pos, out);
    return r.ec == std::errc();
}
// Moves pos only on a match, so a caller can try another character at the same place.
bool Expect(std::string_view s, size_t& pos, char c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;
}  // namespace

bool DateTime::IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DateTime::DaysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

bool DateTime::Valid(int y, int mo, int d, int h, int mi, int s) {
    return y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo) && h >= 0 && h < 24 &&
           mi >= 0 && mi < 60 && s >= 0 && s < 60;
}

DateTime DateTime::Make(int y, int mo, int d, int h, int mi, int s, int ms) {
    if (!Valid(y, mo, d, h, mi, s) || ms < 0 || ms > 999) return {};
    int64_t t = DaysFromCivil(y, mo, d) * TimeSpan::kTicksPerDay +
                ((h * 3600LL + mi * 60LL + s) * 1000 + ms) * TimeSpan::kTicksPerMs;
    return FromTicks(t);
}

DateTime DateTime::FromUnixMilliseconds(double ms) {
    if (!std::isfinite(ms)) return {};
    double t = static_cast<double>(kUnixEpochTicks) + ms * TimeSpan::kTicksPerMs;
    if (t < 0) return {};
    if (t > static_cast<double>(kMaxTicks)) return FromTicks(kMaxTicks);
    return FromTicks(static_cast<int64_t>(t));
}

double DateTime::ToUnixMilliseconds() const {
    return static_cast<double>(ticks_ - kUnixEpochTicks) / TimeSpan::kTicksPerMs;
}

int DateTime::Year() const {
    int y, m, d;
    CivilFromDays(ticks_ / TimeSpan::kTicksPerDay, y, m, d);
    return y;
}
int DateTime::Month() const {
    int y, m, d;
    CivilFromDays(ticks_ / TimeSpan::kTicksPerDay, y, m, d);
    return m;
}
int DateTime::Day() const {
    int y, m, d;
    CivilFromDays(ticks_ / TimeSpan::kTicksPerDay, y, m, d);
    return d;
}
int DateTime::DayOfYear() const {
    int y = Year();
    return static_cast<int>(ticks_ / TimeSpan::kTicksPerDay - DaysFromCivil(y, 1, 1)) + 1;
}

DateTime DateTime::Add(TimeSpan s) const {
    int64_t t = ticks_;
    // The limit is compared before adding, so the sum does not overflow.
    if (s.ticks > 0 && t > kMaxTicks - s.ticks) return FromTicks(kMaxTicks);
    if (s.ticks < 0 && t < -s.ticks) return {};
    return FromTicks(t + s.ticks);
}

DateTime DateTime::AddMonths(int months) const {
    int y, m, d;
    CivilFromDays(ticks_ / TimeSpan::kTicksPerDay, y, m, d);
    // Months are counted from year 0: 2024-01-31 plus 1 gives 24289, so year 2024 and month 2, and
    // the day falls back to 29.
    int64_t total = static_cast<int64_t>(y) * 12 + (m - 1) + months;
    int ny = static_cast<int>(total / 12), nm = static_cast<int>(total % 12) + 1;
    if (ny < 1) return {};
    if (ny > 9999) return FromTicks(kMaxTicks);
    int nd = std::min(d, DaysInMonth(ny, nm));
    return FromTicks(DaysFromCivil(ny, nm, nd) * TimeSpan::kTicksPerDay + ticks_ % TimeSpan::kTicksPerDay);
}

std::string DateTime::ToInvariantString() const {
    int y, m, d;
    CivilFromDays(ticks_ / TimeSpan::kTicksPerDay, y, m, d);
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", m, d, y, Hour(), Minute(), Second());
}

std::string DateTime::ToIsoString() const {
    int y, m, d;
    CivilFromDays(ticks_ / TimeSpan::kTicksPerDay, y, m, d);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", y, m, d, Hour(), Minute(), Second());
}

std::optional<DateTime> DateTime::ParseInvariant(std::string_view s) {
    size_t p = 0;
    int mo, d, y, h = 0, mi = 0, se = 0;
    if (!ReadInt(s, p, 1, 2, mo) || !Expect(s, p, '/') || !ReadInt(s, p, 1, 2, d) || !Expect(s, p, '/') ||
        !ReadInt(s, p, 4, 4, y))
        return std::nullopt;
    // The time is optional, but once anything follows the date it must be a space, hours, minutes
    // and seconds.
    if (p < s.size()) {
        if (!Expect(s, p, ' ') || !ReadInt(s, p, 1, 2, h) || !Expect(s, p, ':') || !ReadInt(s, p, 1, 2, mi) ||
            !Expect(s, p, ':') || !ReadInt(s, p, 1, 2, se))
            return std::nullopt;
    }
    if (p != s.size() || !Valid(y, mo, d, h, mi, se)) return std::nullopt;
    return Make(y, mo, d, h, mi, se);
}

std::optional<DateTime> DateTime::Parse(std::string_view s) {
    // The two forms cannot be confused: a four-digit year has no slash after the two digits read
    // as a month.
    if (auto inv = ParseInvariant(s)) return inv;
    size_t p = 0;
    int y, mo, d, h = 0, mi = 0, se = 0;
    if (!ReadInt(s, p, 4, 4, y) || !Expect(s, p, '-') || !ReadInt(s, p, 1, 2, mo) || !Expect(s, p, '-') ||
        !ReadInt(s, p, 1, 2, d))
        return std::nullopt;
    if (p < s.size()) {
        if (!(Expect(s, p, ' ') || Expect(s, p, 'T')) || !ReadInt(s, p, 1, 2, h) || !Expect(s, p, ':') ||
            !ReadInt(s, p, 1, 2, mi))
            return std::nullopt;
        // Seconds may be left out, as in 2024-03-05T07:08, but a colon after the minutes must have
        // digits behind it.
        if (Expect(s, p, ':') && !ReadInt(s, p, 1, 2, se)) return std::nullopt;
    }
    if (p != s.size() || !Valid(y, mo, d, h, mi, se)) return std::nullopt;
    return Make(y, mo, d, h, mi, se);
}

}  // namespace pb
