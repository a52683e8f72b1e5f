#pragma once
// A calendar date and time of day without a zone, counted in 100 ns ticks from 0001-01-01 00:00
// (the proleptic Gregorian calendar), plus the span between two of them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pb {

struct TimeSpan {
    int64_t ticks = 0;
    static constexpr int64_t kTicksPerMs = 10'000;
    static constexpr int64_t kTicksPerSecond = 10'000'000;
    static constexpr int64_t kTicksPerDay = 864'000'000'000;

    static TimeSpan FromSeconds(double s) { return {static_cast<int64_t>(s * kTicksPerSecond)}; }
    static TimeSpan FromMilliseconds(double ms) { return {static_cast<int64_t>(ms * kTicksPerMs)}; }
    static TimeSpan FromDays(double d) { return {static_cast<int64_t>(d * kTicksPerDay)}; }

    // Whole components, truncated toward zero like the usual time-span properties.
    int Days() const { return static_cast<int>(ticks / kTicksPerDay); }
    int Hours() const { return static_cast<int>((ticks / (kTicksPerSecond * 3600)) % 24); }
    int Minutes() const { return static_cast<int>((ticks / (kTicksPerSecond * 60)) % 60); }
    int Seconds() const { return static_cast<int>((ticks / kTicksPerSecond) % 60); }
    double TotalDays() const { return static_cast<double>(ticks) / kTicksPerDay; }
    double TotalHours() const { return static_cast<double>(ticks) / (kTicksPerSecond * 3600.0); }
    double TotalMinutes() const { return static_cast<double>(ticks) / (kTicksPerSecond * 60.0); }
    double TotalSeconds() const { return static_cast<double>(ticks) / kTicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(ticks) / kTicksPerMs; }
    auto operator<=>(const TimeSpan&) const = default;
};

class DateTime {
public:
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

    constexpr DateTime() = default;
    static constexpr DateTime FromTicks(int64_t t) {
        DateTime d;
        d.ticks_ = t;
        return d;
    }
    // Out-of-range parts give the zero date; callers that care check Valid first.
    static DateTime Make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0);
    static bool Valid(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    // 1970-01-01 00:00 plus the given milliseconds (no zone: the caller decides what it means).
    static DateTime FromUnixMilliseconds(double ms);
    double ToUnixMilliseconds() const;

    int64_t Ticks() const { return ticks_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>((ticks_ / (TimeSpan::kTicksPerSecond * 3600)) % 24); }
    int Minute() const { return static_cast<int>((ticks_ / (TimeSpan::kTicksPerSecond * 60)) % 60); }
    int Second() const { return static_cast<int>((ticks_ / TimeSpan::kTicksPerSecond) % 60); }
    int Millisecond() const { return static_cast<int>((ticks_ / TimeSpan::kTicksPerMs) % 1000); }
    int DayOfWeek() const { return static_cast<int>((ticks_ / TimeSpan::kTicksPerDay + 1) % 7); }  // 0 = Sunday
    int DayOfYear() const;
    DateTime Date() const { return FromTicks(ticks_ - ticks_ % TimeSpan::kTicksPerDay); }
    TimeSpan TimeOfDay() const { return {ticks_ % TimeSpan::kTicksPerDay}; }

    // Adding clamps at the ends of the calendar instead of wrapping.
    DateTime Add(TimeSpan s) const;
    DateTime AddMilliseconds(double v) const { return Add(TimeSpan::FromMilliseconds(v)); }
    DateTime AddSeconds(double v) const { return Add(TimeSpan::FromSeconds(v)); }
    DateTime AddMinutes(double v) const { return Add(TimeSpan::FromSeconds(v * 60)); }
    DateTime AddHours(double v) const { return Add(TimeSpan::FromSeconds(v * 3600)); }
    DateTime AddDays(double v) const { return Add(TimeSpan::FromDays(v)); }
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const { return AddMonths(years * 12); }

    TimeSpan operator-(const DateTime& o) const { return {ticks_ - o.ticks_}; }
    auto operator<=>(const DateTime&) const = default;
    bool IsZero() const { return ticks_ == 0; }

    // "MM/dd/yyyy HH:mm:ss", the invariant general form (the save file's form).
    std::string ToInvariantString() const;
    static std::optional<DateTime> ParseInvariant(std::string_view text);
    // "yyyy-MM-dd HH:mm:ss" (command lines, logs); Parse accepts both forms and a bare date.
    std::string ToIsoString() const;
    static std::optional<DateTime> Parse(std::string_view text);

private:
    int64_t ticks_ = 0;
};

}  // namespace pb
