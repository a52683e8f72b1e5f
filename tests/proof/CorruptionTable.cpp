// The corruption table: every file the game reads and every outside answer it takes, each in its
// damaged forms, with the outcome the player must get. A damaged file is never destroyed: its
// bytes stay where they were or are kept aside under the name the row gives, and a log line names
// it. Rows whose `bug` is set describe a fault still open: they check that the fault is still
// there (so fixing it fails the row, and the row is then turned into a plain one).
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameOptions.h"
#include "GameRun.h"
#include "Wire.h"
#include "core/GameData.h"
#include "core/SaveFile.h"
#include "core/Singletons.h"
#include "core/StaticData.h"
#include "host/AdControl.h"
#include "host/AndroidControl.h"
#include "host/AndroidHelper.h"
#include "host/HostImports.h"
#include "host/UmengUtill.h"
#include "host/WeChatContral.h"
#include "host/WeChat_AndroidHelps.h"
#include "levels/LevelData.h"
#include "platform/DeviceClock.h"
#include "platform/FileIO.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Stores.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/ScriptedHost.h"
#include "support/TempDir.h"
#include "time/CountDown.h"
#include "time/GameClock.h"
#include "time/ReckonTime.h"
#include "time/SignIn.h"
#include "ui/UIManager.h"
#include "ui/UiScene.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// ---- the damaged forms ----

struct Form {
    std::string name;
    std::function<std::string(const std::string& good)> bytes;
    uint64_t hugeSize = 0;  // a (sparse) file of this size instead of bytes
};

std::string Cut(const std::string& s, size_t n) { return s.substr(0, std::min(n, s.size())); }
// Cut just before the last closing brace or bracket, so the text cannot be whole.
std::string CutBeforeEnd(const std::string& s) {
    size_t end = s.find_last_of("}]");
    return end == std::string::npos || end == 0 ? Cut(s, s.size() / 2) : s.substr(0, end);
}
std::string Garbage() {
    std::string g;
    uint32_t x = 2463534242u;
    for (int i = 0; i < 700; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        g.push_back(static_cast<char>(x & 0xFF));
    }
    g[0] = '\xFF';  // never valid text at the start
    return g;
}
// Valid JSON, nested far deeper than any record: readers must not recurse into it.
std::string DeepNesting() { return std::string(100000, '[') + std::string(100000, ']'); }

// The forms every JSON file of the game is tried with; `wrong` is the file's own wrong-typed form.
std::vector<Form> JsonForms(const std::string& wrongName, const std::string& wrong, uint64_t aboveCap) {
    return {
        {"empty", [](const std::string&) { return std::string(); }},
        {"cut after one byte", [](const std::string& g) { return Cut(g, 1); }},
        {"cut at a third", [](const std::string& g) { return Cut(g, g.size() / 3); }},
        {"cut at two thirds", [](const std::string& g) { return Cut(g, g.size() * 2 / 3); }},
        {"cut before the end", [](const std::string& g) { return CutBeforeEnd(g); }},
        {"garbage bytes", [](const std::string&) { return Garbage(); }},
        {"nested 100000 deep", [](const std::string&) { return DeepNesting(); }},
        {wrongName, [wrong](const std::string&) { return wrong; }},
        {"huge", nullptr, aboveCap},
    };
}

void WriteForm(const fs::path& p, const Form& f, const std::string& good) {
    fs::create_directories(p.parent_path());
    if (f.hugeSize) {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << "{";
        fs::resize_file(p, f.hugeSize);
    } else {
        std::ofstream(p, std::ios::binary | std::ios::trunc) << f.bytes(good);
    }
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where the damaged bytes are now: the file itself, or a file kept aside beside it.
struct Kept {
    bool inPlace = false;
    std::string asideName;  // file name of the copy kept aside, if any
};
Kept FindBytes(const fs::path& p, const Form& f, const std::string& damaged) {
    Kept k;
    auto same = [&](const fs::path& q) {
        std::error_code ec;
        if (f.hugeSize) return fs::file_size(q, ec) == f.hugeSize;
        return fs::exists(q, ec) && ReadAll(q) == damaged;
    };
    k.inPlace = same(p);
    std::error_code ec;
    for (auto& e : fs::directory_iterator(p.parent_path(), ec)) {
        auto n = e.path().filename().string();
        if (n != p.filename().string() && n.rfind(p.filename().string() + ".", 0) == 0 &&
            n.find(".tmp") == std::string::npos && same(e.path()))
            k.asideName = n;
    }
    return k;
}

// Checks the rule of every file row: the bytes are not destroyed (left in place when the game does
// not rewrite the file, else kept aside under `aside`) and the log names the file.
void ExpectKept(const fs::path& p, const Form& f, const std::string& damaged, const std::string& aside,
                const std::string& logText) {
    Kept k = FindBytes(p, f, damaged);
    if (aside.empty()) {
        EXPECT_TRUE(k.inPlace || !k.asideName.empty()) << "the damaged bytes are gone";
    } else {
        EXPECT_EQ(k.asideName, aside) << "kept aside under another name, or not at all";
    }
    if (!logText.empty()) {
        EXPECT_TRUE(pb::log::Contains(logText, pb::log::Level::Warn)) << "no log line with " << logText;
    }
}

std::string Scoped(const std::string& target, const Form& f) { return target + ", " + f.name; }

}  // namespace

// ---- the save file, through the real start of the program ----

class CorruptSaveFile : public ::testing::Test {
protected:
    void SetUp() override { testing_support::ResetGameWorld(); }
    void TearDown() override { testing_support::ResetGameWorld(); }
};

TEST_F(CorruptSaveFile, EveryDamagedFormGivesAFreshRecordAndKeepsTheFileAside) {
    std::string good = savefile::Write(PlayerInfo::NewRecord(pb::DateTime::Make(2026, 2, 1, 8, 0, 0), 77.f)) + "\n";
    // A record whose values have the wrong types: the readable rest is kept, the file kept aside.
    std::string wrongTypes = good;
    wrongTypes.replace(wrongTypes.find("\"Level\":1"), 9, "\"Level\":\"x\"");
    auto forms = JsonForms("wrong types (Level is text)", wrongTypes, savefile::kMaxBytes + 1);
    forms.push_back({"top level is an array", [](const std::string&) { return std::string("[1,2,3]\n"); }});
    forms.push_back({"another save version", [&](const std::string& g) {
                         std::string s = g;
                         s.replace(s.find("\"FileVersion\":1.39999997615814"), 30, "\"FileVersion\":1.3");
                         return s;
                     }});
    for (const auto& f : forms) {
        SCOPED_TRACE(Scoped("persistentInfo.json", f));
        testing_support::ResetGameWorld();
        TempDir dir;
        auto path = dir.path() / "persistentInfo.json";
        WriteForm(path, f, good);
        std::string damaged = f.hugeSize ? std::string() : ReadAll(path);
        GameOptions o = testing_support::HeadlessOptions(dir.path());
        o.frames = 5;
        GameRun run(o);
        pb::log::ClearCaptured();
        ASSERT_TRUE(run.Start());
        EXPECT_EQ(run.RunHeadless(), 0);
        auto& rec = *StaticData::Instance().playerInfo;
        if (f.name == "empty") {
            // Nothing to lose: treated as no save.
            EXPECT_TRUE(pb::log::Contains("is empty; treated as no save", pb::log::Level::Warn));
            EXPECT_EQ(rec.Level, 1);
        } else if (f.name.rfind("wrong types", 0) == 0) {
            ExpectKept(path, f, damaged, "persistentInfo.json.corrupt", "读档错误");
            EXPECT_EQ(rec.Level, 1) << "the unreadable level reads 0, which no record holds: set to 1";
            EXPECT_EQ(rec.hB, 0.f);
            EXPECT_FLOAT_EQ(rec.dayRandomMoney, 77.f) << "the readable rest of the record is kept";
        } else if (f.name == "another save version") {
            ExpectKept(path, f, damaged, "persistentInfo.json.v1.3", "存档版本不一样，重新存档");
            EXPECT_EQ(rec.Level, 1);
        } else {
            ExpectKept(path, f, damaged, "persistentInfo.json.corrupt", "读档错误");
            EXPECT_EQ(rec.Level, 1) << "a fresh record";
            EXPECT_EQ(rec.levelindex, 1);
        }
        // Whatever was read, a whole record is on disk again.
        auto back = savefile::Parse(ReadAll(path));
        EXPECT_EQ(back.status, savefile::ParseStatus::Ok);
    }
}

// ---- the store records and the settings, through their own loaders ----

namespace {

struct StoreCase {
    std::string file;  // under the data folder
    std::string good;  // a record of the right shape
    std::string wrongName, wrong;
    uint64_t cap;
    // Loads as the game does at start, then makes the next save the game would make.
    std::function<void(testing_support::GameFixture&)> loadThenSave;
    // What the player must see after a damaged load: the record starts empty.
    std::function<bool()> startsEmpty;
    std::string logText;       // the log line that names the damage (empty form excluded)
    std::string bug;           // open fault for the wrong-typed form, when there is one
    bool bugAnyShape = false;  // ... and for every form that is JSON of the wrong shape
};

class CorruptStores : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        pb::fs::SetDurable(false);
        pb::Settings::Reset();
    }
    void TearDown() override {
        pb::Settings::Reset();
        GameFixture::TearDown();
        pb::fs::SetDurable(true);
    }
    void Restart() {
        testing_support::ResetGameWorld();
        pb::Settings::Reset();
        engine_ = std::make_unique<pb::Engine>();
        pb::clock::SetStart(StartTime(), pb::clock::Pace::Frames);
        pb::log::ClearCaptured();
    }
};

std::vector<StoreCase> StoreCases() {
    auto store = [](const char* id) { return "store/" + pb::SaveStore::FileName(id); };
    return {
        {store(UmengUtill::kStoreId), R"({"umengKey":{"zp_hb":2},"umengKeyLabel":{"level_start":{"5":1}}})",
         "wrong types (counts are text)", R"({"umengKey":{"zp_hb":"two"},"umengKeyLabel":[]})", 16ull << 20,
         [](testing_support::GameFixture&) {
             UmengUtill::ForChu();
             UmengUtill::SaveUmeng("zp_hb");
         },
         [] {
             return UmengUtill::umengSave().umengKey.at("zp_hb") == 1 && UmengUtill::umengSave().umengKeyLabel.empty();
         },
         "kept aside", "", false},
        {store(ReckonTime::DataKey), R"({"NowTime":"2026-01-05 08:00:00","Seconds":321})",
         "wrong types (Seconds is text)", R"({"NowTime":"2026-01-05 08:00:00","Seconds":"321"})", 16ull << 20,
         [](testing_support::GameFixture&) { ReckonTime::LoadData(); },
         [] { return ReckonTime::RunTime() && ReckonTime::RunTime()->Seconds == 0; }, "kept aside", "", false},
        {store(CountDownMgr::mLocalKey), R"({"0":{"ActiveTime":"01/05/2026 09:00:00","AllSeconds":60}})",
         "wrong types (an array)", R"([{"ActiveTime":"01/05/2026 09:00:00","AllSeconds":60}])", 16ull << 20,
         [](testing_support::GameFixture&) {
             (void)CountDownMgr::Instance();
             pb::Engine::Get().RunFrames(70);  // its once-a-second save
         },
         [] { return CountDownMgr::Instance().mCountDown.mDic_Type_Seconds.empty(); }, "kept aside", "", false},
        {store("DGZ_IIRJAHG_POWG_SigninInfo"),
         R"({"IsSetedStartTime":true,"StartTime":"2026-01-01 00:00:00","mDic_Signin_state":{"2026-01-01 00:00:00":true}})",
         "wrong types (an array)", R"([true,"2026-01-01 00:00:00"])", 16ull << 20,
         [](testing_support::GameFixture&) {
             SignIn s(false, 7);
             s.AddSignIn(pb::DateTime::Make(2026, 1, 5));
         },
         [] {
             return SignIn::mSignInfoData().mDic_Signin_state.size() == 1 && !SignIn::mSignInfoData().IsSetedStartTime;
         },
         "kept aside", "", false},
        {store(WeChatContral::kStoreId), R"({"name":"小明","UrlSprite":null})", "wrong types (name is a number)",
         R"({"name":17,"UrlSprite":null})", 16ull << 20,
         [](testing_support::GameFixture&) {
             WeChatContral::Instance().LoadLocalUserData();
             WeChatContral::Instance().UserName.SetValue("新名字");
             WeChatContral::Instance().SaveLocalUserData();
         },
         [] { return !WeChatContral::Instance().mWexinIsLogin.Value(); }, "kept aside", "", false},
        {"settings.json", R"({"CurrentLevel":{"i":7},"EXTENSION_TIME_x":{"s":"2026-01-05 09:00:00"}})",
         "wrong types (a bare number)", R"({"CurrentLevel":7,"EXTENSION_TIME_x":{"s":"2026-01-05 09:00:00"}})",
         16ull << 20,
         [](testing_support::GameFixture&) {
             (void)pb::Settings::GetInt("CurrentLevel", 1);
             pb::Settings::SetInt("other", 1);
             pb::Settings::Save();
         },
         [] { return pb::Settings::GetInt("CurrentLevel", 1) == 1; }, "kept aside", "", false},
    };
}

}  // namespace

TEST_F(CorruptStores, EveryDamagedRecordStartsEmptyAndIsKeptAside) {
    for (const auto& c : StoreCases()) {
        for (const auto& f : JsonForms(c.wrongName, c.wrong, c.cap + 1)) {
            SCOPED_TRACE(Scoped(c.file, f));
            Restart();
            auto path = dataDir() / c.file;
            std::error_code ec;
            for (auto& e : fs::directory_iterator(dataDir())) fs::remove_all(e.path(), ec);
            WriteForm(path, f, c.good);
            std::string damaged = f.hugeSize ? std::string() : ReadAll(path);
            c.loadThenSave(*this);
            bool wrongShape = !f.hugeSize && !nlohmann::json::parse(damaged, nullptr, false).is_discarded();
            std::string aside = fs::path(c.file).filename().string() + ".corrupt";
            if (!c.bug.empty() && (f.name == c.wrongName || (wrongShape && c.bugAnyShape))) {
                // Open fault: the bytes are gone once the game saves again.
                Kept k = FindBytes(path, f, damaged);
                EXPECT_FALSE(k.inPlace || !k.asideName.empty()) << "fixed? " << c.bug;
                continue;
            }
            ExpectKept(path, f, damaged, aside, c.logText);
            EXPECT_TRUE(c.startsEmpty()) << "the record does not start empty";
        }
    }
}

// The store records written by the game itself read back as they were written.
TEST_F(CorruptStores, GoodRecordsLoadWithoutAnyKeptAside) {
    for (const auto& c : StoreCases()) {
        SCOPED_TRACE(c.file);
        Restart();
        std::error_code ec;
        fs::remove_all(dataDir() / "store", ec);
        fs::remove(dataDir() / "settings.json", ec);
        fs::create_directories((dataDir() / c.file).parent_path());
        std::ofstream(dataDir() / c.file) << c.good;
        c.loadThenSave(*this);
        EXPECT_FALSE(pb::log::Contains("kept aside", pb::log::Level::Warn));
        EXPECT_EQ(pb::log::ErrorCount(), 0);
        EXPECT_FALSE(c.startsEmpty()) << "a good record read as empty";
    }
}

// ---- level files: the reader refuses and names the file ----

TEST(CorruptLevelFile, EveryDamagedFormIsRefusedWithTheFileNamed) {
    std::string good = ReadAll(fs::path(PAINTBOT_TEST_ASSETS) / "Level" / "Level7.json");
    ASSERT_FALSE(good.empty());
    std::string wrong = good;
    auto at = wrong.find("\"levelWidth\":4");
    ASSERT_NE(at, std::string::npos);
    wrong.replace(at, 14, "\"levelWidth\":\"wide\"");
    auto forms = JsonForms("wrong types (levelWidth is text)", wrong, pb::maze::kMaxLevelFileBytes + 1);
    forms.push_back({"a million tiles wide", [&](const std::string& g) {
                         auto j = nlohmann::json::parse(g);
                         j["levelWidth"] = 1000000;
                         return j.dump();
                     }});
    TempDir dir;
    for (const auto& f : forms) {
        SCOPED_TRACE(Scoped("Level/Level7.json", f));
        auto path = dir.path() / "Level7.json";
        WriteForm(path, f, good);
        pb::log::ClearCaptured();
        auto r = pb::maze::ReadLevelFile(path);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find("Level7.json"), std::string::npos) << r.error;
        EXPECT_TRUE(pb::log::Contains("Level7.json", pb::log::Level::Error));
    }
}

// ---- the workbook: the game refuses to start, names the file, and touches no player data ----

TEST(CorruptWorkbook, TheGameRefusesToStartAndLeavesThePlayersFilesAlone) {
    std::string good = ReadAll(PAINTBOT_BUILD_WORKBOOK);
    ASSERT_GT(good.size(), 1000u);
    std::vector<Form> forms = {
        {"empty", [](const std::string&) { return std::string(); }},
        {"cut at a third", [](const std::string& g) { return Cut(g, g.size() / 3); }},
        {"cut before the end", [](const std::string& g) { return Cut(g, g.size() - 10); }},
        {"garbage bytes", [](const std::string&) { return Garbage(); }},
        {"a CSV instead", [](const std::string&) { return std::string("Id,Num\n1,2\n"); }},
        {"huge", nullptr, (16ull << 20) + 1},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(Scoped("配置.xlsx", f));
        testing_support::ResetGameWorld();
        TempDir dir;
        auto book = dir.path() / "books" / "配置.xlsx";
        WriteForm(book, f, good);
        std::string record = savefile::Write(PlayerInfo::NewRecord(pb::DateTime::Make(2026, 2, 1), 60.f)) + "\n";
        std::ofstream(dir.path() / "persistentInfo.json") << record;
        GameOptions o = testing_support::HeadlessOptions(dir.path(), std::nullopt);
        o.tablesFile = book.string();
        o.frames = 5;
        GameRun run(o);
        pb::log::ClearCaptured();
        EXPECT_FALSE(run.Start());
        EXPECT_TRUE(pb::log::Contains("配置.xlsx", pb::log::Level::Error));
        EXPECT_EQ(ReadAll(dir.path() / "persistentInfo.json"), record) << "the record was touched";
        EXPECT_TRUE(FindBytes(book, f, f.hugeSize ? "" : f.bytes(good)).inPlace);
    }
    testing_support::ResetGameWorld();
}

// ---- UI layouts and text assets: the panel is left out, the rest of the interface is built ----

class CorruptAssets : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        fs::copy(fs::path(PAINTBOT_TEST_ASSETS) / "ui", assets_.path() / "ui", fs::copy_options::recursive);
        fs::copy(fs::path(PAINTBOT_TEST_ASSETS) / "text", assets_.path() / "text", fs::copy_options::recursive);
        pb::paths::SetAssetsDir(assets_.path());
    }
    void TearDown() override {
        pb::paths::SetAssetsDir(PAINTBOT_TEST_ASSETS);
        GameFixture::TearDown();
    }
    // Builds the interface on the damaged copy; the names of the panels that were registered.
    std::vector<std::string> Build(std::vector<std::string>& errors) {
        RegisterUiFramework();
        auto r = BuildUiScene();
        errors = r.errors;
        std::vector<std::string> names;
        for (const auto& [k, v] : UIManager::Instance().allUIs()) names.push_back(k);
        return names;
    }
    void Fresh() {
        testing_support::ResetGameWorld();
        engine_ = std::make_unique<pb::Engine>();
        pb::log::ClearCaptured();
    }
    TempDir assets_;
};

TEST_F(CorruptAssets, ADamagedLayoutLeavesOnlyItsPanelOutAndNamesTheFile) {
    std::string good = ReadAll(assets_.path() / "ui" / "SetPanel.json");
    for (const auto& f :
         JsonForms("wrong types (root is an array)", R"({"class":"SetPanel","root":[1,2]})", (8ull << 20) + 1)) {
        SCOPED_TRACE(Scoped("ui/SetPanel.json", f));
        Fresh();
        WriteForm(assets_.path() / "ui" / "SetPanel.json", f, good);
        std::vector<std::string> errors;
        auto panels = Build(errors);
        bool named = false;
        for (const auto& e : errors) named = named || e.find("ui/SetPanel.json") != std::string::npos;
        EXPECT_TRUE(named) << "no error names ui/SetPanel.json";
        EXPECT_EQ(std::count(panels.begin(), panels.end(), "SetPanel"), 0);
        EXPECT_EQ(std::count(panels.begin(), panels.end(), "LoginPanel"), 1) << "the other panels are built";
    }
}

TEST_F(CorruptAssets, DamagedTextAssetsShowWhatCanBeShownAndNameWhatCannot) {
    struct Case {
        std::string form;
        std::string bytes;
        uint64_t huge;
        bool panelBuilt;
    };
    std::vector<Case> cases = {
        {"empty", "", 0, true},
        {"garbage bytes", Garbage(), 0, true},
        {"cut inside a character", std::string("用户协议").substr(0, 4), 0, true},
        {"huge", "", (8ull << 20) + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text/user_agreement.txt, " + c.form);
        Fresh();
        auto p = assets_.path() / "text" / "user_agreement.txt";
        Form f{c.form, [b = c.bytes](const std::string&) { return b; }, c.huge};
        WriteForm(p, f, "");
        std::vector<std::string> errors;
        auto panels = Build(errors);
        EXPECT_EQ(std::count(panels.begin(), panels.end(), "YinSiPage"), c.panelBuilt ? 1 : 0);
        if (!c.panelBuilt) {
            EXPECT_TRUE(pb::log::Contains("user_agreement.txt", pb::log::Level::Error));
        }
        EXPECT_EQ(std::count(panels.begin(), panels.end(), "LoginPanel"), 1);
    }
}

// ---- host messages, through the scripted host ----

class CorruptHostAnswers : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        script = testing_support::StartScriptedHost();
        StaticData::Instance().SetDataFolder(dataDir());
        WireCoreReports();
        StaticData::Instance().InitInfo();
        GameData::Instance().SetAndroidID("old-id");
        Frames(1);
        pb::log::ClearCaptured();
    }
    void TearDown() override {
        GameFixture::TearDown();
        testing_support::StopScriptedHost();
    }
    std::shared_ptr<pb::ScriptHostTransport> script;
};

TEST_F(CorruptHostAnswers, DamagedAnswersAreLoggedAndChangeNothingTheyShouldNot) {
    struct Case {
        std::string what;
        std::function<void()> ask;  // the request the answer is for (may be none)
        std::string object, method, text;
        std::string log;             // a line that must appear
        std::function<bool()> sees;  // what the player must find afterwards
    };
    auto id = [] { return GameData::Instance().PlayerInfo().androidID; };
    std::string huge(pb::host::kMaxAnswerBytes + 1, '7');
    std::vector<Case> cases = {
        {"identifier: empty", [] { AdControl::Instance().GetAndroidID([] {}); }, "AndroidHelper", "CallBackGetAndroid",
         "", "没有取到安卓ID", [&] { return id() == "old-id"; }},
        {"identifier: huge", [] { AdControl::Instance().GetAndroidID([] {}); }, "AndroidHelper", "CallBackGetAndroid",
         huge, "dropped", [&] { return id() == "old-id"; }},
        {"identifier: a kilobyte", [] { AdControl::Instance().GetAndroidID([] {}); }, "AndroidHelper",
         "CallBackGetAndroid", std::string(1024, 'a'), "is no identifier", [&] { return id() == "old-id"; }},
        {"identifier: garbage bytes", [] { AdControl::Instance().GetAndroidID([] {}); }, "AndroidHelper",
         "CallBackGetAndroid", Garbage().substr(0, 40), "",
         [&] {
             return savefile::Parse(ReadAll(StaticData::Instance().ArchiveFilePath)).status ==
                    savefile::ParseStatus::Ok;
         }},
        {"interstitial levels: one number", [] { AdControl::Instance().Parameter("level_again", [] {}); },
         "AndroidHelper", "CallBackAdMessage", "1", "胜利插屏异常", [] { return true; }},
        {"interstitial levels: text", [] { AdControl::Instance().Parameter("level_again", [] {}); }, "AndroidHelper",
         "CallBackAdMessage", "a#b", "胜利插屏异常", [] { return true; }},
        {"profile: no fields", [] { WeChatContral::Instance().Login([](bool) {}); }, "WeChat_AndroidHelps",
         "OnCompleteCallback", "justaname", "not taken as a nickname", [] { return true; }},
        {"message: unknown method", {}, "AndroidHelper", "NoSuchCallback", "x", "no message", [] { return true; }},
        {"message: unknown receiver",
         {},
         "Nobody",
         "AdCompleteCallbackAdd",
         "",
         "no object of that name",
         [] { return true; }},
        {"message: huge",
         {},
         "WeChat_AndroidHelps",
         "OnCompleteCallback",
         huge,
         "more than any answer can be",
         [] { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ask) c.ask();
        pb::log::ClearCaptured();
        script->PostAnswer(c.object, c.method, c.text);
        Frames(2);
        if (!c.log.empty()) {
            EXPECT_TRUE(pb::log::Contains(c.log)) << "no log line with " << c.log;
        }
        EXPECT_TRUE(c.sees());
    }
}

// ---- time server bodies, through the answer handler ----

class CorruptTimeAnswers : public testing_support::GameFixture {};

TEST_F(CorruptTimeAnswers, OnlyAPlausibleStampStartsTheServerClock) {
    struct Case {
        std::string body;
        bool ok;      // the request itself succeeded
        bool starts;  // the server clock starts from the answer
        std::string log;
    };
    std::vector<Case> cases = {
        {"1767607200000", true, true, "当前时间戳"},
        {"\"1767607200000\"", true, true, "当前时间戳"},
        {"", true, false, ""},
        {"17676", true, false, "not a usable time stamp"},
        {"176760720000", true, false, "not a usable time stamp"},  // cut: 1975
        {"-1767607200000", true, false, "not a usable time stamp"},
        {"1e400", true, false, "not a usable time stamp"},
        {"nan", true, false, "not a usable time stamp"},
        {"1767607200000abc", true, false, "not a usable time stamp"},
        {"{\"time\":1767607200000}", true, false, "not a usable time stamp"},
        {Garbage(), true, false, "not a usable time stamp"},
        {std::string(5000, '9'), true, false, "not a usable time stamp"},
        {"connection refused", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 30));
        singletons::ResetAll();
        pb::log::ClearCaptured();
        GameClock::OnServerTimeAnswer(c.body, c.ok);
        EXPECT_TRUE(GameClock::HasServerVerdict());
        EXPECT_EQ(GameClock::ServerTimeSuccess().Value(), c.starts);
        EXPECT_EQ(GameClock::ServerTimeFaild().Value(), !c.starts);
        if (!c.log.empty()) {
            EXPECT_TRUE(pb::log::Contains(c.log)) << "no log line with " << c.log;
        }
        pb::DateTime t = GameClock::GetGameTime1();
        if (c.starts) {
            EXPECT_EQ(t.Year(), 2026);
        } else {
            EXPECT_EQ(t, pb::clock::Now()) << "a failed answer leaves the device's time";
        }
        // A second answer never moves a clock that has its verdict.
        GameClock::OnServerTimeAnswer("1767607200000", true);
        EXPECT_EQ(GameClock::ServerTimeSuccess().Value(), c.starts);
    }
}
