// The reward panels as a player meets them: real touches on their layouts through the script
// runner, so a button that is covered, off screen or not wired fails the line that taps it.
#include "RewardFixture.h"
#include "rewards/InitBagPanel.h"
#include "rewards/LimitPanel.h"
#include "rewards/SuperHbPanel.h"
#include "ui/ScriptRunner.h"

namespace {
std::string RunScript(const std::string& text) {
    ScriptRunner r;
    if (!r.Load(text)) return r.loadResult().Describe();
    ScriptResult res = r.Run();
    return res.ok ? std::string() : res.Describe();
}
}  // namespace

TEST_F(RewardRun, APlayerTapsThroughTheLevelEnvelopesTheLevelUpEnvelopeAndTheOffers) {
    Start();
    // Level 1: the new player's envelope, opened and continued.
    ASSERT_EQ(RunScript("solve\nwait 1s\ntap HBPanel.openBtn\nwait 0.5s\ntap HBPanel.goOnBtn1\nwait 2\n"), "");
    EXPECT_EQ(P().levelindex, 2);
    EXPECT_GT(P().hB, 0.f);
    const float afterFirst = P().hB;

    // Level 2: opened through the video, doubled behind the interstitial rule, taken.
    ASSERT_EQ(RunScript("solve\nwait 1s\ntap HBPanel.openBtn\nhost AndroidHelper AdCompleteCallbackAdd\n"
                        "tap HBPanel.doubleBtn1\nhost AndroidHelper CallBackAdMessage 1000#1000\n"
                        "wait 1s\ntap HBPanel.goOnBtn1\nwait 2\n"),
              "");
    EXPECT_EQ(P().levelindex, 3);
    EXPECT_GT(P().hB, afterFirst);

    // Levels 3 and 4 given up; the level-up envelope of level 5 through its video.
    ASSERT_EQ(RunScript("solve\nwait 1s\ntap HBPanel.exitBtn\nwait 2\nsolve\nwait 1s\ntap HBPanel.exitBtn\nwait 2\n"),
              "");
    EXPECT_EQ(P().levelindex, 5);
    ASSERT_EQ(RunScript("solve\nwait 1s\ntap SuperHbPanel.openBtn\nhost AndroidHelper AdCompleteCallbackAdd\n"
                        "wait 1s\ntap SuperHbPanel.goOnBtn\nwait 2\n"),
              "");
    EXPECT_EQ(P().levelindex, 6);

    // Level 6 into 7 opens the limited-time activity: reserved, then closed.
    ASSERT_EQ(
        RunScript(
            "solve\nwait 1s\ntap HBPanel.exitBtn\nwait 2\ntap LimitPanel.yuYueBtn\ntap LimitPanel.exitBtn\nwait 2\n"),
        "");
    EXPECT_EQ(P().levelindex, 7);
    EXPECT_TRUE(P().isYuyueXianshi);

    // The next start shows the starter bags; one is opened, then the panel skipped.
    Start(Day1().AddMinutes(5));
    ASSERT_EQ(
        RunScript("wait 1s\ntap InitBagPanel.btns[0].btn\ntap InitBagPanel.btns[1].btn\ntap InitBagPanel.skipBtn\n"),
        "");
    EXPECT_EQ(P().initBags, 2);
    EXPECT_FALSE(On(Panel<InitBagPanel>()));
    // A hidden panel's button cannot be tapped.
    EXPECT_NE(RunScript("tap HBPanel.openBtn\n"), "");
}
