/*
 * Starts whole games without a window and checks what they leave behind: files, log lines, audio
 * flags and the JSON from DumpState. The fixture resets the process-wide game state around each
 * test and supplies a temporary folder, so every run begins as a new player. Tests of the
 * interface write a text script into that folder, and PopUpsAfter plays it and returns the pop-ups
 * still open.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "GameRun.h"
#include "core/StaticData.h"
#include "platform/Log.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"

using testing_support::ResetGameWorld;
using testing_support::TempDir;

namespace {
GameOptions Headless(const TempDir& dir) {
    GameOptions o = testing_support::HeadlessOptions(dir.path());
    o.frames = 10;
    return o;
}
}  // namespace

class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGameWorld(); }
    // Each GameRun is local to a test body or helper, so it is destroyed before this reset clears
    // the state it was using.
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
    // Any error logged on an ordinary start fails here, even if the run itself returned 0.
    EXPECT_EQ(j["logErrors"], 0);
}

TEST_F(GameRunTest, ABadWorkbookStopsTheStartWithTheFileNamed) {
    auto bad = dir.path() / "bad.xlsx";
    // An .xlsx workbook is a zip archive, so plain text fails as soon as it is opened.
    std::ofstream(bad) << "not a zip";
    auto o = Headless(dir);
    o.tablesFile = bad.string();
    GameRun run(o);
    // Cleared after construction, so the error found below must come from Start.
    pb::log::ClearCaptured();
    EXPECT_FALSE(run.Start());
    EXPECT_TRUE(pb::log::Contains("bad.xlsx", pb::log::Level::Error));
}

#include "platform/Audio.h"
#include "ui/UiImports.h"

TEST_F(GameRunTest, TheSoundSwitchesReachTheAudio) {
    GameRun run(Headless(dir));
    ASSERT_TRUE(run.Start());
    // The headless engine plays through NullAudio, whose public flags show whether a switch
    // arrived.
    auto* audio = dynamic_cast<pb::NullAudio*>(&run.engine().audio());
    ASSERT_NE(audio, nullptr);
    UiImports::Get().setPanel("YX", false);
    EXPECT_FALSE(audio->soundOn);
    UiImports::Get().setPanel("YY", false);
    EXPECT_FALSE(audio->musicOn);
    UiImports::Get().setPanel("YX", true);
    EXPECT_TRUE(audio->soundOn);
}

#include "ui/UIManager.h"

namespace {
// The pop-ups open after a headless run of the script (with the scripted host), which must succeed.
nlohmann::json PopUpsAfter(const TempDir& dir, const std::string& text) {
    auto script = dir.path() / "script.txt";
    std::ofstream(script) << text;
    auto o = Headless(dir);
    o.host = "script";
    o.scriptFile = script.string();
    // Replaces the ten frames set by Headless, which would be over during the scripts' first wait.
    o.frames = -1;
    GameRun run(o);
    // Failures come back as JSON strings, so the caller's comparison fails and prints the reason.
    if (!run.Start()) return "no start";
    if (int code = run.RunHeadless(); code != 0) return "exit code " + std::to_string(code);
    return run.DumpState()["popups"];
}
}  // namespace

// Items a panel makes at run time are reached by script paths too.
TEST_F(GameRunTest, AScriptTapsAnItemOfAListThePanelMadeItself) {
    auto popups = PopUpsAfter(dir,
                              "wait 110\nwait 4s\ntap GamePanel.dayTaskBtn\nwait 2\n"
                              "tap DayTaskPanel.dayTaskItems[0].goBtn\nwait 2\n");
    ASSERT_TRUE(popups.is_array()) << popups.dump();
    EXPECT_NE(std::find(popups.begin(), popups.end(), "SignPanel"), popups.end()) << popups.dump();
}

// The newest pop-up is on top: the back key's exit panel over an open panel takes the tap.
TEST_F(GameRunTest, ThePopUpOpenedLastIsOnTop) {
    // If the tap went to the panel underneath, ExitPanel would still be in the list; only the
    // first panel may remain.
    auto popups = PopUpsAfter(dir,
                              "wait 110\nwait 4s\ntap GamePanel.newPeopleBtn\nwait 2\nkey back\nwait 2\n"
                              "tap ExitPanel.closeBtn\nwait 2\n");
    EXPECT_EQ(popups, nlohmann::json::array({"NewPeopleCashPanel"})) << popups.dump();
}

#ifdef PAINTBOT_HAVE_SDL
// A script's picture of a headless run is the reference screen, drawn offscreen.
TEST_F(GameRunTest, AScriptTakesAPictureOfAHeadlessRun) {
    auto script = dir.path() / "shot.txt";
    auto shot = dir.path() / "shot.png";
    std::ofstream(script) << "wait 30\nscreenshot " << shot.string() << "\nscreenshot /nonexistent/dir/x.png\n";
    auto o = Headless(dir);
    o.scriptFile = script.string();
    GameRun run(o);
    ASSERT_TRUE(run.Start());
    // The second picture cannot be written: its line fails the run.
    EXPECT_EQ(run.RunHeadless(), 1);
    std::ifstream png(shot, std::ios::binary);
    // A PNG begins with an 8-byte signature, then the header chunk's length and type, 4 bytes
    // each. Width is therefore at byte 16 and height at byte 20, and 24 bytes are enough.
    unsigned char head[24] = {};
    ASSERT_TRUE(png.read(reinterpret_cast<char*>(head), sizeof head));
    // PNG stores numbers with the high byte first: 0, 0, 2, 208 is 2 * 256 + 208 = 720.
    auto be32 = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
    EXPECT_EQ(be32(16), 720);
    EXPECT_EQ(be32(20), 1280);
    EXPECT_TRUE(pb::log::Contains("script line 3: screenshot /nonexistent/dir/x.png", pb::log::Level::Error));
}
#endif
