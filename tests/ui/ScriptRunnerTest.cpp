// The automation script: parsing, each command, failing lines and the state dump.
#include <fstream>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/FileIO.h"
#include "ui/ScriptRunner.h"
#include "ui/SetPanel.h"
#include "ui/StateDump.h"
#include "ui/UiImports.h"

using namespace pb;
using nlohmann::json;

TEST(ScriptParseTest, GoodAndBadLines) {
    struct Case {
        const char* line;
        int commands;       // 0: a blank or comment line
        const char* error;  // empty: parses
    } cases[] = {
        {"wait 10", 1, ""},
        {"wait 0.5s", 1, ""},
        {"  # only a comment", 0, ""},
        {"", 0, ""},
        {"swipe left # go", 1, ""},
        {"tap DayTaskPanel.dayTaskItems[0].getBtn", 1, ""},
        {"touch down 360 640", 1, ""},
        {"touch move 10.5 20", 1, ""},
        {"touch up", 1, ""},
        {"key back", 1, ""},
        {"host WeChat_AndroidHelps Callback {\"code\": 0} ok", 1, ""},
        {"host AndroidControl Callback", 1, ""},
        {"solve", 1, ""},
        {"dump -", 1, ""},
        {"quit", 1, ""},
        {"wait", 0, "usage: wait N | wait Ns"},
        {"wait -3", 0, "wait: '-3' is not a number of frames"},
        {"wait 1.5", 0, "is not a number of frames"},
        {"wait xs", 0, "is not a number of seconds"},
        {"swipe sideways", 0, "swipe: 'sideways' is not left, right, up or down"},
        {"tap", 0, "usage: tap Class.field"},
        {"touch down 1", 0, "usage: touch down X Y"},
        {"touch down a b", 0, "touch: X and Y must be numbers"},
        {"touch press", 0, "touch: 'press' is not down, move or up"},
        {"key home", 0, "key: 'home' is not back"},
        {"host obj", 0, "usage: host OBJECT METHOD [TEXT]"},
        {"dump", 0, "usage: dump FILE|-"},
        {"screenshot", 0, "usage: screenshot FILE.png"},
        {"quit now", 0, "usage: quit"},
        {"jump", 0, "unknown command 'jump'"},
    };
    // An entry's error is looked for inside the returned message, so a row may give only the part
    // that matters, such as "is not a number of frames". The command count is compared only for
    // lines that should parse; the 0 in a failing row is never read.
    for (auto& c : cases) {
        std::vector<ScriptCommand> out;
        std::string err = ScriptRunner::Parse(c.line, 7, out);
        if (*c.error) {
            EXPECT_NE(err.find(c.error), std::string::npos) << c.line << " -> " << err;
        } else {
            EXPECT_EQ(err, "") << c.line;
            EXPECT_EQ(static_cast<int>(out.size()), c.commands) << c.line;
        }
    }
    std::vector<ScriptCommand> out;
    // Two blanks stand before the text and " #x " follows it. The comment is cut off and the ends
    // are trimmed, but the blank inside the text stays, so exactly {"a": 1} is left. The 3 passed
    // in comes back as the command's own line number.
    ScriptRunner::Parse("host WeChat_AndroidHelps Callback  {\"a\": 1} #x ", 3, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].line, 3);
    EXPECT_EQ(out[0].method, "Callback");
    EXPECT_EQ(out[0].text, "{\"a\": 1}");

    ScriptRunner r;
    EXPECT_FALSE(r.Load("wait 1\n# fine\nswipe nowhere\nquit\n"));
    EXPECT_EQ(r.loadResult().line, 3);
    EXPECT_EQ(r.loadResult().exitCode(), 1);
    EXPECT_TRUE(r.commands().empty());  // nothing runs from a bad script
}

namespace {
// Runs scripts against the real scene, so names such as SetPanel.yy resolve to real panels and
// fields. The base SetUp registers the interface framework before the scene is built on it. A
// scene that fails to build is a fatal failure in SetUp, and gtest then skips the test body.
class ScriptTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        scene = BuildUiScene();
        ASSERT_TRUE(scene.ok());
    }
    // Parse errors and run errors come back in the same result type, so a test checks line and
    // error the same way for both. Each call uses a new runner and counts its lines from 1, while
    // the engine and the panels keep the state that earlier scripts left.
    ScriptResult Run(const std::string& script) {
        ScriptRunner r;
        if (!r.Load(script)) return r.loadResult();
        return r.Run();
    }
    UiSceneResult scene;
};
}  // namespace

TEST_F(ScriptTest, TapsReachBoundButtonsAndRefuseWhatCannotBeTapped) {
    auto* set = UIManager::Instance().GetBase<SetPanel>();
    ScriptResult ok = Run("wait 1\ntap SetPanel.exitBtn\n");
    // The settings are hidden at start: the tap fails on line 2.
    EXPECT_FALSE(ok.ok);
    EXPECT_EQ(ok.line, 2);
    EXPECT_EQ(ok.error, "tap SetPanel.exitBtn: inactive");
    EXPECT_EQ(ok.Describe(), "line 2: tap SetPanel.exitBtn: inactive");

    UIManager::Instance().Show<SetPanel>();
    // The toggle yy starts on, so one tap turns it off. The tap on exitBtn has to come last
    // because it hides the panel, and a tap on anything in a hidden panel is refused as inactive.
    ScriptResult r = Run("wait 1\ntap SetPanel.yy\ntap SetPanel.exitBtn\n");
    EXPECT_TRUE(r.ok) << r.Describe();
    EXPECT_FALSE(set->yy->isOn());
    EXPECT_FALSE(set->gameObject()->activeSelf());

    // The script above closed the panel, so it is shown again; otherwise the SetPanel rows below
    // would fail as inactive instead of with their own errors. Switching off exitGame sets up the
    // "not interactable" row.
    UIManager::Instance().Show<SetPanel>();
    set->exitGame->interactable = false;
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"tap Nope.btn", "tap Nope.btn: no panel of class Nope"},
        {"tap SetPanel", "tap SetPanel: 'SetPanel' is not Class.field"},
        {"tap SetPanel.nope", "tap SetPanel.nope: SetPanel has no field nope"},
        {"tap SetPanel.yy[0]", "SetPanel.yy is not a list"},
        {"tap SetPanel.wxname", "tap SetPanel.wxname: not a button or toggle"},
        {"tap SetPanel.exitGame", "tap SetPanel.exitGame: not interactable"},
        {"tap SetPanel.closeyx", "inactive"},
        {"tap YinSiPage.CloseBtn", "inactive"},
        {"tap LoginPanel.fillText.x", "LoginPanel.fillText has no fields"},
    };
    for (auto& c : cases) {
        // The line under test is the third: a wait, a blank line, then the case. Getting 3 back
        // shows that blank lines are counted. The quit behind it would set the engine's quit flag
        // if the script ran on after the failure.
        ScriptResult f = Run(std::string("wait 2\n\n") + c.line + "\nquit\n");
        EXPECT_FALSE(f.ok) << c.line;
        EXPECT_EQ(f.line, 3) << c.line;
        EXPECT_NE(f.error.find(c.error), std::string::npos) << c.line << " -> " << f.error;
        EXPECT_FALSE(engine().quitRequested()) << c.line;  // lines after a failure do not run
    }

    // A pop-up over a button covers it.
    set->exitGame->interactable = true;
    // SetPanel stays open underneath ExitPanel, so the refusal comes from what lies on top at that
    // point and not from the state of yx itself.
    UIManager::Instance().Show("ExitPanel");
    ScriptResult covered = Run("wait 1\ntap SetPanel.yx\n");
    EXPECT_FALSE(covered.ok);
    EXPECT_NE(covered.error.find("covered by"), std::string::npos) << covered.error;
}

TEST_F(ScriptTest, WaitsTouchesKeysHostSolveAndQuit) {
    int f0 = engine().time().frameCount;
    EXPECT_TRUE(Run("wait 5\n").ok);
    // An exact count: "wait 5" advances five frames, with no extra frame for starting or ending
    // the script.
    EXPECT_EQ(engine().time().frameCount - f0, 5);
    float t0 = engine().time().time;
    EXPECT_TRUE(Run("wait 0.5s\n").ok);
    // Time moves in whole frames, so the wait may miss half a second by up to one frame of 1/60 s;
    // the 1e-4 covers float rounding.
    EXPECT_NEAR(engine().time().time - t0, 0.5f, 1.f / 60 + 1e-4);

    // A tap by touches in canvas units (origin bottom-left) reaches the same button.
    UIManager::Instance().Show<SetPanel>();
    auto* set = UIManager::Instance().GetBase<SetPanel>();
    Frames(1);
    // The position is read after a frame has run with the panel showing. Screen pixels can be
    // written into the script as canvas units because the two are equal at the reference size.
    Vector2 at = ScreenCenterOf(*set->yy->gameObject()->GetComponent<RectTransform>());
    // The "wait 1" between down and up gives the input pass a frame in which to see the press
    // before the release. The last wait gives it one to handle the release, so yy has changed when
    // the script returns.
    std::string touches =
        "touch down " + std::to_string(at.x) + " " + std::to_string(at.y) + "\nwait 1\ntouch up\nwait 1\n";
    EXPECT_TRUE(Run(touches).ok);
    EXPECT_FALSE(set->yy->isOn());

    // The script only queues the key. It reads as down during the next frame, so exactly one frame
    // is run before the check.
    Run("key back\n");
    Frames(1);
    EXPECT_TRUE(engine().input().GetKeyDown(Key::Back));

    // The line parses, since any object and method names are accepted; it fails only when run,
    // because no host hook has been set at this point.
    ScriptResult noHost = Run("host AndroidControl Callback x\n");
    EXPECT_FALSE(noHost.ok);
    EXPECT_EQ(noHost.error, "host AndroidControl Callback: no host transport in this run");
    std::vector<std::string> delivered;
    // A hook reports back by its string: empty means success, and anything else becomes the
    // command's error, as solve shows just below. The list is captured by reference and so must
    // outlive every call of the hook.
    UiImports::Get().automation.host = [&](const std::string& o, const std::string& m, const std::string& t) {
        delivered.push_back(o + "|" + m + "|" + t);
        return std::string();
    };
    UiImports::Get().automation.solve = [] { return std::string("no solution for this level"); };
    ScriptResult solved = Run("host WeChat_AndroidHelps Callback a b  c\nsolve\n");
    EXPECT_EQ(delivered, (std::vector<std::string>{"WeChat_AndroidHelps|Callback|a b  c"}));
    EXPECT_EQ(solved.line, 2);
    EXPECT_EQ(solved.error, "solve: no solution for this level");

    // Quitting is a success: ok and quit are both set, and the engine is asked to stop. The line
    // after it must still parse, as Load checks the whole script first.
    ScriptResult q = Run("quit\nwait 100\n");
    EXPECT_TRUE(q.ok);
    EXPECT_TRUE(q.quit);
    EXPECT_TRUE(engine().quitRequested());
}

TEST_F(ScriptTest, DumpWritesTheStateObject) {
    // The game's own values reach the dump through these hooks, so the test can supply known ones.
    // The panel and pop-up parts come from the real scene.
    UiImports::Get().automation.state = [] { return std::string("Playing"); };
    UiImports::Get().automation.record = [] { return json{{"levelindex", 3}}; };
    UiImports::Get().automation.tip = [] { return std::string("已经是最后一关"); };
    UIManager::Instance().Show<SetPanel>();
    UIManager::Instance().Show("ExitPanel");
    auto path = (dataDir() / "state.json").string();
    ASSERT_TRUE(Run("wait 1\ndump " + path + "\n").ok);
    auto text = fs::ReadFile(path);
    ASSERT_TRUE(text.ok());
    json j = json::parse(text.data);
    // Every top-level key must be there, including those this test supplies no value for, so a
    // reader of the dump need not test for missing keys.
    for (const char* k :
         {"record", "state", "normal", "popups", "panels", "tip", "level", "analytics", "hostCalls", "logErrors"})
        EXPECT_TRUE(j.contains(k)) << k;
    EXPECT_EQ(j["state"], "Playing");
    EXPECT_EQ(j["record"]["levelindex"], 3);
    EXPECT_EQ(j["tip"], "已经是最后一关");
    EXPECT_EQ(j["normal"], "LoginPanel");
    // A list of two plain strings makes a JSON array, and its order is the order in which the
    // pop-ups were shown. The outer parentheses keep the macro from splitting its arguments at the
    // comma.
    EXPECT_EQ(j["popups"], (json{"SetPanel", "ExitPanel"}));
    EXPECT_FALSE(j["panels"].contains("YinSiPage"));  // hidden panels are not listed
    const json& set = j["panels"]["SetPanel"];
    EXPECT_EQ(set["exitBtn"]["active"], true);
    EXPECT_EQ(set["exitBtn"]["interactable"], true);
    EXPECT_EQ(set["exitGame"]["text"], "退出游戏");
    EXPECT_EQ(set["closeyy"]["active"], false);
    // Nothing has tapped yy in this test, so it still has its starting value.
    EXPECT_EQ(set["yy"]["isOn"], true);
    EXPECT_TRUE(j["panels"]["LoginPanel"]["fillImage"].contains("fill"));
    // The dump holds the count from the moment it was written, while the right side is read now.
    // They agree only as long as no step in between logs an error.
    EXPECT_EQ(j["logErrors"], pb::log::ErrorCount());

    // Under a plain file no folder can be made.
    ASSERT_TRUE(fs::WriteFileAtomic(dataDir() / "plain", "x"));
    std::string blocked = (dataDir() / "plain" / "x.json").string();
    ScriptResult bad = Run("dump " + blocked + "\n");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("dump: cannot write " + blocked), std::string::npos);
}
