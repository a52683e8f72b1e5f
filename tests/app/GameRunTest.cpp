#include <gtest/gtest.h>

#include <fstream>

#include "GameRun.h"
#include "core/StaticData.h"
#include "platform/Log.h"
#include "support/GameFixture.h"
#include "support/TempDir.h"

using testing_support::ResetGameWorld;
using testing_support::TempDir;

namespace {
GameOptions Headless(const TempDir& dir) {
    GameOptions o;
    o.headless = true;
    o.dataDir = dir.path().string();
    o.assetsDir = PAINTBOT_TEST_ASSETS;
    o.frames = 10;
    o.now = pb::DateTime::Make(2026, 3, 1, 9, 0, 0);
    return o;
}
}  // namespace

class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGameWorld(); }
    void TearDown() override { ResetGameWorld(); }
    TempDir dir;
};

TEST_F(GameRunTest, AHeadlessRunLoadsTablesMakesTheRecordAndDumpsState) {
    GameRun run(Headless(dir));
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.RunHeadless(), 0);
    EXPECT_FALSE(StaticData::Instance().hbDic.empty());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "persistentInfo.json"));
    auto j = run.DumpState();
    EXPECT_EQ(j["frames"], 10);
    EXPECT_EQ(j["record"]["Level"], 1);
    EXPECT_EQ(j["logErrors"], 0);
}

TEST_F(GameRunTest, ABadWorkbookStopsTheStartWithTheFileNamed) {
    auto bad = dir.path() / "bad.xlsx";
    std::ofstream(bad) << "not a zip";
    auto o = Headless(dir);
    o.tablesFile = bad.string();
    GameRun run(o);
    pb::log::ClearCaptured();
    EXPECT_FALSE(run.Start());
    EXPECT_TRUE(pb::log::Contains("bad.xlsx", pb::log::Level::Error));
}

#include "platform/Audio.h"
#include "ui/UiSeams.h"

TEST_F(GameRunTest, TheSoundSwitchesReachTheAudio) {
    GameRun run(Headless(dir));
    ASSERT_TRUE(run.Start());
    auto* audio = dynamic_cast<pb::NullAudio*>(&run.engine().audio());
    ASSERT_NE(audio, nullptr);
    PanelSeams().setPanel("YX", false);
    EXPECT_FALSE(audio->soundOn);
    PanelSeams().setPanel("YY", false);
    EXPECT_FALSE(audio->musicOn);
    PanelSeams().setPanel("YX", true);
    EXPECT_TRUE(audio->soundOn);
}

#include "ui/UIManager.h"

// Items a panel makes at run time are reached by script paths too.
TEST_F(GameRunTest, AScriptTapsAnItemOfAListThePanelMadeItself) {
    auto script = dir.path() / "tasks.txt";
    std::ofstream(script) << "wait 110\nwait 4s\ntap GamePanel.dayTaskBtn\nwait 2\n"
                             "tap DayTaskPanel.dayTaskItems[0].goBtn\nwait 2\n";
    auto o = Headless(dir);
    o.host = "script";
    o.scriptFile = script.string();
    o.frames = -1;
    GameRun run(o);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(run.RunHeadless(), 0);
    auto popups = run.DumpState()["popups"];
    EXPECT_NE(std::find(popups.begin(), popups.end(), "SignPanel"), popups.end()) << popups.dump();
}
