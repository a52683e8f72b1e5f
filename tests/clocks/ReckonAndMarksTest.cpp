// Foreground seconds per day, and the time marks of the settings store.
#include "Time2Fixture.h"
#include "core/RunState.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "time/ReckonTime.h"
#include "time/TimeExtension.h"

using pb::DateTime;

namespace {
int StoredSeconds() {
    auto j = pb::SaveStore::Load(ReckonTime::DataKey);
    return j ? (*j)["Seconds"].get<int>() : -1;
}
}  // namespace

TEST_F(Time2Test, ReckonTimeCountsForegroundSecondsAndSavesAtTeardown) {
    // Started as the panel-stack root starts it.
    UtilsInit::RunInitHooks().push_back([] { ReckonTime::AutoRun(); });
    UtilsInit::AutoRunInit();
    ASSERT_TRUE(ReckonTime::RunTime().has_value());
    EXPECT_EQ(StoredSeconds(), 0);  // a first start makes and saves the record
    EXPECT_EQ(ReckonTime::RunTime()->NowTime.Date(), StartTime().Date());

    // Amounts off the whole seconds, so that no count falls on a boundary of the pause.
    Seconds(10.5f);
    EXPECT_EQ(ReckonTime::GetRunTime_Second(), 10);
    EXPECT_EQ(ReckonTime::RunTime_Second().Value(), 10);
    EXPECT_EQ(ReckonTime::RunTime_Minute().Value(), 0);
    EXPECT_EQ(StoredSeconds(), 10);

    // The background adds nothing.
    engine().SetApplicationPaused(true);
    Seconds(30.f);
    EXPECT_EQ(ReckonTime::GetRunTime_Second(), 10);
    engine().SetApplicationPaused(false);
    Seconds(65.f);
    EXPECT_EQ(ReckonTime::GetRunTime_Second(), 75);
    EXPECT_EQ(ReckonTime::RunTime_Minute().Value(), 1);

    // Teardown writes the record a last time, whatever the per-second saves did.
    pb::SaveStore::Delete(ReckonTime::DataKey);
    engine().Shutdown();
    EXPECT_EQ(StoredSeconds(), 75);
}

TEST_F(Time2Test, ReckonTimeStartsAgainOnANewDayAndFromAnUnreadableRecord) {
    pb::SaveStore::Save(ReckonTime::DataKey, {{"NowTime", "01/04/2026 23:00:00"}, {"Seconds", 500}});
    ReckonTime::LoadData();
    EXPECT_EQ(ReckonTime::GetRunTime_Second(), 0);
    EXPECT_EQ(StoredSeconds(), 0);

    // The same day keeps its count.
    pb::SaveStore::Save(ReckonTime::DataKey, {{"NowTime", "01/05/2026 08:00:00"}, {"Seconds", 42}});
    singletons::ResetAll();
    GameClock2::UsePace({});
    ReckonTime::LoadData();
    EXPECT_EQ(ReckonTime::GetRunTime_Second(), 42);

    pb::SaveStore::Save(ReckonTime::DataKey, {{"NowTime", 7}, {"Seconds", "many"}});
    singletons::ResetAll();
    GameClock2::UsePace({});
    pb::log::ClearCaptured();
    ReckonTime::LoadData();
    EXPECT_EQ(ReckonTime::GetRunTime_Second(), 0);
    EXPECT_TRUE(pb::log::Contains("is not a run-time record"));
    EXPECT_EQ(StoredSeconds(), 0);
}

TEST_F(Time2Test, TimeMarksCountOnTheRunClock) {
    EXPECT_EQ(TimeExtension::TimeKey("x"), "EXTENSION_TIME_x");
    // No mark: it is set now and the whole wait is ahead.
    EXPECT_EQ(TimeExtension::GetTime("x", 60), -60);
    ASSERT_TRUE(pb::Settings::HasKey("EXTENSION_TIME_x"));
    EXPECT_EQ(pb::Settings::GetString("EXTENSION_TIME_x"), "01/05/2026 10:00:00");
    TickSeconds(15);
    EXPECT_EQ(TimeExtension::GetTime("x", 60), -45);
    EXPECT_EQ(TimeExtension::GetTimeInfo("x"), 15);
    TickSeconds(45);
    EXPECT_EQ(TimeExtension::GetTime("x", 60), 0);
    TickSeconds(100);
    EXPECT_EQ(TimeExtension::GetTime("x", 60), 0);
    EXPECT_EQ(TimeExtension::GetTime1("x", 200), -40);

    TimeExtension::DelateTimeKey("x");
    EXPECT_FALSE(pb::Settings::HasKey("EXTENSION_TIME_x"));
    pb::log::ClearCaptured();
    EXPECT_EQ(TimeExtension::GetTimeInfo("x"), 0);
    EXPECT_TRUE(pb::log::Contains("在此之前没有设置该时间节点"));
    EXPECT_EQ(TimeExtension::GetTime1("x", 30), 1);  // no mark: 1, and the mark is set
    EXPECT_EQ(TimeExtension::GetTime1("x", 30), -30);

    // A mark that is no date counts as none instead of a count from year 1.
    pb::Settings::SetString("EXTENSION_TIME_bad", "yesterday-ish");
    EXPECT_EQ(TimeExtension::GetTime("bad", 10), -10);
    EXPECT_TRUE(pb::log::Contains("EXTENSION_TIME_bad"));
    EXPECT_EQ(TimeExtension::GetTimeInfo("bad"), 0);
}

TEST_F(Time2Test, IsTodayComparesTheDayOfTheMonthOnly) {
    EXPECT_FALSE(TimeExtension::IsToday("d", false));
    EXPECT_FALSE(pb::Settings::HasKey("EXTENSION_TIME_d"));
    EXPECT_FALSE(TimeExtension::IsToday("d", true));  // sets the mark
    EXPECT_TRUE(TimeExtension::IsToday("d", false));
    // The 5th of another month and year still counts as today (the 5th).
    pb::Settings::SetString("EXTENSION_TIME_d", "12/05/2024 23:59:59");
    EXPECT_TRUE(TimeExtension::IsToday("d", true));
    EXPECT_EQ(pb::Settings::GetString("EXTENSION_TIME_d"), "12/05/2024 23:59:59");
    pb::Settings::SetString("EXTENSION_TIME_d", "01/04/2026 23:59:59");
    EXPECT_FALSE(TimeExtension::IsToday("d", true));
    EXPECT_EQ(pb::Settings::GetString("EXTENSION_TIME_d"), "01/05/2026 10:00:00");
}

#include "time/SignIn.h"

// The run clock's day keys when the device is set back: the run-time count, the sign-in
// calendar and a day mark stay on the latest day they have seen; a later day renews them, at a
// start or while the game runs.
TEST_F(Time2Test, RunClockDayKeysDoNotMoveBackWithTheClock) {
    auto startAt = [](const DateTime& t) {
        RestartDeviceClock(t);
        singletons::ResetAll();
        GameClock2::UsePace({});
        InstallLocalClock();
        WireCoreClocks();
        ReckonTime::LoadData();
    };
    // The 7th: 300 s counted, today signed, the day marked.
    startAt(DateTime::Make(2026, 1, 7, 9, 0, 0));
    ReckonTime::RunTime()->Seconds = 300;
    ReckonTime::SaveData();
    SignIn(true, 7).AddSignIn(GameClock::GetGameTime());
    EXPECT_FALSE(TimeExtension::IsToday("d", true));

    // Back to the 5th and the 6th: nothing renews, nothing moves back.
    for (int day : {5, 6}) {
        SCOPED_TRACE(day);
        startAt(DateTime::Make(2026, 1, day, 9, 0, 0));
        EXPECT_EQ(ReckonTime::GetRunTime_Second(), 300);
        EXPECT_EQ(ReckonTime::RunTime()->NowTime.Date(), DateTime::Make(2026, 1, 7));
        SignIn s(true, 7);
        EXPECT_TRUE(s.GetSignInfo_order().IsHadSingin);
        EXPECT_EQ(s.GetSignInfo_order().SigninIndex, 1);
        EXPECT_TRUE(TimeExtension::IsToday("d", true));
        EXPECT_EQ(pb::Settings::GetString("EXTENSION_TIME_d"), "01/07/2026 09:00:00");
    }

    // The 8th, two seconds before midnight: a new day for all three; the count follows midnight.
    startAt(DateTime::Make(2026, 1, 8, 23, 59, 58));
    EXPECT_EQ(ReckonTime::GetRunTime_Second(), 0);
    SignIn s(true, 7);
    EXPECT_FALSE(s.GetSignInfo_order().IsHadSingin);
    EXPECT_EQ(s.GetSignInfo_order().SigninIndex, 2);
    EXPECT_FALSE(TimeExtension::IsToday("d", true));
    ReckonTime::CheckGameRunForward();
    Seconds(1.5f);
    EXPECT_EQ(ReckonTime::GetRunTime_Second(), 1);
    TickSeconds(2);
    Seconds(1.f);
    EXPECT_EQ(ReckonTime::RunTime()->NowTime.Date(), DateTime::Make(2026, 1, 9));
    EXPECT_EQ(ReckonTime::GetRunTime_Second(), 1);
}
