/*
 * Checks how StaticData starts up and saves, using real files in the fixture's folder. Start()
 * runs the table and tally loaders and then uses the record on disk, or makes and writes a new
 * one. After that, GameData operations change the record in memory and mark it, and Flush writes
 * it only when it is marked. Tests compare pb::fs::WriteCount() before and after to count writes,
 * and read the folder to see what was kept.
 */
#include <fstream>

#include "CoreFixture.h"
#include "core/SaveFile.h"

namespace {
// Gives a save file as it stands on disk, with the line end that Write itself leaves out. The
// registration date lies in 2020, away from the fixture's clock, so a test can tell a loaded
// record from a newly made one.
std::string RecordText(float version, int skipPaper) {
    auto rec = PlayerInfo::NewRecord(pb::DateTime::Make(2020, 1, 2, 3, 4, 5), 60);
    rec.FileVersion = version;
    rec.skipPaper = skipPaper;
    return savefile::Write(rec) + "\n";
}
}  // namespace

TEST_F(CoreTest, FirstStartMakesWritesAndUsesANewRecord) {
    int tallyLoads = 0;
    auto& sd = StaticData::Instance();
    // Both loaders must be set before Start(), since that is when they run.
    sd.tableLoader = [](ConfigTables& t, std::string&) {
        t.hbDic[1] = HbConfig{1, 0, 50, 0.3f, 0.5f};
        return true;
    };
    sd.analyticsLoader = [&] { ++tallyLoads; };
    auto writes = pb::fs::WriteCount();
    auto& p = Start();
    EXPECT_EQ(pb::fs::WriteCount(), writes + 1);
    EXPECT_EQ(sd.hbDic.size(), 1u);
    EXPECT_EQ(tallyLoads, 1);
    EXPECT_EQ(ReadSave(), savefile::Write(p) + "\n");
    EXPECT_EQ(p.Level, 1);
    EXPECT_EQ(p.levelindex, 1);
    EXPECT_EQ(p.turnNum, 10);
    EXPECT_EQ(p.pinVedioNum, 200);
    EXPECT_EQ(p.cash3 + p.cash4 + p.cash5, 30);
    EXPECT_EQ(p.ResurgenceTime, "");
    EXPECT_EQ(p.RegisterTime, CoreImports::Get().fixedTime);  // from the device's clock
    // The amount is drawn at random, so only its range and its being a whole number can be
    // checked.
    EXPECT_GE(p.dayRandomMoney, 50.f);
    EXPECT_LE(p.dayRandomMoney, 149.f);
    EXPECT_EQ(p.dayRandomMoney, std::floor(p.dayRandomMoney));
    // The first roll-over always runs: an empty day key never matches.
    GameData::Instance().InitValues();
    GameData::Instance().Flush();
    EXPECT_EQ(p.pinVedioNum, 20);
    // The comma belongs to the search text: without it the 200 of a new record would match as
    // well.
    EXPECT_NE(ReadSave().find("\"pinVedioNum\":20,"), std::string::npos);
}

TEST_F(CoreTest, RestartUsesTheFileAsItIsWithoutWriting) {
    auto& p = Start();
    GameData::Instance().AddSkipPaper(3);
    GameData::Instance().SaveMai("level_start", "1");
    ASSERT_TRUE(GameData::Instance().Flush());
    // A copy, not a reference: p belongs to the singletons that are reset next.
    PlayerInfo before = p;

    singletons::ResetAll();
    // The reset singleton has to be pointed at the same folder again, or it would not find the
    // file just written.
    StaticData::Instance().SetDataFolder(dir_.path());
    auto writes = pb::fs::WriteCount();
    auto& again = Start();
    // Loading a good file must not write it back, so the count stays the same.
    EXPECT_EQ(pb::fs::WriteCount(), writes);
    EXPECT_EQ(again, before);
    EXPECT_TRUE(again.yuYueTime.IsZero());
    EXPECT_EQ(Files(), std::vector<std::string>{"persistentInfo.json"});
}

TEST_F(CoreTest, EverySaveFileStartsAGameAndNothingReadableIsLost) {
    std::string good = RecordText(1.4f, 5);
    std::string repairable = good;
    // The nine characters of "Level":1 give way to a text value, which leaves valid JSON with one
    // field of the wrong kind.
    repairable.replace(repairable.find("\"Level\":1"), 9, "\"Level\":\"x\"");
    std::string extraKeyMissingKey = good;
    // Replaces the 13 characters of the turnNum entry, so one edit makes one key missing and
    // another unknown.
    extraKeyMissingKey.replace(extraKeyMissingKey.find("\"turnNum\":10,"), 13, "\"newKey\":[1],");
    struct Case {
        std::string name;
        std::optional<std::string> content;  // nothing: no file
        bool newRecord;
        std::string log;    // a line that must appear ("" for none)
        std::string aside;  // the file kept beside ("" for none)
        int skipPaper;      // in the record used
    };
    // Three outcomes are covered. No file or a blank one gives a new record with nothing set
    // aside. Unreadable text or another version gives a new record and keeps the old file beside
    // it. Damage to single entries keeps the record, here with its skipPaper of 5, and still sets
    // the original aside. A missing version reads as 0, hence the ending v0.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, true, "", "", 0},
        {"empty", "", true, "is empty", "", 0},
        {"blanks", "  \n", true, "is empty", "", 0},
        {"good", good, false, "", "", 5},
        // A key that is no field is damage: the file is kept, the rest of it used.
        {"extra and missing key", extraKeyMissingKey, false, "读档错误", "persistentInfo.json.corrupt", 5},
        {"truncated", good.substr(0, good.size() / 2), true, "读档错误", "persistentInfo.json.corrupt", 0},
        {"not JSON", "not a save", true, "读档错误", "persistentInfo.json.corrupt", 0},
        {"NUL bytes", std::string(64, '\0'), true, "读档错误", "persistentInfo.json.corrupt", 0},
        {"huge number", "{\"hB\":1e999}", true, "读档错误", "persistentInfo.json.corrupt", 0},
        {"other version", RecordText(1.3f, 5), true, "存档版本不一样，重新存档", "persistentInfo.json.v1.3", 0},
        {"no version", "{\"skipPaper\":5}", true, "存档版本不一样，重新存档", "persistentInfo.json.v0", 0},
        {"wrong value kind", repairable, false, "读档错误", "persistentInfo.json.corrupt", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Run by hand because the fixture does it only once per test, while each case needs a
        // start of its own in an empty folder.
        SetUp();
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(dir_.path());
        if (c.content) WriteSave(*c.content);
        auto& p = Start();
        EXPECT_EQ(p.skipPaper, c.skipPaper);
        // A new record takes its registration time from the fixed clock; a loaded one brings the
        // date from 2020.
        EXPECT_EQ(p.RegisterTime == CoreImports::Get().fixedTime, c.newRecord);
        if (!c.log.empty()) {
            EXPECT_TRUE(pb::log::Contains(c.log));
        }
        if (c.log != "读档错误") {
            EXPECT_FALSE(pb::log::Contains("读档错误"));
        }
        std::vector<std::string> want = {"persistentInfo.json"};
        if (!c.aside.empty()) {
            want.push_back(c.aside);
            auto kept = pb::fs::ReadFile(dir_.path() / c.aside);
            EXPECT_EQ(kept.data, *c.content);  // the bytes as they were
        }
        EXPECT_EQ(Files(), want);
        // What is on disk now is the record in use.
        auto now = savefile::Parse(ReadSave());
        ASSERT_EQ(now.status, savefile::ParseStatus::Ok);
        EXPECT_EQ(now.record, p);
    }
}

TEST_F(CoreTest, AFiftyMegabyteFileIsNotReadButKeptAside) {
    { std::ofstream(SavePath()) << "{"; }
    // Extends the one-byte file to 52,428,800 bytes without the test writing them. The block above
    // closes the stream first, so its content is on disk before the size changes.
    std::filesystem::resize_file(SavePath(), 50ull << 20);
    auto& p = Start();
    EXPECT_EQ(p.Level, 1);
    EXPECT_TRUE(pb::log::Contains("读档错误"));
    EXPECT_EQ(std::filesystem::file_size(dir_.path() / "persistentInfo.json.corrupt"), 50ull << 20);
}

TEST_F(CoreTest, AFailedWriteKeepsTheChangeAndTheNextFlushRetries) {
    Start();
    auto blocker = dir_.path() / "blocker";
    std::ofstream(blocker) << "a file where a folder should be";
    // The path runs through a plain file, so the folder cannot be made and the write must fail. It
    // is set after Start(), which has already saved once in the good folder.
    StaticData::Instance().SetDataFolder(blocker / "data");
    GameData::Instance().AddSkipPaper(2);
    EXPECT_FALSE(GameData::Instance().Flush());
    EXPECT_TRUE(pb::log::Contains("存档失败"));
    EXPECT_TRUE(StaticData::Instance().Dirty());
    EXPECT_EQ(GameData::Instance().PlayerInfo().skipPaper, 2);

    std::filesystem::remove(blocker);
    // No new change is made in between: the mark kept by the failed attempt is what makes this
    // flush write.
    EXPECT_TRUE(GameData::Instance().Flush());
    EXPECT_FALSE(StaticData::Instance().Dirty());
    auto back = savefile::Parse(pb::fs::ReadFile(blocker / "data" / "persistentInfo.json").data);
    EXPECT_EQ(back.record.skipPaper, 2);
}

TEST_F(CoreTest, GetPlayerInfoWithoutAFileMakesNothing) {
    auto writes = pb::fs::WriteCount();
    // Unlike PlayerInfo() on GameData, this call only looks: without a file it returns null and
    // creates nothing.
    EXPECT_EQ(StaticData::Instance().GetPlayerInfo(), nullptr);
    EXPECT_EQ(pb::fs::WriteCount(), writes);
    EXPECT_TRUE(Files().empty());
}

TEST_F(CoreTest, TablesAndTallyLoadEvenWhenTheRecordWasReadFirst) {
    WriteSave(RecordText(1.4f, 5));
    auto& sd = StaticData::Instance();
    // Reads the record ahead of InitInfo, which must not take that as a sign that the tables and
    // the tally are loaded too.
    ASSERT_NE(sd.GetPlayerInfo(), nullptr);
    int tallyLoads = 0;
    sd.tableLoader = [](ConfigTables& t, std::string&) {
        t.oLDic[1] = OnlineConfig{1, 60, 1, 0};
        return true;
    };
    sd.analyticsLoader = [&] { ++tallyLoads; };
    sd.InitInfo();
    EXPECT_EQ(sd.oLDic.size(), 1u);
    EXPECT_EQ(tallyLoads, 1);
    // The 5 from the file shows that InitInfo kept the record and did not start a new one.
    EXPECT_EQ(sd.playerInfo->skipPaper, 5);
}

TEST_F(CoreTest, AFailingTableLoaderIsLoggedAndTheGameGoesOn) {
    StaticData::Instance().tableLoader = [](ConfigTables& t, std::string& error) {
        t.hbDic[1] = HbConfig{};  // half-filled tables are not kept
        error = "配置.xlsx: sheet HbConfig, row 3, column Max_a: not a number";
        return false;
    };
    auto& p = Start();
    EXPECT_TRUE(pb::log::Contains("sheet HbConfig, row 3"));
    // The loader had already filled one row before returning false, and that row must not reach
    // the tables in use.
    EXPECT_TRUE(StaticData::Instance().hbDic.empty());
    EXPECT_EQ(p.Level, 1);
}

TEST_F(CoreTest, ChangesAreWrittenOncePerFlush) {
    Start();
    auto& gd = GameData::Instance();
    auto writes = pb::fs::WriteCount();
    std::string before = ReadSave();
    gd.AddLevel();
    gd.StartLogTime();
    gd.SetPanel("YY", false);
    gd.SaveMai("level_win", "2");
    gd.SetInitBag(10, 0.5f);
    // Five different changes have been made, yet neither the count nor the file may move before
    // the flush, which then writes them all at once.
    EXPECT_EQ(pb::fs::WriteCount(), writes);
    EXPECT_EQ(ReadSave(), before);
    ASSERT_TRUE(gd.Flush());
    EXPECT_EQ(pb::fs::WriteCount(), writes + 1);
    EXPECT_EQ(ReadSave(), savefile::Write(gd.PlayerInfo()) + "\n");
    auto onDisk = savefile::Parse(ReadSave()).record;
    EXPECT_EQ(onDisk.levelindex, 2);
    EXPECT_EQ(onDisk.onLineTime, 1.f);
    EXPECT_FALSE(onDisk.isPlayYY);
    EXPECT_EQ(onDisk.maiDian, std::vector<std::string>{"level_win2"});
    EXPECT_EQ(onDisk.isClickNum[10], 0.5f);
    EXPECT_TRUE(gd.Flush());  // nothing changed since: no write
    EXPECT_EQ(pb::fs::WriteCount(), writes + 1);
    // SaveNow writes even when nothing has changed, which is where it differs from Flush.
    EXPECT_TRUE(gd.SaveNow());
    EXPECT_EQ(pb::fs::WriteCount(), writes + 2);
}

TEST_F(CoreTest, ReadingTheRecordBeforeStartUpMakesItWithAnErrorLine) {
    // Asking for the record without Start() still yields a usable one and writes its file, but
    // leaves an error line, as start-up should have come first.
    auto& p = GameData::Instance().PlayerInfo();
    EXPECT_EQ(p.Level, 1);
    EXPECT_TRUE(pb::log::Contains("before start-up", pb::log::Level::Error));
    EXPECT_EQ(Files(), std::vector<std::string>{"persistentInfo.json"});
}

TEST_F(CoreTest, WithoutADataFolderNothingIsWrittenAndThatIsLoggedOnce) {
    // With an empty path there is nowhere to save, yet the game must still get a record to play
    // with.
    StaticData::Instance().ArchiveFilePath.clear();
    auto& p = Start();
    EXPECT_EQ(p.Level, 1);
    GameData::Instance().AddSkipPaper(1);
    EXPECT_FALSE(GameData::Instance().Flush());
    EXPECT_FALSE(GameData::Instance().Flush());
    int lines = 0;
    // Each comparison adds 0 or 1. One line in total means that the start and both failed flushes
    // together report the problem a single time.
    for (const auto& l : pb::log::Captured()) lines += l.text.find("存档失败") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(Files().empty());
}
