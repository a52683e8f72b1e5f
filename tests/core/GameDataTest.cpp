/*
 * Exercises the rules GameData applies to the player record: levels, task counters, the day
 * roll-over, bus messages, statistics texts and index checks. Tests take the live record from
 * Start(), write fields directly to arrange a state, call the GameData singleton and read the
 * outcome from the same record. The day comes from CoreImports, where a test can replace the fixed
 * time or the server and local clocks. Whether something waits to be saved shows in StaticData's
 * Dirty(), so tests flush first when they must prove that a call changed nothing.
 */
#include "CoreFixture.h"
#include "core/Const.h"

namespace {
// Counts the bus messages of one id.
struct BusCount {
    // The callback captures this, so the object must stay where it was built while messages can
    // arrive. Counting starts with construction; earlier messages are not seen.
    explicit BusCount(int32_t id) : cb(MakeEventCallback([this](const std::any&) { ++n; })) {
        EventSystem::Register(id, cb);
    }
    int n = 0;
    EventCallback cb;
};
}  // namespace

TEST_F(CoreTest, AddLevelPastNinetyNineDrawsALevelFromFortyToNinetyNine) {
    auto& p = Start();
    auto& gd = GameData::Instance();
    for (int i = 0; i < 200; ++i) {
        // The previous draw may have left a level below 99, from which AddLevel just adds one, so
        // every round goes back to 99 first. The result is random, hence 200 rounds with range
        // checks instead of one exact value.
        p.Level = 99;
        int index = p.levelindex;
        gd.AddLevel();
        ASSERT_GE(p.Level, 40);
        ASSERT_LE(p.Level, 99);
        // Unlike Level, levelindex has no ceiling here: it rises by one per call even when Level
        // falls back.
        ASSERT_EQ(p.levelindex, index + 1);
    }
    // Both counters start at 0 in a new record and gain one per call, so they are read before the
    // extra call below adds another.
    EXPECT_EQ(p.passLevelNum, 200);
    EXPECT_EQ(p.newpassLevelNums, 200);
    p.Level = 5;
    gd.AddLevel();
    EXPECT_EQ(p.Level, 6);
}

TEST_F(CoreTest, CountersWithCeilingsAndTheLevelBadges) {
    auto& p = Start();
    auto& gd = GameData::Instance();
    gd.SetLevelIndex(3);
    // One index fills all four badge slots with consecutive numbers, 16 to 19 for index 3.
    EXPECT_EQ(p.imageIndex, (std::array<int32_t, 4>{16, 17, 18, 19}));
    // The count starts at 0 and stops at 4, so the fifth call must have no effect.
    for (int i = 0; i < 5; ++i) gd.GetOnlineBag();
    EXPECT_EQ(p.getOL, 4);
    p.newPeopleDayFills = 28;
    gd.AddNewPeopTaskFill();
    EXPECT_EQ(p.newPeopleDayFills, 28);
    gd.SetPanel("yy", false);  // exact, case-sensitive
    // A new record starts with this flag true, so it stays true only if "yy" matched no panel;
    // "Shock" below does match and clears its flag.
    EXPECT_TRUE(p.isPlayYY);
    gd.SetPanel("Shock", false);
    EXPECT_FALSE(p.isShock);
}

TEST_F(CoreTest, NewPlayerDayAdvancesOnlyWhenAllFourTasksAreClaimed) {
    struct Case {
        int days;
        bool allDone;
        int wantDays;
        bool wantFlags;
        int wantCounter;
    };
    // Day 3 moves to 4 with flags and counters cleared. Day 7 is the last: it stays 7 and keeps
    // its flags, but the counters are still cleared. With the fourth task unclaimed nothing
    // changes, so the counters keep their 5.
    for (auto c : {Case{3, true, 4, false, 0}, Case{6, true, 7, false, 0}, Case{7, true, 7, true, 0},
                   Case{3, false, 3, false, 5}}) {
        SCOPED_TRACE(c.days);
        auto& p = Start();
        p.days = c.days;
        p.dayTaskComplete = {true, true, true, c.allDone};
        p.newpassLevelNums = p.newPeoplevedios = p.newPeopleOnline = p.newpeopleTurns = 5;
        GameData::Instance().AddNewPeopleDays();
        EXPECT_EQ(p.days, c.wantDays);
        // In the unfinished case the first flag keeps the true set above; otherwise it follows
        // wantFlags, which is true only for day 7.
        EXPECT_EQ(p.dayTaskComplete[0], c.allDone ? c.wantFlags : true);
        EXPECT_EQ(p.newpassLevelNums + p.newPeoplevedios + p.newPeopleOnline + p.newpeopleTurns, 4 * c.wantCounter);
    }
}

TEST_F(CoreTest, SecondCashTaskCountsTheTwentiethVideoOfADayOnce) {
    auto& p = Start();
    auto& gd = GameData::Instance();
    // The task depends on the balance: at 150 videos count, while at 99.99 further down the same
    // call leaves the counter at 21.
    p.hB = 150;
    p.cashDayVedio = 18;
    struct Step {
        int video;
        int sign;
    };
    // Starting from 18, video 19 earns nothing, video 20 raises the sign count to 1, and video 21
    // leaves it there. The reward hangs on reaching 20, not on being at or above it.
    for (auto want : {Step{19, 0}, Step{20, 1}, Step{21, 1}}) {
        gd.AddDayVedio1();
        EXPECT_EQ(p.cashDayVedio, want.video);
        EXPECT_EQ(p.cashDaySign, want.sign);
    }
    p.hB = 99.99f;
    gd.AddDayVedio1();
    EXPECT_EQ(p.cashDayVedio, 21);
}

TEST_F(CoreTest, FirstCashTaskAddsHiddenDaysFromTheThirtiethDayUpToNinety) {
    auto& p = Start();
    auto& gd = GameData::Instance();
    // This task opens with the last new-player day, so the record is put on day 7 with its four
    // tasks claimed.
    p.days = 7;
    p.dayTaskComplete.fill(true);
    p.daySign = 29;
    struct Day {
        int sign;
        int hidden;
    };
    p.yingcangTask = 0;
    for (auto want : {Day{30, 1}, Day{30, 2}}) {
        // Setting 19 again stands for a new day one video short of the goal. The first such day
        // takes daySign from 29 to 30 and already adds a hidden day; the second adds only a hidden
        // day.
        p.dayVedio = 19;
        gd.AddDayVedio();
        EXPECT_EQ(p.dayVedio, 20);
        EXPECT_EQ(p.daySign, want.sign);
        EXPECT_EQ(p.yingcangTask, want.hidden);
    }
    // Three more full days from 89 would give 92 without the cap, so 90 proves that the count
    // stops.
    p.yingcangTask = 89;
    for (int day = 0; day < 3; ++day) {
        p.dayVedio = 19;
        gd.AddDayVedio();
    }
    EXPECT_EQ(p.yingcangTask, 90);
    EXPECT_EQ(p.daySign, 30);
    p.days = 6;  // before the last new-player day videos do not count
    p.dayVedio = 0;
    gd.AddDayVedio();
    EXPECT_EQ(p.dayVedio, 0);
}

TEST_F(CoreTest, DailyTaskRowMovesOnWhenItsLimitIsPassed) {
    auto& sd = StaticData::Instance();
    // Row i has the limit 10 * i, which makes row 3 end at 30. The loader must be in place before
    // Start(), which runs it.
    sd.tableLoader = [](ConfigTables& t, std::string&) {
        for (int i = 1; i <= 7; ++i) t.dayTaskValuesDic[i] = DayTaskValues{i, 0, 10 * i};
        return true;
    };
    auto& p = Start();
    struct Case {
        int index, points, want;
    };
    // A limit must be exceeded, not just met: 30 points stay on row 3 and 31 move to row 4. Row 7
    // is the last, so 71 points leave the index at 7.
    for (auto c : {Case{3, 30, 3}, Case{3, 31, 4}, Case{6, 61, 7}, Case{7, 71, 7}}) {
        p.dayTaskIndex = c.index;
        p.dayTaskNums = c.points;
        GameData::Instance().IsAddDayTaskIndex();
        EXPECT_EQ(p.dayTaskIndex, c.want) << c.index << " " << c.points;
    }
    p.dayTaskIndex = 8;  // no such row: a table error, nothing moves
    GameData::Instance().IsAddDayTaskIndex();
    EXPECT_EQ(p.dayTaskIndex, 8);
    EXPECT_TRUE(pb::log::Contains("DayTaskValues has no row 8", pb::log::Level::Error));
}

TEST_F(CoreTest, DayRollOverResetsTheDayOnceAndKeepsTheRest) {
    StaticData::Instance().tableLoader = [](ConfigTables& t, std::string&) {
        t.dayTaskValuesDic[1] = DayTaskValues{1, 0, 100};
        return true;
    };
    auto& p = Start();
    auto& gd = GameData::Instance();
    // Fills the record with values that differ from those of a fresh day, so a reset field and a
    // kept one can be told apart: turnNum 2 against 10, pinVedioNum 1 against 20.
    auto setDay = [&] {
        p.turnNum = 2;
        p.canSign = false;
        p.onLineTime = 99;
        p.getOL = 3;
        p.SignDay = 6;
        p.indexSign = 7;
        p.vedioNum = p.signNum = p.LevelHb = p.UseDayTaskNums = 4;
        p.isComplete[19] = true;
        p.dayVedio = p.cashDayVedio = 9;
        p.pinVedioNum = 1;
        p.dayTaskNums = 40;
        p.hB = 12;
    };
    setDay();
    gd.InitValues();
    EXPECT_EQ(p.ResurgenceTime, "2021_3_7");
    EXPECT_EQ(p.turnNum, 10);
    EXPECT_TRUE(p.canSign);
    EXPECT_EQ(p.onLineTime, 0.f);
    EXPECT_EQ(p.getOL, 0);
    EXPECT_EQ(p.SignDay, 6);  // a cycle is not restarted by the roll-over
    EXPECT_EQ(p.indexSign, 0);
    EXPECT_EQ(p.vedioNum + p.signNum + p.LevelHb + p.UseDayTaskNums, 0);
    EXPECT_FALSE(p.isComplete[19]);
    EXPECT_EQ(p.dayVedio + p.cashDayVedio, 0);
    EXPECT_EQ(p.pinVedioNum, 20);
    EXPECT_EQ(p.dayTaskNums, 40);
    EXPECT_EQ(p.hB, 12.f);
    // Leaves nothing waiting to be saved, so the Dirty() check after the second start speaks only
    // of what happened since.
    ASSERT_TRUE(gd.Flush());

    // A second start on the same day changes nothing, but still saves.
    setDay();
    gd.InitValues();
    EXPECT_EQ(p.turnNum, 2);
    EXPECT_EQ(p.pinVedioNum, 1);
    EXPECT_TRUE(StaticData::Instance().Dirty());

    // One second past midnight is enough: the calendar day counts, not the hours since the last
    // roll-over.
    CoreImports::Get().fixedTime = pb::DateTime::Make(2021, 3, 8, 0, 0, 1);
    gd.InitValues();
    EXPECT_EQ(p.ResurgenceTime, "2021_3_8");
    EXPECT_EQ(p.turnNum, 10);
}

TEST_F(CoreTest, LedgerChangesAndDayRollOversAreToldToListeners) {
    auto& p = Start();
    auto& gd = GameData::Instance();
    int changes = 0, rollOvers = 0;
    auto a = CoreEvents::Get().recordChanged.Subscribe([&] { ++changes; });
    auto b = CoreEvents::Get().dayRolledOver.Subscribe([&] { ++rollOvers; });

    gd.AddSkipPaper(1);  // a ledger operation: marked for the save, and told once
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(StaticData::Instance().Dirty());
    // Clears the mark left by AddSkipPaper, otherwise the check after SaveMai could not show that
    // bookkeeping leaves the record unmarked.
    StaticData::Instance().Flush();
    gd.SaveMai("FirstEnterGameLoading", "");  // bookkeeping only: batched, not a ledger change
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(StaticData::Instance().Dirty());

    // The first start of a day rolls over; the same day again and an earlier day do not.
    gd.InitValues();
    EXPECT_EQ(rollOvers, 1);
    gd.InitValues();
    EXPECT_FALSE(gd.CheckDayChange());
    // Setting the clock back to 6 March must not roll over, or the counters could be reset again
    // by returning to 7 March.
    CoreImports::Get().fixedTime = pb::DateTime::Make(2021, 3, 6, 12, 0, 0);
    EXPECT_FALSE(gd.CheckDayChange());
    EXPECT_EQ(rollOvers, 1);
    CoreImports::Get().fixedTime = pb::DateTime::Make(2021, 3, 8, 0, 0, 1);
    EXPECT_TRUE(gd.CheckDayChange());
    EXPECT_EQ(rollOvers, 2);
    EXPECT_EQ(p.ResurgenceTime, "2021_3_8");

    EXPECT_GT(changes, 1);  // the roll-overs changed the record too

    // A listener that is gone is not told.
    a.Dispose();
    // The roll-overs added a number of changes this test does not fix, so the count is remembered
    // rather than compared with a literal.
    const int seen = changes;
    gd.AddSkipPaper(1);
    EXPECT_EQ(changes, seen);
}

TEST_F(CoreTest, DayKeysAndTheServerClockFallback) {
    // The key has no leading zeros and drops the time of day, so any two moments of one day give
    // the same key.
    EXPECT_EQ(GameData::DayKey(pb::DateTime::Make(2021, 3, 7)), "2021_3_7");
    EXPECT_EQ(GameData::DayKey(pb::DateTime::Make(2021, 12, 25, 23, 59, 59)), "2021_12_25");
    auto& p = Start();
    // Before the server time is known the device's clock decides the day.
    CoreImports::Get().serverClock = [] { return std::optional<pb::DateTime>(); };
    CoreImports::Get().localClock = [] { return pb::DateTime::Make(2022, 1, 2, 8); };
    GameData::Instance().InitValues();
    EXPECT_EQ(p.ResurgenceTime, "2022_1_2");
    EXPECT_TRUE(pb::log::Contains("server time not known yet"));

    // The day of the last roll-over is read back from its key; what is no day is no day seen.
    EXPECT_EQ(GameData::DayOfKey("2021_3_7"), pb::DateTime::Make(2021, 3, 7));
    // Padded keys are accepted too, although DayKey writes none.
    EXPECT_EQ(GameData::DayOfKey("2021_03_07"), pb::DateTime::Make(2021, 3, 7));
    // In turn: nothing, a date the calendar lacks, a missing part, a trailing character and plain
    // words.
    for (const char* bad : {"", "2021_2_30", "2021_3", "2021_3_7x", "today"})
        EXPECT_FALSE(GameData::DayOfKey(bad)) << bad;
    p.ResurgenceTime = "2022_1_3";  // a later day than the clock's: no roll-over, once logged
    p.turnNum = 4;
    EXPECT_FALSE(GameData::Instance().RollOverToLaterDay());
    EXPECT_FALSE(GameData::Instance().RollOverToLaterDay());
    EXPECT_EQ(p.turnNum, 4);
    // Contains would only prove at least one line; counting proves that the second refusal stayed
    // silent.
    int logged = 0;
    for (const auto& l : pb::log::Captured())
        logged += l.text.find("earlier than the day of the last roll-over") != std::string::npos;
    EXPECT_EQ(logged, 1);
    // An unreadable key counts as no day seen, so the roll-over runs and writes a proper key.
    p.ResurgenceTime = "soon";
    EXPECT_TRUE(GameData::Instance().RollOverToLaterDay());
    EXPECT_EQ(p.ResurgenceTime, "2022_1_2");
    EXPECT_EQ(p.turnNum, 10);
}

TEST_F(CoreTest, SaveMaiSendsEachJoinedTextOnce) {
    std::vector<std::pair<std::string, std::string>> sent;
    CoreImports::Get().umStatistics = [&](const std::string& n, const std::string& l) { sent.emplace_back(n, l); };
    auto& p = Start();
    auto& gd = GameData::Instance();
    gd.SaveMai("level_start", "1");
    ASSERT_TRUE(gd.Flush());
    gd.SaveMai("level_start", "1");
    EXPECT_FALSE(StaticData::Instance().Dirty());  // nothing sent, nothing saved
    // Name and label are joined before the comparison: "level_start1" with no label equals
    // "level_start" with "1", so this is a repeat and is not sent.
    gd.SaveMai("level_start1", "");
    gd.SaveMai("level_start", "2");
    gd.SaveMai("FirstEnterGameLoading", "");
    using P = std::pair<std::string, std::string>;
    // Three of the five calls get through. The receiver gets name and label apart, while the
    // record keeps the joined text.
    EXPECT_EQ(sent, (std::vector<P>{{"level_start", "1"}, {"level_start", "2"}, {"FirstEnterGameLoading", ""}}));
    EXPECT_EQ(p.maiDian, (std::vector<std::string>{"level_start1", "level_start2", "FirstEnterGameLoading"}));
}

TEST_F(CoreTest, SignAndTurnCountersTellTheDailyTaskPanel) {
    Start();
    BusCount panel(Const::UpdateDayTaskPanel);
    auto& gd = GameData::Instance();
    gd.AddDayTaskNum(DayTaskType::Sign);
    gd.AddDayTaskNum(DayTaskType::Turn);
    gd.AddDayTaskNum(DayTaskType::Vedio);
    gd.AddDayTaskNum(DayTaskType::UseDayTask);
    // All four counters go up, but only the sign and turn calls send the message.
    EXPECT_EQ(panel.n, 2);
    auto& p = gd.PlayerInfo();
    EXPECT_EQ(p.signNum + p.turnTableNum + p.vedioNum + p.UseDayTaskNums, 4);
}

TEST_F(CoreTest, RegistrationAgeAndReservationReadTheServerClock) {
    auto& p = Start();
    auto& gd = GameData::Instance();
    const pb::DateTime server = pb::DateTime::Make(2021, 6, 1, 10, 0, 0);
    CoreImports::Get().serverClock = [=] { return std::optional<pb::DateTime>(server); };
    // One second short of 90 days gives 89 whole days, which is not enough; exactly 90 days
    // passes. The empty time handed to GetRegisterTime plays no part, as the age is taken from the
    // server clock.
    p.RegisterTime = server.AddDays(-90).AddSeconds(1);
    EXPECT_FALSE(gd.GetRegisterTime(pb::DateTime()));
    EXPECT_TRUE(pb::log::Contains("time.Days  89"));
    p.RegisterTime = server.AddDays(-90);
    EXPECT_TRUE(gd.GetRegisterTime(pb::DateTime()));
    // The argument is ignored here as well: the server's time is stored, not the year 2000.
    gd.SetYuyueTime(pb::DateTime::Make(2000, 1, 1));
    EXPECT_EQ(p.yuYueTime, server);
}

TEST_F(CoreTest, IndexesOutsideTheirArrayAreRefusedAndLogged) {
    auto& p = Start();
    ASSERT_TRUE(GameData::Instance().Flush());
    // A full copy, so the comparison after the refused calls covers every field and not just the
    // arrays they aim at.
    PlayerInfo before = p;
    auto& gd = GameData::Instance();
    gd.SetDayTaskComplete(20);
    gd.SetDayCashComplete(-1);
    gd.SetCashSuc(3);
    gd.SetNewPeopleIsComplete(29);
    gd.IsDayTaskComplete(4);
    gd.SetInitBag(11, 1.f);
    gd.SetGetPinMoney(10);
    EXPECT_EQ(p, before);
    EXPECT_FALSE(StaticData::Instance().Dirty());
    EXPECT_TRUE(pb::log::Contains("isComplete has no entry 20", pb::log::Level::Error));
    // The array has 29 entries, so 28 is the last valid index and 29 above the first refused one.
    gd.SetNewPeopleIsComplete(28);
    EXPECT_TRUE(p.isNewPeopleComplete[28]);
}

TEST_F(CoreTest, ContinuousDayComparesDaysOfTheMonth) {
    // Only two hours lie between these times, yet they fall on neighbouring days across a month
    // end, which counts as continuous.
    EXPECT_TRUE(GameData::IsContinuouDay(pb::DateTime::Make(2021, 2, 28, 23), pb::DateTime::Make(2021, 3, 1, 1)));
    EXPECT_FALSE(GameData::IsContinuouDay(pb::DateTime::Make(2021, 3, 1), pb::DateTime::Make(2021, 3, 3)));
}
