// What the command line decides before and during a run: bad start-up input stops the real program
// at once with one line, the test buttons answer only in a development run (--dev), and a double
// tap on a video button asks the host for one video.
#include <cstdio>
#include <fstream>
#include <functional>
#include <sys/wait.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "GameRun.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using testing_support::ResetGameWorld;
using testing_support::TempDir;

namespace {

struct Ran {
    int code = -1;
    std::string output;  // standard output and error
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a command line (in the folder cwd, when given), bounded in time.
Ran Shell(const std::string& cmd, const std::string& cwd = {}) {
    Ran r;
    std::string line = (cwd.empty() ? "" : "cd " + Quote(cwd) + " && ") + "timeout 120 " + cmd + " 2>&1";
    if (FILE* p = ::popen(line.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        int st = ::pclose(p);
        r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

size_t Lines(const std::string& s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

TEST(StartOptionsTest, BadStartUpInputStopsAtOnceWithOneLine) {
    TempDir dir;
    const fs::path empty = dir.path() / "empty", other = dir.path() / "other", missing = dir.path() / "missing";
    fs::create_directories(empty);
    fs::create_directories(other / "Level");
    std::ofstream(other / "notes.txt") << "not the game's assets\n";
    const fs::path data = dir.path() / "data";
    const std::string game =
        std::string(PAINTBOT_GAME_EXE) + " --headless --frames 5 --data-dir " + Quote(data.string());
    struct Case {
        std::string command;
        std::string line;  // the one line, or a part of it
        std::string cwd = {};
    } cases[] = {
        {game + " --assets " + Quote(missing.string()),
         "paintbot: --assets \"" + missing.string() + "\": no such folder (looked at " + missing.string() + ")"},
        // A relative folder is named as given and as the path the game looked at.
        {game + " --assets missing",
         "paintbot: --assets \"missing\": no such folder (looked at " + missing.string() + ")", dir.path().string()},
        {game + " --assets " + Quote(empty.string()),
         "paintbot: --assets \"" + empty.string() + "\": the folder is empty (looked at " + empty.string() + ")"},
        {game + " --assets " + Quote(other.string()), "no ui/game_scene.json in it"},
        {game + " --assets " + Quote((other / "notes.txt").string()), "not a folder"},
        {game + " --time-server ftp://x",
         "paintbot: --time-server wants an http://host[:port][/path] URL, got \"ftp://x\""},
        {game + " --time-server localhost:80", "got \"localhost:80\" (bad URL: no scheme"},
        {game + " --time-server ''", "got \"\" (bad URL: empty)"},
        {game + " --time-server https://127.0.0.1/", "https is not supported"},
        {game + " --time-server http://", "no host"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Ran r = Shell(c.command, c.cwd);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(Lines(r.output), 1u) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(data)) << "nothing is made before the input is known good";
    }
    // The good forms still start; --help names the development switch.
    Ran ok = Shell(game + " --time-server http://127.0.0.1:9/ --assets " + Quote(PAINTBOT_TEST_ASSETS));
    EXPECT_EQ(ok.code, 0) << ok.output;
    Ran help = Shell(std::string(PAINTBOT_GAME_EXE) + " --help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.output.find("--dev"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("never in a player's game"), std::string::npos) << help.output;
}

namespace {

class StartRunTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGameWorld(); }
    void TearDown() override { ResetGameWorld(); }

    // A whole headless run of the script with the scripted host; the state dump at its end.
    nlohmann::json RunScript(const std::string& text, bool dev) {
        TempDir dir;
        auto script = dir.path() / "script.txt";
        std::ofstream(script) << text;
        GameOptions o = testing_support::HeadlessOptions(dir.path() / "data");
        o.host = "script";
        o.scriptFile = script.string();
        o.dev = dev;
        nlohmann::json dump;
        {
            GameRun run(o);
            if (!run.Start()) return "no start";
            if (int code = run.RunHeadless(); code != 0) return "exit code " + std::to_string(code);
            dump = run.DumpState();
        }
        ResetGameWorld();
        return dump;
    }
};

std::string Opened(const std::string& gameButton) {
    return "wait 110\nwait 4s\ntap GamePanel." + gameButton + "\nwait 2\n";
}

}  // namespace

// The test button's place on each panel: in a player's game a touch there changes nothing (the
// record is that of a run without the touch); in a development run the same touch fills progress.
TEST_F(StartRunTest, TestButtonsAnswerOnlyInADevelopmentRun) {
    struct Case {
        const char* gameButton;
        const char* panel;
        const char* testButton;
        int x, y;  // the test button's centre on the canvas
        std::function<bool(const nlohmann::json& record)> filled;
    } cases[] = {
        {"cashBtn", "CashPanel", "testBtn", 70, 80,
         [](const nlohmann::json& r) { return r["hBFill"] > 0 && r["levelindex"] == 201; }},
        {"newPeopleBtn", "NewPeopleCashPanel", "TestBtn", 70, 90,
         [](const nlohmann::json& r) { return r["cashMoney"] == 1 && r["newPeopleDayFills"] == 4; }},
        {"pinMoneyBtn", "YaSuiPanel", "TestBtn", 70, 80,
         [](const nlohmann::json& r) { return r["pinMoneyItems"][0]["fill"] > 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        const std::string touch = fmt::format("touch down {} {}\nwait 1\ntouch up\nwait 2\n", c.x, c.y);
        nlohmann::json without = RunScript(Opened(c.gameButton) + "wait 1\nwait 2\n", false);
        nlohmann::json player = RunScript(Opened(c.gameButton) + touch, false);
        nlohmann::json dev = RunScript(Opened(c.gameButton) + touch, true);
        ASSERT_TRUE(player.is_object() && dev.is_object() && without.is_object()) << player << dev << without;
        EXPECT_EQ(player["popups"], nlohmann::json::array({c.panel}));
        EXPECT_EQ(player["panels"][c.panel][c.testButton]["active"], false);
        EXPECT_EQ(player["record"], without["record"]);
        EXPECT_FALSE(c.filled(player["record"]));
        EXPECT_EQ(dev["panels"][c.panel][c.testButton]["active"], true);
        EXPECT_TRUE(c.filled(dev["record"])) << dev["record"];
    }
    // A script cannot tap a hidden button either: the line fails the run.
    EXPECT_EQ(RunScript(Opened("cashBtn") + "tap CashPanel.testBtn\n", false), "exit code 1");
}

// A double tap on a video button asks the host once; its answer frees the button for the next video.
TEST_F(StartRunTest, ADoubleTapAsksTheHostForOneVideo) {
    nlohmann::json d = RunScript(Opened("pinMoneyBtn") +
                                     "tap YaSuiPanel.adGetBtn\ntap YaSuiPanel.adGetBtn\n"
                                     "host AndroidHelper AdCompleteCallbackAdd\nwait 2\n"
                                     "tap YaSuiPanel.adGetBtn\nwait 2\n",
                                 false);
    ASSERT_TRUE(d.is_object()) << d;
    std::vector<nlohmann::json> videos;
    for (const auto& c : d["hostCalls"])
        if (c["method"] == "showRwAd") videos.push_back(c["args"]);
    EXPECT_EQ(videos, (std::vector<nlohmann::json>(2, nlohmann::json::array({"lhq_video"}))));
    EXPECT_EQ(d["record"]["pinVedioNum"], 19) << "the day's 20, one video watched and paid";
    EXPECT_EQ(d["record"]["vedioNum"], 1);
}
