// The save loader's rows for damage and for files it cannot read: what is kept of the record, what
// the log says, what is kept aside, what the player is told, and when the game must not start.
#include <fstream>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CoreFixture.h"
#include "core/SaveFile.h"

namespace {

// A player well into the game: the rows below damage this record's file.
std::string GoodText() {
    auto rec = PlayerInfo::NewRecord(pb::DateTime::Make(2020, 1, 2, 3, 4, 5), 60);
    rec.hB = 12.5f;
    rec.hBFill = 40.f;
    rec.Level = 7;
    rec.levelindex = 9;
    rec.skipPaper = 5;
    return savefile::Write(rec) + "\n";
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

enum class Outcome {
    Repaired,  // the record is used with what could be read; the file kept aside; the player told
    Replaced,  // a new record; the file kept aside; the player told
    Refused,   // not a content problem: nothing is made, written or moved; the game must not start
};

}  // namespace

TEST_F(CoreTest, DamagedAndUnreadableSaveFiles) {
    const std::string good = GoodText();
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> make;  // puts the damaged save in place
        Outcome outcome;
        std::string log;  // text the log must hold
        std::function<void(const PlayerInfo&)> check = [](const PlayerInfo&) {};
    };
    auto text = [](std::string t) {
        return [t](const std::filesystem::path& p) { std::ofstream(p, std::ios::binary) << t; };
    };
    const std::vector<Case> cases = {
        {"unknown key", text(Replace(good, "\"turnNum\":10,", "\"turnNum\":10,\"bonus\":3,")), Outcome::Repaired,
         "key \"bonus\" is no field",
         [](const PlayerInfo& p) {
             EXPECT_EQ(p.hB, 12.5f);
             EXPECT_EQ(p.skipPaper, 5);
         }},
        // One flipped bit: "hB" (0x42) becomes "hC" (0x43). The balance is read under its own name.
        {"flipped-bit key hB as hC", text(Replace(good, "\"hB\":12.5", "\"hC\":12.5")), Outcome::Repaired,
         "\"hC\" read as hB", [](const PlayerInfo& p) { EXPECT_EQ(p.hB, 12.5f); }},
        // A flipped bit that makes another field's name: both keys exist, nothing to recover.
        {"flipped-bit key onto a present field", text(Replace(good, "\"cash3\":10", "\"cash3\":10,\"cash2\":4")),
         Outcome::Repaired, "key \"cash2\" is no field", [](const PlayerInfo& p) { EXPECT_EQ(p.cash3, 10); }},
        {"negative hB", text(Replace(good, "\"hB\":12.5", "\"hB\":-3.0")), Outcome::Repaired, "hB: -3.0 is below 0",
         [](const PlayerInfo& p) {
             EXPECT_EQ(p.hB, 0.f);
             EXPECT_EQ(p.hBFill, 40.f);
         }},
        {"hBFill 150", text(Replace(good, "\"hBFill\":40.0", "\"hBFill\":150.0")), Outcome::Repaired,
         "hBFill: 150.0 is outside 0 to 100",
         [](const PlayerInfo& p) {
             EXPECT_EQ(p.hBFill, 100.f);
             EXPECT_EQ(p.hB, 12.5f);
         }},
        {"hBFill -1", text(Replace(good, "\"hBFill\":40.0", "\"hBFill\":-1.0")), Outcome::Repaired,
         "hBFill: -1.0 is outside 0 to 100", [](const PlayerInfo& p) { EXPECT_EQ(p.hBFill, 0.f); }},
        {"negative level",
         text(Replace(Replace(good, "\"Level\":7", "\"Level\":-4"), "\"levelindex\":9", "\"levelindex\":-1")),
         Outcome::Repaired, "Level: -4 is below 1",
         [](const PlayerInfo& p) {
             EXPECT_EQ(p.Level, 1);
             EXPECT_EQ(p.levelindex, 1);
             EXPECT_EQ(p.hB, 12.5f);
         }},
        {"wrong type", text(Replace(good, "\"skipPaper\":5", "\"skipPaper\":\"five\"")), Outcome::Repaired,
         "key skipPaper: expected a whole number",
         [](const PlayerInfo& p) {
             EXPECT_EQ(p.skipPaper, 0);
             EXPECT_EQ(p.hB, 12.5f);
         }},
        {"not JSON", text("this is no save"), Outcome::Replaced, "读档错误",
         [](const PlayerInfo& p) {
             EXPECT_EQ(p.hB, 0.f);
             EXPECT_EQ(p.Level, 1);
         }},
        // Even root cannot read a folder as a file.
        {"a folder in its place", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         Outcome::Refused, "cannot be read"},
        {"unreadable by permission",
         [good](const std::filesystem::path& p) {
             std::ofstream(p, std::ios::binary) << good;
             ::chmod(p.c_str(), 0);
         },
         Outcome::Refused, "cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::filesystem::remove_all(dir_.path());
        std::filesystem::create_directories(dir_.path());
        c.make(SavePath());
        if (c.name == "unreadable by permission" && ::access(SavePath().c_str(), R_OK) == 0) {
            // Running as root: permissions do not stop reading here; "a folder in its place" is
            // the row that covers a file the game cannot read.
            std::cout << "[ SKIPPED ROW ] " << c.name << ": this user reads the file despite mode 000\n";
            continue;
        }
        std::string before;
        if (std::filesystem::is_regular_file(SavePath())) {
            ::chmod(SavePath().c_str(), 0600);
            before = pb::fs::ReadFile(SavePath()).data;
            if (c.outcome == Outcome::Refused) ::chmod(SavePath().c_str(), 0);
        }
        auto& sd = StaticData::Instance();
        if (c.outcome == Outcome::Refused) {
            EXPECT_NE(StaticData::CannotRead(SavePath().string()), "");
            auto writes = pb::fs::WriteCount();
            Start();
            EXPECT_NE(sd.Unreadable(), "");
            EXPECT_TRUE(pb::log::Contains(c.log));
            GameData::Instance().AddSkipPaper(1);
            EXPECT_FALSE(GameData::Instance().Flush());
            EXPECT_EQ(pb::fs::WriteCount(), writes) << "nothing is written over a file that could not be read";
            EXPECT_EQ(Files(), std::vector<std::string>{"persistentInfo.json"}) << "nothing kept aside or made";
            ::chmod(SavePath().c_str(), 0600);
            if (!before.empty()) {
                EXPECT_EQ(pb::fs::ReadFile(SavePath()).data, before);
            }
            continue;
        }
        EXPECT_EQ(StaticData::CannotRead(SavePath().string()), "");
        PlayerInfo p = Start();
        c.check(p);
        EXPECT_TRUE(pb::log::Contains(c.log, pb::log::Level::Warn)) << "no log line with " << c.log;
        EXPECT_EQ(sd.loadNotice,
                  c.outcome == Outcome::Repaired ? StaticData::kRepairedNotice : StaticData::kReplacedNotice);
        // The original bytes are kept aside before anything is written...
        EXPECT_EQ(Files(), (std::vector<std::string>{"persistentInfo.json", "persistentInfo.json.corrupt"}));
        EXPECT_EQ(pb::fs::ReadFile(dir_.path() / "persistentInfo.json.corrupt").data, before);
        // ...and the record in use is on disk, whole and clean.
        auto now = savefile::Parse(ReadSave());
        ASSERT_EQ(now.status, savefile::ParseStatus::Ok);
        EXPECT_TRUE(now.unknownKeys.empty());
        EXPECT_TRUE(now.fieldErrors.empty());
        EXPECT_EQ(now.record, p);
        // The next start finds nothing wrong and tells nothing.
        singletons::ResetAll();
        StaticData::Instance().SetDataFolder(dir_.path());
        pb::log::ClearCaptured();
        EXPECT_EQ(Start(), p);
        EXPECT_EQ(StaticData::Instance().loadNotice, "");
        EXPECT_FALSE(pb::log::Contains("读档错误"));
    }
}

TEST(SaveFileKeys, OnlyAKeyOneBitFromExactlyOneMissingFieldIsReadAsIt) {
    // "cash3" and "cash5" are missing; "cash1" is one bit from both (0x31 vs 0x33 and 0x35).
    auto r = savefile::Parse(R"({"cash1":4,"hBFilm":20.0})");
    ASSERT_EQ(r.status, savefile::ParseStatus::Ok);
    EXPECT_EQ(r.record.cash3, 0);
    EXPECT_EQ(r.record.cash5, 0);
    EXPECT_EQ(r.record.hBFill, 20.f);  // 'm' is 'l' with one bit set
    EXPECT_EQ(r.recovered, std::vector<std::string>{"\"hBFilm\" read as hBFill"});
    EXPECT_EQ(r.unknownKeys, (std::vector<std::string>{"cash1", "hBFilm"}));
    // Two bits off is no flipped bit.
    EXPECT_TRUE(savefile::Parse(R"({"hA":3.0})").recovered.empty());
}
