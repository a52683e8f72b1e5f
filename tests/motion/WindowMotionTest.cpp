// The win and the money in a real window under Xvfb: the program plays level 1 from a script
// and saves pictures during the celebration and while the coins fly to the bar; the pictures
// must show them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "support/Shell.h"
#include "support/TempDir.h"

using namespace render_test;

namespace {

using test_support::Ran;
using test_support::Shell;
std::string Quote(const std::string& s) { return test_support::ShellQuote(s); }

// The confetti's papers (their lit side; not the blue, which is also level 1's paint) and the
// coin's rim and face.
const Rgb kConfetti[] = {
    {0xE8, 0x55, 0x2B}, {0xFF, 0xC9, 0x40}, {0x2E, 0xB8, 0x72}, {0xE0, 0x4F, 0xA0}, {0x8E, 0x5B, 0xE8}};
int ConfettiIn(const Pixels& p, int x, int y, int w, int h) {
    int n = 0;
    for (const Rgb& c : kConfetti) n += p.Count(x, y, w, h, c, 10);
    return n;
}
const Rgb kCoinRim{0xE0, 0xA2, 0x1B}, kCoinFace{0xFF, 0xD4, 0x60};
int CoinIn(const Pixels& p, int x, int y, int w, int h) {
    return p.Count(x, y, w, h, kCoinRim, 14) + p.Count(x, y, w, h, kCoinFace, 18);
}

}  // namespace

TEST(WindowMotion, TheWinThrowsConfettiAndTheCreditedCoinsFlyToTheBar) {
    if (Shell("command -v xvfb-run").code != 0) GTEST_SKIP() << "xvfb-run is not installed";
    testing_support::TempDir dir;
    auto at = [&](const char* name) { return (dir.path() / name).string(); };
    // Level 1 is won by one swipe up. The envelope panel opens after the celebration; the new
    // player's envelope opens without a video and credits at once, and the coins fly.
    std::ofstream(dir.path() / "play.txt") << "wait 2s\n"
                                           << "screenshot " << at("before.png") << "\n"
                                           << "swipe up\n"
                                           << "wait 36\n"
                                           << "screenshot " << at("confetti.png") << "\n"
                                           << "wait 60\n"
                                           << "tap HBPanel.openBtn\n"
                                           << "wait 20\n"
                                           << "screenshot " << at("flight.png") << "\n"
                                           << "wait 90\n"
                                           << "screenshot " << at("landed.png") << "\n"
                                           << "quit\n";
    Ran r = Shell(
        "timeout -s KILL 120 xvfb-run -a -s '-screen 0 800x900x24' env ASAN_OPTIONS=detect_leaks=0 "
        "SDL_AUDIODRIVER=dummy " +
        Quote(PAINTBOT_GAME_EXE) + " --data-dir " + Quote(at("data")) + " --script " + Quote(at("play.txt")));
    ASSERT_EQ(r.code, 0) << r.output;
    auto before = Pixels::LoadPng(at("before.png"));
    auto confetti = Pixels::LoadPng(at("confetti.png"));
    auto flight = Pixels::LoadPng(at("flight.png"));
    auto landed = Pixels::LoadPng(at("landed.png"));
    ASSERT_TRUE(before && confetti && flight && landed) << r.output;
    int w = confetti->width(), h = confetti->height();

    // Mid-celebration: papers of the confetti's colours over the screen, many more than the
    // screen has of them before the win; and the banner's red ribbon across the room's middle.
    int shower = ConfettiIn(*confetti, 0, 0, w, h), still = ConfettiIn(*before, 0, 0, w, h);
    EXPECT_GT(shower, still + 1000) << "confetti " << shower << " before " << still;
    const Rgb ribbon{0xE5, 0x5A, 0x37};
    int band = static_cast<int>(h * 0.38f), bandH = static_cast<int>(h * 0.14f);
    EXPECT_GT(confetti->Count(w / 4, band, w / 2, bandH, ribbon, 24), 3000);
    EXPECT_LT(before->Count(w / 4, band, w / 2, bandH, ribbon, 24), 300);

    // The coins mid-way: on the path from the panel's amount up to the bar, where the same page
    // has none once they have landed.
    int y0 = h / 8, y1 = h / 2;
    int flying = CoinIn(*flight, 0, y0, w, y1 - y0), resting = CoinIn(*landed, 0, y0, w, y1 - y0);
    EXPECT_GT(flying, 3 * resting + 600) << "coins in flight " << flying << ", landed " << resting;
}
