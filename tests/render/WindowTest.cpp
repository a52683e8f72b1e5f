// The desktop front-end in a real window under Xvfb, and its bad-environment paths: no display,
// no audio device, missing fonts.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GameRender.h"
#include "RenderFixture.h"
#include "maze/LevelSimulation.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/sdl/SdlAudio.h"
#include "support/GameFixture.h"
#include "support/Shell.h"
#include "support/TempDir.h"
#include "ui/UiScene.h"

using namespace pb;
using namespace render_test;

namespace {

using test_support::Ran;
using test_support::Shell;
// `command -v` exits with 0 only when the shell finds the program, so the tests can skip instead
// of failing on a machine without it.
bool HaveXvfb() { return Shell("command -v xvfb-run").code == 0; }
std::string Quote(const std::string& s) { return test_support::ShellQuote(s); }
// The libraries under X leave a few allocations for the process's end; they are not ours.
const char* kChildEnv = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy";

// Anything drawn in the paint's colour counts, not just floor tiles, so the result is meant to be
// compared with that of an earlier picture.
int PaintedIn(const Pixels& p) { return p.Count(0, 0, p.width(), p.height(), ToRgb(game_render::PaintedColor()), 2); }

// What runs inside Xvfb: a window, the largest level, mouse drags pushed through SDL's own event
// queue until one paints, then the loading panel; each step saved as a PNG.
TEST(WindowChild, PlaysInAWindow) {
    const char* out = std::getenv("PAINTBOT_WINDOW_CHILD");
    if (!out) GTEST_SKIP() << "runs only inside the Xvfb window test";
    testing_support::ResetGameWorld();
    paths::SetAssetsDir(PAINTBOT_TEST_ASSETS);
    std::string error;
    auto video = sdl::Video::Create(true, 405, 720, "涂涂机器人", error);
    ASSERT_TRUE(video) << error;
    maze::LevelSimulation sim;
    auto level = ShippedLevel(LargestShippedLevel());
    ASSERT_TRUE(level && sim.Build(*level));
    Engine& e = sim.engine();
    e.input().SetScreenSize({405, 720});
    auto frame = [&] {
        video->PumpEvents(e);
        e.Frame(1.f / 60.f);
        RenderGame(*video);
        video->Present();
    };
    auto save = [&](const char* name) {
        std::string err;
        ASSERT_TRUE(video->SaveScreenshot(std::string(out) + "/" + name, err)) << err;
        // And what the X server holds of the window, where the game updates it itself.
        if (video->frameCache()) {
            ASSERT_TRUE(video->SaveShownWindow(std::string(out) + "/shown-" + name, err)) << err;
        }
    };
    for (int i = 0; i < 5; ++i) frame();
    save("before.png");
    auto mouse = [&](Uint32 type, int x, int y) {
        SDL_Event ev{};
        ev.type = type;
        if (type == SDL_MOUSEMOTION) {
            ev.motion.x = x, ev.motion.y = y, ev.motion.state = SDL_BUTTON_LMASK;
        } else {
            ev.button.button = SDL_BUTTON_LEFT, ev.button.x = x, ev.button.y = y;
        }
        SDL_PushEvent(&ev);
        frame();
    };
    const int drags[4][2] = {{150, 0}, {-150, 0}, {0, -150}, {0, 150}};
    int remaining = sim.Remaining();
    for (const auto& d : drags) {
        mouse(SDL_MOUSEBUTTONDOWN, 200, 360);
        mouse(SDL_MOUSEMOTION, 200 + d[0] / 2, 360 + d[1] / 2);
        mouse(SDL_MOUSEMOTION, 200 + d[0], 360 + d[1]);
        mouse(SDL_MOUSEBUTTONUP, 200 + d[0], 360 + d[1]);
        for (int i = 0; i < 90; ++i) frame();
        if (sim.Remaining() < remaining) break;
    }
    ASSERT_LT(sim.Remaining(), remaining) << "no drag painted a tile";
    save("swiped.png");
    RegisterUiFramework();
    ASSERT_TRUE(BuildUiScene().ok());
    for (int i = 0; i < 3; ++i) frame();
    save("loading.png");
}

TEST(Window, UnderXvfbAMouseSwipePaintsAndTheLoadingTextIsDrawn) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    testing_support::TempDir dir;
    std::string cmd = "xvfb-run -a -s '-screen 0 800x900x24' env " + std::string(kChildEnv) +
                      " PAINTBOT_WINDOW_CHILD=" + Quote(dir.path().string()) + " timeout 120 /proc/" +
                      std::to_string(getpid()) + "/exe --gtest_filter=WindowChild.*";
    // /proc/<pid>/exe is this very test program.
    Ran r = Shell(cmd);
    ASSERT_EQ(r.code, 0) << r.output;
    auto before = Pixels::LoadPng((dir.path() / "before.png").string());
    auto swiped = Pixels::LoadPng((dir.path() / "swiped.png").string());
    auto loading = Pixels::LoadPng((dir.path() / "loading.png").string());
    ASSERT_TRUE(before && swiped && loading);
    EXPECT_EQ(swiped->width(), 405);
    EXPECT_EQ(swiped->height(), 720);
    EXPECT_GT(PaintedIn(*swiped), PaintedIn(*before) + 300);
    // The loading panel's title, 涂涂机器人, in its ink over the panel's colour.
    const Rgb panel{0xFF, 0xE7, 0xC2}, ink{0xE8, 0x55, 0x2B};
    int top = static_cast<int>((640 - 220 - 60) * 720 / 1280.f), h = 120 * 720 / 1280;
    EXPECT_GT(loading->Count(20, top, 365, h, ink, 12), 300);
    EXPECT_GT(loading->Differing(20, top, 365, h, panel, 8), 800);
    // The window, updated frame by frame only where a frame changed and without waiting for the
    // server, shows exactly what was drawn: after the start, a swipe and a whole new scene.
    // (Saved by the child wherever the frame cache is on, as on Xvfb's software renderer.)
    for (const char* name : {"before.png", "swiped.png", "loading.png"}) {
        if (!std::filesystem::exists(dir.path() / ("shown-" + std::string(name)))) continue;
        auto drawn = Pixels::LoadPng((dir.path() / name).string());
        auto shown = Pixels::LoadPng((dir.path() / ("shown-" + std::string(name))).string());
        ASSERT_TRUE(drawn && shown) << name;
        ASSERT_EQ(shown->width(), drawn->width());
        ASSERT_EQ(shown->height(), drawn->height());
        int differ = 0;
        for (int y = 0; y < drawn->height(); ++y)
            for (int x = 0; x < drawn->width(); ++x) differ += drawn->At(x, y) == shown->At(x, y) ? 0 : 1;
        EXPECT_EQ(differ, 0) << name;
    }
}

TEST(Window, TheProgramOpensItsWindowUnderXvfbAndSavesItsLastFrameOnClose) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    testing_support::TempDir dir;
    std::string shot = (dir.path() / "shot.png").string();
    // SDL turns the TERM signal into a window close: the program's teardown runs and the last
    // frame is saved.
    std::string cmd = "xvfb-run -a env " + std::string(kChildEnv) + " timeout -s TERM 8 " + Quote(PAINTBOT_GAME_EXE) +
                      " --data-dir " + Quote((dir.path() / "data").string()) + " --screenshot " + Quote(shot);
    // The exit code is not checked: timeout reports 124 when it had to send its signal, however
    // well the program closed. The saved picture is the proof that the teardown ran.
    Ran r = Shell(cmd);
    ASSERT_TRUE(std::filesystem::exists(shot)) << r.output;
    auto p = Pixels::LoadPng(shot);
    ASSERT_TRUE(p);
    // No size is given on the command line, so this is the program's default window.
    EXPECT_EQ(p->width(), 405);
    EXPECT_EQ(p->height(), 720);
    // A real X window, not a fallback driver.
    std::ifstream log(dir.path() / "data" / "paintbot.log");
    // The extra parentheses keep this from being parsed as a function declaration. A log that does
    // not exist reads as an empty string, and the search below then fails.
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("video: window 405x720 (x11)"), std::string::npos) << text << r.output;
}

// The window gets the game's icon and one renderer, named with its reason in one log line; the
// accelerated renderer (Mesa's OpenGL under Xvfb) draws the same screen as the software one.
TEST(Window, TheRendererIsPickedWithOneLineAndBothRenderersDrawTheGameScreen) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    testing_support::TempDir dir;
    struct Run {
        std::string log;
        std::optional<Pixels> shot;
    };
    // Runs the program once and returns its log and its last picture. The name keeps each run's
    // data directory and PNG apart; script.txt is shared and rewritten, which works because the
    // runs follow one another.
    auto run = [&](const std::string& name, const std::string& renderer) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the program opens the script.
        std::ofstream(dir.path() / "script.txt")
            << "wait 150\nscreenshot " << (dir.path() / (name + ".png")).string() << "\nquit\n";
        // An empty renderer adds no PAINTBOT_RENDERER to the command, which leaves the pick to the
        // program. A run that hangs is killed after 60 s and fails the exit code check.
        Ran r = Shell("xvfb-run -a -s '-screen 0 800x900x24' env " + std::string(kChildEnv) +
                      (renderer.empty() ? "" : " PAINTBOT_RENDERER=" + renderer) + " timeout -s KILL 60 " +
                      Quote(PAINTBOT_GAME_EXE) + " --data-dir " + Quote((dir.path() / name).string()) + " --script " +
                      Quote((dir.path() / "script.txt").string()));
        // EXPECT and not ASSERT, because ASSERT needs a function returning void and this lambda
        // returns a Run.
        EXPECT_EQ(r.code, 0) << r.output;
        std::ifstream log(dir.path() / name / "paintbot.log");
        Run out{std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>()), {}};
        out.shot = Pixels::LoadPng((dir.path() / (name + ".png")).string());
        return out;
    };
    auto count = [](const std::string& text, const std::string& needle) {
        int n = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return n;
    };
    Run picked = run("picked", "");
    EXPECT_EQ(count(picked.log, "video: renderer "), 1) << picked.log;
    EXPECT_EQ(count(picked.log, "window icon"), 0) << picked.log;
    Run soft = run("soft", "software");
    EXPECT_NE(soft.log.find("video: renderer software (PAINTBOT_RENDERER=software)"), std::string::npos) << soft.log;
    Run gl = run("gl", "accelerated");
    ASSERT_TRUE(soft.shot && gl.shot);
    // A request for the accelerated renderer can still end with the software one. Comparing the
    // pictures would then prove nothing, so the test skips and shows the log.
    if (gl.log.find("video: renderer software") != std::string::npos)
        GTEST_SKIP() << "no OpenGL under this Xvfb: " << gl.log;
    EXPECT_EQ(count(gl.log, "video: renderer "), 1) << gl.log;
    // The same screen drawn two ways (the scrolling notices and the guide may have moved on a little):
    // most pixels within a small step of the other's.
    ASSERT_EQ(gl.shot->width(), soft.shot->width());
    int far = 0, n = soft.shot->width() * soft.shot->height();
    // Count on a 1 x 1 box compares a single pixel: it gives 1 when each channel is within 40 of
    // the other picture's and 0 when not, and the zeros are added up.
    for (int y = 0; y < soft.shot->height(); ++y)
        for (int x = 0; x < soft.shot->width(); ++x) far += gl.shot->Count(x, y, 1, 1, soft.shot->At(x, y), 40) == 0;
    // For 405 x 720 pictures n is 291600, so fewer than 36450 pixels may differ.
    EXPECT_LT(far, n / 8) << far << " of " << n << " pixels differ";
}

TEST(Window, AScriptPlaysInTheWindowAndEndsAtItsQuitOrItsFailingLine) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    testing_support::TempDir dir;
    // Script, data directory and state dump are all named after the run, so the second run starts
    // without the first one's saved data.
    auto run = [&](const std::string& name, const std::string& script) {
        std::ofstream(dir.path() / (name + ".txt")) << script;
        return Shell("xvfb-run -a env " + std::string(kChildEnv) + " timeout -s KILL 60 " + Quote(PAINTBOT_GAME_EXE) +
                     " --data-dir " + Quote((dir.path() / name).string()) + " --script " +
                     Quote((dir.path() / (name + ".txt")).string()) + " --dump-state " +
                     Quote((dir.path() / (name + ".json")).string()));
    };
    // Level 1 is won by one swipe up; the dump at quit shows it, drawn frame by frame.
    Ran won = run("won", "wait 2s\nswipe up\nwait 30\nquit\n");
    ASSERT_EQ(won.code, 0) << won.output;
    std::ifstream in(dir.path() / "won.json");
    // With exceptions off, a missing or broken dump parses to a discarded value, which is not an
    // object. The next line then fails with the program's output instead of the test throwing.
    auto dump = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(dump.is_object()) << won.output;
    EXPECT_EQ(dump["level"]["file"], 1);
    EXPECT_EQ(dump["level"]["remaining"], 0);
    // The script's two waits alone make 150 frames: 2 s at 60 a second is 120, plus 30.
    EXPECT_GE(dump["frames"].get<int>(), 150);
    Ran bad = run("bad", "wait 5\ntap NoSuchPanel.button\nquit\n");
    EXPECT_EQ(bad.code, 1) << bad.output;
    EXPECT_NE(bad.output.find("line 2"), std::string::npos) << bad.output;
}

// The program as a player has it: once the game screen is up (its console says so), a real pointer
// drag through the X server (xdotool) swipes the robot up, which wins level 1; then the TERM
// signal closes the window and the teardown writes the dump.
TEST(Window, ARealMouseDragInTheProgramsWindowWinsTheFirstLevel) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    if (Shell("command -v xdotool").code != 0)
        GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it)";
    testing_support::TempDir dir;
    auto at = [&](const char* name) { return Quote((dir.path() / name).string()); };
    // The script starts the game in the background and polls its output for the line that marks
    // the game screen, giving up after 300 waits of 0.2 s, about a minute. The drag goes up from y
    // 500 to 300 with pauses between its steps, so the game can see it move over several frames
    // instead of in one jump. `wait` comes last, which makes the game's exit code the script's
    // own.
    std::ofstream(dir.path() / "drive.sh")
        << "env " << kChildEnv << " " << Quote(PAINTBOT_GAME_EXE) << " --data-dir " << at("data") << " --dump-state "
        << at("dump.json") << " >" << at("game.out") << " 2>&1 &\n"
        << "game=$!\n"
        << "n=0; until grep -q '开始游戏' " << at("game.out") << " 2>/dev/null; do\n"
        << "  n=$((n + 1)); [ $n -gt 300 ] && { echo 'the game screen never came up'; kill $game; exit 1; }; sleep "
           "0.2\n"
        << "done\n"
        << "w=$(timeout 30 xdotool search --sync --classname paintbot | head -1)\n"
        << "sleep 1\n"
        << "xdotool mousemove --window \"$w\" 200 500 mousedown 1 sleep 0.1 mousemove --window \"$w\" 200 420 "
           "sleep 0.1 mousemove --window \"$w\" 200 300 sleep 0.1 mouseup 1\n"
        << "sleep 2\n"
        << "kill -TERM $game\n"
        << "wait $game\n";
    // The whole script runs inside one xvfb-run, so the game and xdotool share a display. The 120
    // s limit covers the slowest start and the 30 s window search.
    Ran r = Shell("timeout -s KILL 120 xvfb-run -a -s '-screen 0 800x900x24' sh " + at("drive.sh"));
    std::ifstream out(dir.path() / "game.out");
    // The game wrote to a file and not to the shell, so its output is added here for the failure
    // messages below.
    r.output += std::string((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    ASSERT_EQ(r.code, 0) << r.output;
    std::ifstream in(dir.path() / "dump.json");
    auto dump = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(dump.is_object()) << r.output;
    EXPECT_EQ(dump["level"]["file"], 1);
    EXPECT_EQ(dump["level"]["remaining"], 0) << r.output;
}

TEST(Window, WithoutADisplayTheProgramSuggestsHeadless) {
    testing_support::TempDir dir;
    // The display variables are removed because on a desktop the program would inherit them and
    // open a real window. If it started anyway, timeout would end it with 124, not the 1 expected
    // below.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(kChildEnv) +
                      " timeout 20 " + Quote(PAINTBOT_GAME_EXE) + " --data-dir " +
                      Quote((dir.path() / "data").string());
    Ran r = Shell(cmd);
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

class Backend : public testing_support::GameFixture {};

TEST_F(Backend, AMissingFontFallsBackAndNoFontIsAClearError) {
    const std::string noto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    const std::string wqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    // Either font will do, and the number given with the path depends on the file: 2 for the Noto
    // collection, 0 for the other. The two must be changed together.
    std::string installed = std::filesystem::exists(wqy) ? wqy : noto;
    std::string error;
    // The first candidate does not exist, so a Video can be created only by moving on to the
    // second.
    sdl::SetFontCandidatesForTests({{"/nonexistent/NotoSansCJK.ttc", 2}, {installed, installed == noto ? 2 : 0}});
    {
        // The block destroys this Video before the candidates are replaced and another is created.
        auto v = sdl::Video::Create(false, 64, 64, "", error);
        ASSERT_TRUE(v) << error;
        EXPECT_EQ(v->font().file, installed);
        EXPECT_TRUE(log::Contains("/nonexistent/NotoSansCJK.ttc"));
        // It draws Chinese with the fallback.
        EXPECT_GT(v->MeasureText("涂色", 20).x, 20);
    }
    sdl::SetFontCandidatesForTests({{"/nonexistent/a.ttc", 0}, {"/nonexistent/b.ttf", 0}});
    auto none = sdl::Video::Create(false, 64, 64, "", error);
    // The candidate list outlives the call, so it is emptied as soon as the creation has been
    // tried, and later tests do not inherit the nonexistent paths.
    sdl::SetFontCandidatesForTests({});
    EXPECT_FALSE(none);
    EXPECT_NE(error.find("no CJK font"), std::string::npos) << error;
    EXPECT_NE(error.find("fonts-noto-cjk"), std::string::npos) << error;
}

TEST_F(Backend, NoAudioDeviceRunsSilentAndTheSwitchesAreObeyed) {
    // Copied into a string because setenv below may invalidate the pointer getenv returned.
    std::string was = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    // SDL has no driver of this name, so opening the audio fails even on a machine with a sound
    // card.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(sdl::SdlAudio::Create(), nullptr);
    EXPECT_TRUE(log::Contains("running silent"));
    // SDL's dummy driver accepts playback without hardware, so the mixer's channels can be checked
    // anywhere.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        auto audio = sdl::SdlAudio::Create();
        ASSERT_NE(audio, nullptr);
        audio->SetSoundOn(false);
        audio->Play("滑动");
        // -1 asks the mixer how many channels are playing in all.
        EXPECT_EQ(Mix_Playing(-1), 0);
        audio->SetSoundOn(true);
        audio->Play("滑动");
        EXPECT_GE(Mix_Playing(-1), 1);
        audio->SetMusicOn(false);
        audio->Play("背景音乐");
        // Only channel 0, the music's, is asked, since the effect started above may still be
        // playing on another.
        EXPECT_EQ(Mix_Playing(0), 0);
        audio->SetMusicOn(true);  // the music asked for while off starts now
        EXPECT_EQ(Mix_Playing(0), 1);
        audio->Stop("背景音乐");
        EXPECT_EQ(Mix_Playing(0), 0);
    }
    // Puts the variable back for the tests that follow; one that was unset, or set but empty, ends
    // up unset.
    if (was.empty()) unsetenv("SDL_AUDIODRIVER");
    else setenv("SDL_AUDIODRIVER", was.c_str(), 1);
}

}  // namespace
