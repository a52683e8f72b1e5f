// How often the whole game writes its files: every write of the data folder is seen with the
// frame it happened in.
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "GameRun.h"
#include "core/GameData.h"
#include "core/SaveFile.h"
#include "core/StaticData.h"
#include "maze/BattelManger.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"
#include "time/ReckonTime.h"
#include "ui/ScriptRunner.h"

using testing_support::ResetGameWorld;
using testing_support::TempDir;

namespace {

class SaveWrites : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameWorld();
        pb::log::ClearCaptured();
        pb::fs::SetWriteObserver([this](const std::filesystem::path& p) {
            writes.push_back({run ? run->engine().time().frameCount : -1, p.filename().string()});
        });
    }
    void TearDown() override {
        run.reset();
        pb::fs::SetWriteObserver(nullptr);
        ResetGameWorld();
    }

    // Starts the game and lets the loading panel open the game screen.
    void Start() {
        run = std::make_unique<GameRun>(testing_support::HeadlessOptions(dir.path()));
        ASSERT_TRUE(run->Start());
        Frames(110);
        writes.clear();
    }
    void Frames(int n) { run->engine().RunFrames(n); }
    std::string Script(const std::string& text) {
        ScriptRunner r;
        if (!r.Load(text)) return r.loadResult().Describe();
        ScriptResult res = r.Run();
        return res.ok ? std::string() : res.Describe();
    }
    int WritesOf(const std::string& file) const {
        int n = 0;
        for (auto& w : writes) n += w.file == file;
        return n;
    }
    // Files written more than once in one frame, with the frame.
    std::vector<std::string> Doubles() const {
        std::map<std::pair<int, std::string>, int> perFrame;
        for (auto& w : writes) ++perFrame[{w.frame, w.file}];
        std::vector<std::string> out;
        for (auto& [k, n] : perFrame)
            if (n > 1) out.push_back(fmt::format("{} x{} in frame {}", k.second, n, k.first));
        return out;
    }
    PlayerInfo OnDisk() const {
        return savefile::Parse(pb::fs::ReadFile(dir.path() / "persistentInfo.json").data).record;
    }
    int StoredSeconds() const {
        auto j = pb::SaveStore::Load(ReckonTime::DataKey);
        return j ? (*j)["Seconds"].get<int>() : -1;
    }

    struct Write {
        int frame;
        std::string file;
    };
    std::vector<Write> writes;
    TempDir dir;
    std::unique_ptr<GameRun> run;
};

// Level 1 won, its envelope opened through the video (host "none" answers at once), continued.
constexpr const char* kLevelWithEnvelope =
    "solve\nwait 1s\ntap HBPanel.openBtn\nwait 90\ntap HBPanel.goOnBtn1\nwait 10\n";

}  // namespace

TEST_F(SaveWrites, AnIdleMinuteWritesEachFileAtMostSixTimesAndAKillLosesAtMostTenSeconds) {
    Start();
    auto& p = GameData::Instance().PlayerInfo();
    float online = p.onLineTime;
    for (int s = 0; s < 60; ++s) {
        Frames(60);
        // What a kill now would find on disk: the counters at most ten seconds behind.
        EXPECT_GE(OnDisk().onLineTime, p.onLineTime - 10) << "second " << s;
        EXPECT_GE(StoredSeconds(), ReckonTime::GetRunTime_Second() - 10) << "second " << s;
    }
    EXPECT_GE(p.onLineTime, online + 59) << "the on-line counter ran";
    std::map<std::string, int> perFile;
    for (auto& w : writes) ++perFile[w.file];
    for (auto& [file, n] : perFile) EXPECT_LE(n, 6) << file;
    EXPECT_GE(WritesOf("persistentInfo.json"), 5) << "the counters are still saved";
    // Leaving the foreground writes what waits.
    run->engine().SetApplicationPaused(true);
    EXPECT_EQ(OnDisk().onLineTime, p.onLineTime);
    EXPECT_EQ(StoredSeconds(), ReckonTime::GetRunTime_Second());
}

TEST_F(SaveWrites, ALedgerChangeIsOnDiskBeforeTheNextFrameAndACounterWaits) {
    Start();
    Frames(700);  // the counters were just written: the next batch is some seconds away
    auto& gd = GameData::Instance();
    float before = gd.PlayerInfo().hB;
    // A change made during a frame, as every ledger operation is.
    run->engine().AddTimer(0, 0, [&] { gd.AddHB(0.5f); });
    Frames(1);
    EXPECT_FLOAT_EQ(OnDisk().hB, before + 0.5f);
    EXPECT_EQ(OnDisk(), gd.PlayerInfo()) << "the counters go with it";
    // A second on line only: not written at once, but within ten seconds.
    int writesBefore = WritesOf("persistentInfo.json");
    Frames(61);
    EXPECT_EQ(WritesOf("persistentInfo.json"), writesBefore);
    EXPECT_LT(OnDisk().onLineTime, gd.PlayerInfo().onLineTime);
    Frames(600);
    EXPECT_GE(OnDisk().onLineTime, gd.PlayerInfo().onLineTime - 10);
}

TEST_F(SaveWrites, ALevelWonWithItsEnvelopeCostsAtMostTwoRecordWrites) {
    Start();
    auto& p = GameData::Instance().PlayerInfo();
    ASSERT_EQ(Script(kLevelWithEnvelope), "");
    ASSERT_EQ(p.levelindex, 2) << "the next level started";
    ASSERT_GT(p.hB, 0.f) << "the envelope was paid";
    EXPECT_LE(WritesOf("persistentInfo.json"), 2);
}

TEST_F(SaveWrites, NoFileIsWrittenTwiceInOneFrameOverThirtyLevels) {
    Start();
    // The shipped play-through of levels 1 to 30 with their envelopes, from its second line on
    // (its first waits for the loading panel, done above).
    std::ifstream in(std::string(PAINTBOT_SOURCE_DIR) + "/bench/scripts/levels-1-30.txt");
    std::string script((std::istreambuf_iterator<char>(in)), {});
    script.replace(script.find("wait 110\n"), 9, "");
    if (auto at = script.find("dump -\n"); at != std::string::npos) script.replace(at, 7, "");
    ASSERT_EQ(Script(script), "");
    EXPECT_GE(GameData::Instance().PlayerInfo().levelindex, 31);
    EXPECT_EQ(Doubles(), std::vector<std::string>{});
    EXPECT_GT(WritesOf("UmengSave.dat.json"), 0);
}

// ---- start-up over a damaged or unreadable save, through the program ----

TEST_F(SaveWrites, ARepairedRecordIsToldOnceOnScreen) {
    auto rec = PlayerInfo::NewRecord(pb::DateTime::Make(2026, 2, 1, 8, 0, 0), 70.f);
    rec.hB = 3.5f;
    std::string text = savefile::Write(rec) + "\n";
    text.replace(text.find("\"hB\":3.5"), 8, "\"hC\":3.5");
    std::ofstream(dir.path() / "persistentInfo.json") << text;
    Start();
    EXPECT_EQ(GameData::Instance().PlayerInfo().hB, 3.5f);
    Frames(120);
    EXPECT_EQ(BattelManger::Instance().lastTip(), StaticData::kRepairedNotice);
    EXPECT_EQ(StaticData::Instance().loadNotice, "") << "told once";
}

TEST_F(SaveWrites, AnUnreadableSaveStopsTheStartAndIsLeftAlone) {
    std::filesystem::create_directory(dir.path() / "persistentInfo.json");
    run = std::make_unique<GameRun>(testing_support::HeadlessOptions(dir.path()));
    EXPECT_FALSE(run->Start());
    EXPECT_TRUE(pb::log::Contains("cannot be read", pb::log::Level::Error));
    run.reset();
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "persistentInfo.json"));
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find("persistentInfo.json."), std::string::npos) << e.path();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "store"));
}
