/*
 * Checks the date and time helpers against fixed tables and hand-worked values. The first tests
 * need no particular time zone: they cover second counts turned into text, calendar arithmetic,
 * and spans and date strings. The stamp and round-trip tests use a fixture that pins the process
 * to one zone, because their expected values depend on the local offset. One of them also replaces
 * the UTC clock source, which is global state, so the fixture clears it afterwards.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "time/LocalClock.h"
#include "time/TimeExtension.h"

using pb::DateTime;
using pb::TimeSpan;

namespace {
// Runs a test in a fixed zone (UTC+8, no summer time) and puts the old one back.
class InZone : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string because the pointer from getenv may stop being valid
        // once setenv changes the same variable.
        if (const char* tz = std::getenv("TZ")) old_ = tz;
        // POSIX zone strings count hours west of Greenwich as positive, so "-8" means eight hours
        // ahead of UTC. tzset must follow, or the C library may go on using the old zone.
        setenv("TZ", "CST-8", 1);
        tzset();
    }
    void TearDown() override {
        if (old_) setenv("TZ", old_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
        // Drops a clock installed by a test, so the fixed time does not carry over into later
        // tests.
        pb::localclock::SetUtcNowSource({});
    }
    // Empty means TZ was not set at all, which TearDown restores with unsetenv; an empty but set
    // TZ is kept as an empty string.
    std::optional<std::string> old_;
};
}  // namespace

TEST(TimeExtension, SecondTextForms) {
    struct Case {
        int s;
        const char* math;
        const char* hms;
        const char* words;
        const char* plain;
    };
    // The columns part ways from one day up: 90061 is 86400 + 3600 + 60 + 1, which math shows with
    // a day field as 01:01:01:01, while hms and plain let the hours run on to 25:01:01. The words
    // column leaves out units that are zero, so 0 gives an empty text.
    const Case cases[] = {
        {0, "00:00", "00:00", "", "00:00:00"},
        {9, "00:09", "00:09", "9秒", "00:00:09"},
        {59, "00:59", "00:59", "59秒", "00:00:59"},
        {60, "01:00", "01:00", "1分钟", "00:01:00"},
        {754, "12:34", "12:34", "12分钟34秒", "00:12:34"},
        {3600, "01:00:00", "01:00:00", "1小时", "01:00:00"},
        {3725, "01:02:05", "01:02:05", "1小时2分钟5秒", "01:02:05"},
        {35999, "09:59:59", "09:59:59", "9小时59分钟59秒", "09:59:59"},
        {36000, "10:00:00", "10:00:00", "10小时", "10:00:00"},
        {86399, "23:59:59", "23:59:59", "23小时59分钟59秒", "23:59:59"},
        {90000, "01:01:00:00", "25:00:00", "1天1小时", "25:00:00"},
        {90061, "01:01:01:01", "25:01:01", "1天1小时1分钟1秒", "25:01:01"},
        {864000, "10:00:00", "240:00:00", "10天", "240:00:00"},
        {-5, "00:00", "00:00", "", "00:00:00"},  // a countdown past its end shows zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeExtension::Second_TransFrom_Math(c.s), c.math) << c.s;
        EXPECT_EQ(TimeExtension::Second_Trasnfrom_HMS(c.s), c.hms) << c.s;
        EXPECT_EQ(TimeExtension::SecondTransfrom(c.s), c.words) << c.s;
        EXPECT_EQ(TimeExtension::GetSecondString(c.s), c.plain) << c.s;
    }
}

TEST(TimeExtension, CalendarDays) {
    DateTime t = DateTime::Make(2021, 3, 5, 17, 42, 10, 500);
    EXPECT_EQ(TimeExtension::GetTimeSpan_day(t), DateTime::Make(2021, 3, 5));

    struct Case {
        DateTime last, now;
        int days;
    };
    // The expected values fit the number of midnights crossed, taken modulo 7: 8 days give 1 and 7
    // days give 0. The time of day plays no part, so one minute across midnight counts as 1 and
    // fourteen hours within one day as 0.
    const Case cases[] = {
        {DateTime::Make(2021, 3, 1, 23, 59), DateTime::Make(2021, 3, 9, 0, 1), 1},  // 8 days apart
        {DateTime::Make(2021, 3, 1, 8), DateTime::Make(2021, 3, 1, 22), 0},
        {DateTime::Make(2021, 3, 1, 23, 59), DateTime::Make(2021, 3, 2, 0, 0), 1},
        {DateTime::Make(2021, 2, 27), DateTime::Make(2021, 3, 6), 0},  // 7 days
        {DateTime::Make(2020, 2, 28), DateTime::Make(2020, 3, 1), 2},  // leap day between
    };
    for (const auto& c : cases) EXPECT_EQ(TimeExtension::DayTime(c.last, c.now), c.days) << c.now.ToIsoString();

    EXPECT_TRUE(TimeExtension::IsSameDay(DateTime::Make(2021, 3, 5, 0, 0), DateTime::Make(2021, 3, 5, 23, 59, 59)));
    EXPECT_FALSE(TimeExtension::IsSameDay(DateTime::Make(2021, 3, 5), DateTime::Make(2021, 4, 5)));
    EXPECT_FALSE(TimeExtension::IsSameDay(DateTime::Make(2021, 3, 5), DateTime::Make(2022, 3, 5)));

    EXPECT_EQ(TimeExtension::GetMonthDays(DateTime::Make(2023, 2, 10)), 28);
    EXPECT_EQ(TimeExtension::GetMonthDays(DateTime::Make(2024, 2, 10)), 29);
    // Century years are leap years just when 400 divides them, so 1900 has 28 days in February and
    // 2000 has 29.
    EXPECT_EQ(TimeExtension::GetMonthDays(DateTime::Make(1900, 2, 1)), 28);
    EXPECT_EQ(TimeExtension::GetMonthDays(DateTime::Make(2000, 2, 1)), 29);
    EXPECT_EQ(TimeExtension::GetMonthDays(DateTime::Make(2024, 12, 31)), 31);
}

TEST(TimeExtension, SpansAndTexts) {
    // The span is 1 day, 1 hour, 2 minutes and 3.456 seconds; the 123 below is 2 * 60 + 3.
    TimeSpan s = DateTime::Make(2021, 3, 6, 1, 2, 3, 456) - DateTime::Make(2021, 3, 5);
    EXPECT_EQ(TimeExtension::GetCountSeconds(s), 86400 + 3600 + 123);
    EXPECT_FLOAT_EQ(TimeExtension::Milliseconds(s), 86400 + 3600 + 123 + 0.456f);
    // The fraction is cut towards zero; rounding down would give -91.
    EXPECT_EQ(TimeExtension::GetCountSeconds(TimeSpan::FromSeconds(-90.5)), -90);

    DateTime t = DateTime::Make(2021, 3, 5, 17, 42, 10);
    EXPECT_EQ(TimeExtension::DateTimeToString(t), "03/05/2021 17:42:10");
    EXPECT_EQ(TimeExtension::StringToDateTime("03/05/2021 17:42:10"), t);
    // Empties the captured log first, so the warning found below must come from this failed parse.
    pb::log::ClearCaptured();
    EXPECT_TRUE(TimeExtension::StringToDateTime("not a date").IsZero());
    EXPECT_TRUE(pb::log::Contains("not a date", pb::log::Level::Warn));
}

TEST_F(InZone, StampsCountFromTheLocalEpoch) {
    EXPECT_EQ(TimeExtension::LocalEpoch(), DateTime::Make(1970, 1, 1, 8, 0, 0));
    // 1 700 000 000 000 ms is 2023-11-14 22:13:20 UTC, 06:13:20 the next morning at UTC+8.
    DateTime t = TimeExtension::TimestampToDateTimeOnMillisecons(1'700'000'000'000.0);
    EXPECT_EQ(t, DateTime::Make(2023, 11, 15, 6, 13, 20));
    EXPECT_EQ(TimeExtension::DateTimeToTimeStampOnMillisecons(t), 1'700'000'000'000.0);
    EXPECT_EQ(TimeExtension::TimestampToDateTimeOnMillisecons(1'700'000'000'123.0).Millisecond(), 123);

    pb::log::ClearCaptured();
    EXPECT_EQ(TimeExtension::ConvertIntDateTime_millisecond(1'700'000'000'000.0), t);
    EXPECT_TRUE(pb::log::Contains("01/01/1970 08:00:00"));

    EXPECT_EQ(TimeExtension::ConvertIntDateTime(1'700'000'000.0), t);
    EXPECT_EQ(TimeExtension::DateTimeToTimestampOnSeconds(t), 1'700'000'000.0);
    // Not zone-aware: the date-time is taken as if it were UTC.
    EXPECT_EQ(TimeExtension::DateTimeToUnixTimestamp(DateTime::Make(2023, 11, 14, 22, 13, 20)), 1'700'000'000);

    // The fraction separates the roundings: 499.6 ms becomes 500 in GetTimeStamp but stays 499 in
    // LocalNow.
    pb::localclock::SetUtcNowSource([] { return 1'700'000'000'499.6; });
    EXPECT_EQ(TimeExtension::GetTimeStamp(false), 1'700'000'000'500);
    EXPECT_EQ(TimeExtension::GetTimeStamp(true), 1'700'000'000);
    EXPECT_EQ(TimeExtension::GetTimeStamp(true, 2'500.0), 2) << "halves go to the even neighbour";
    EXPECT_EQ(pb::localclock::LocalNow(), DateTime::Make(2023, 11, 15, 6, 13, 20, 499));
}

TEST_F(InZone, LocalClockRoundTrip) {
    DateTime local = DateTime::Make(2024, 2, 29, 12, 0, 0);
    auto ms = pb::localclock::UnixMsFromLocal(local);
    // Stops here when the conversion gives no value, since the next lines dereference it.
    ASSERT_TRUE(ms);
    EXPECT_EQ(*ms, 1'709'179'200'000.0);  // 04:00 UTC
    EXPECT_EQ(pb::localclock::LocalFromUnixMs(*ms), local);
}
