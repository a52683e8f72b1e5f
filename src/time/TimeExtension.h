#pragma once
// Date and time helpers: stamps in milliseconds counted from the local epoch, calendar-day
// reduction, same-day tests and the text forms of second counts.
//
// The local epoch is 1970-01-01 00:00 taken as UTC and shown in the machine's time zone, with
// the zone's offset of that moment; a stamp t is the local date-time t ms after it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

struct TimeExtension {
    // 1970-01-01 00:00:00.000, no zone.
    static constexpr pb::DateTime mDefaultTime = pb::DateTime::FromTicks(621'355'968'000'000'000);

    static pb::DateTime LocalEpoch();

    static pb::DateTime TimestampToDateTimeOnMillisecons(double d);
    static double DateTimeToTimeStampOnMillisecons(const pb::DateTime& t);
    // As TimestampToDateTimeOnMillisecons, writing the local epoch to the log.
    static pb::DateTime ConvertIntDateTime_millisecond(double d);
    static pb::DateTime ConvertIntDateTime(double seconds);
    static double DateTimeToTimestampOnSeconds(const pb::DateTime& t);

    // Now (UTC, from the local clock's source) since 1970 in seconds or milliseconds, rounded.
    static int64_t GetTimeStamp(bool bflag);
    static int64_t GetTimeStamp(bool bflag, double utcNowMs);
    static int64_t DateTimeToUnixTimestamp(const pb::DateTime& t);

    static int32_t GetCountSeconds(const pb::TimeSpan& s);
    static float Milliseconds(const pb::TimeSpan& s);

    // "MM/dd/yyyy HH:mm:ss" both ways; unreadable text logs a warning and gives the zero date.
    static pb::DateTime StringToDateTime(std::string_view text);
    static std::string DateTimeToString(const pb::DateTime& t);

    static pb::DateTime GetTimeSpan_day(const pb::DateTime& t);
    static int32_t DayTime(const pb::DateTime& last, const pb::DateTime& now);
    static bool IsSameDay(const pb::DateTime& a, const pb::DateTime& b);
    static int32_t GetMonthDays(const pb::DateTime& t);

    // Text forms of a count of seconds; negative counts are shown as 0.
    static std::string GetSecondString(int32_t s);        // "HH:MM:SS", hours not limited
    static std::string SecondTransfrom(int32_t s);        // 1天1小时1分钟1秒
    static std::string Second_TransFrom_Math(int32_t s);  // 00:59, 12:34, 01:02:05
    static std::string Second_Trasnfrom_HMS(int32_t s);   // 00:59, 01:02:05, 25:00:00

    // Time marks: a moment of the run clock kept in the settings store under "EXTENSION_TIME_{name}".
    static std::string TimeKey(std::string_view name);
    static void SetTime(std::string_view name);
    // Whole seconds from the mark to now; 0 (and an error) without a mark.
    static int32_t GetTimeInfo(std::string_view name);
    // Without a mark: marks now and gives -countSeconds. Else the seconds still to go (negative),
    // or 0 once countSeconds have passed.
    static int32_t GetTime(std::string_view name, int32_t countSeconds);
    // As GetTime, but 1 when there was no mark.
    static int32_t GetTime1(std::string_view name, int32_t countSeconds);
    static void DelateTimeKey(std::string_view name);
    // A mark exists and its day of the month is today's, or it lies on a later day than today
    // (the clock was set back); when not and isSet, marks now.
    static bool IsToday(std::string_view name, bool isSet);
};
