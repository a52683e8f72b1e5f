/*
 * Runs ads, WeChat calls and analytics against the simulated host, which answers by itself as game
 * time passes. A call from AdControl or WeChatContral puts up an overlay or starts a delayed
 * answer; Seconds and Frames move time on, Press stands for the player's tap, and the answer then
 * reaches the waiting callback. Tests therefore check twice, once before the answer is due and
 * once after.
 */
#include <fstream>

#include "HostFixture.h"
#include "host/AdControl.h"
#include "host/WeChatContral.h"
#include "platform/HostSim.h"

using K = pb::SimHostOverlay::Kind;

class SimHostTest : public HostTest {
protected:
    // The base set-up must run first: it starts the scripted host, which the simulated one then
    // replaces. From here on, calls go to sim and not to script.
    void SetUp() override {
        HostTest::SetUp();
        sim = std::make_shared<pb::SimHostTransport>();
        pb::host::SetTransport(sim);
    }
    // Shared with the host layer, so a test can look at overlays and payouts while the game is
    // using the same object.
    std::shared_ptr<pb::SimHostTransport> sim;
};

TEST_F(SimHostTest, VideoWatchedToTheEndPaysOnce) {
    int paid = 0;
    AdControl::Instance().ShowRwAd("level_up_hb_video", [&] { ++paid; });
    const auto* o = sim->Find(K::RewardedVideo);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->position, "level_up_hb_video");
    EXPECT_EQ(o->buttons, std::vector<std::string>{"close"});
    Seconds(4.8f);
    // At 4.8 seconds under 0.3 is left, so the video lasts about five seconds. The next 0.4 takes
    // it past the end, where the overlay goes and the reward is paid.
    ASSERT_NE(sim->Find(K::RewardedVideo), nullptr);
    EXPECT_LT(sim->Find(K::RewardedVideo)->remaining, 0.3f);
    EXPECT_EQ(paid, 0);
    Seconds(0.4f);
    EXPECT_EQ(sim->Find(K::RewardedVideo), nullptr);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(Record().vedioNum, 1);
    Seconds(6);
    EXPECT_EQ(paid, 1);
}

TEST_F(SimHostTest, ClosingTheVideoPaysNothing) {
    int paid = 0;
    AdControl::Instance().ShowRwAd("zp_cj_video", [&] { ++paid; });
    Seconds(1);
    // The id is copied out because it is still needed once the overlay has gone, when a second
    // press on "close" must return false.
    uint64_t id = sim->Find(K::RewardedVideo)->id;
    EXPECT_FALSE(sim->Press(id, "ok"));
    EXPECT_TRUE(sim->Press(id, "close"));
    EXPECT_FALSE(sim->Press(id, "close"));
    // One second before the close and six after it go well past the video's length, so a reward
    // still on its way would have shown.
    Seconds(6);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(Record().vedioNum, 0);
    EXPECT_FALSE(pb::log::Contains("AndroidControl call succ"));
}

TEST_F(SimHostTest, InterstitialRuleWithTheSimulatedAnswer) {
    int cont = 0;
    Record().Level = 4;  // "3#2": not at even levels
    AdControl::Instance().Parameter("level_again", [&] { ++cont; });
    Frames(2);
    EXPECT_EQ(cont, 1);
    EXPECT_EQ(sim->Find(K::Interstitial), nullptr);
    Record().Level = 5;
    AdControl::Instance().Parameter("level_again", [&] { ++cont; });
    Frames(2);
    // At level 5 the ad is up and the continuation is held back, leaving cont at 1 until the ad
    // ends. At level 4 it ran within two frames with no ad.
    ASSERT_NE(sim->Find(K::Interstitial), nullptr);
    EXPECT_EQ(cont, 1);
    Seconds(2);
    EXPECT_EQ(cont, 2);
}

TEST_F(SimHostTest, PayoutsOnlyAnswerWithdrawalRequests) {
    WeChatContral::Instance().Init();
    // Answers and calls that are no withdrawal pay nothing.
    Answer(pb::host::kWeChatReceiver, "OnCompleteCallback", "1");
    // Uses the same key as the later withdrawal, so a successful push that was mistaken for a
    // payout would show in the list.
    WeChatContral::Instance().PushCoins(3, "cash_1", 100.f);
    WeChatContral::Instance().Share(nullptr, nullptr);
    Seconds(2);
    EXPECT_TRUE(sim->Payouts().empty());

    std::vector<bool> got;
    WeChatContral::Instance().Login([&](bool ok) { got.push_back(ok); });
    Seconds(0.5f);
    EXPECT_TRUE(got.empty());  // answers come after a short delay
    Seconds(2.5f);
    EXPECT_EQ(got, std::vector<bool>{true});
    EXPECT_EQ(WeChatContral::Instance().UserName.Value(), pb::SimHostTransport::kNickname);
    EXPECT_TRUE(sim->signedIn());

    WeChatContral::Instance().Withdraw("cash_1", [&](bool ok) { got.push_back(ok); });
    WeChatContral::Instance().Withdraw("cash_1", [&](bool ok) { got.push_back(ok); });
    Seconds(0.3f);
    EXPECT_TRUE(sim->Payouts().empty());
    Seconds(1);
    EXPECT_EQ(sim->Payouts(), std::vector<std::string>{"cash_1"});
    // Two requests but one more result: the repeat for a key still waiting is not sent, and its
    // callback does not run.
    EXPECT_EQ(got, (std::vector<bool>{true, true}));
    const auto* d = sim->Find(K::Dialog);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->text, "提现成功 cash_1");
    Seconds(5);
    EXPECT_EQ(sim->Payouts().size(), 1u);
    // The host itself refuses a second request for a key it has not answered yet.
    pb::host::Call("wxTixian", {std::string("cash_2")});
    pb::host::Call("wxTixian", {std::string("cash_2")});
    // A request without a key pays nothing, so the list grows by cash_2 alone.
    pb::host::Call("wxTixian", {});
    Seconds(3);
    EXPECT_EQ(sim->Payouts(), (std::vector<std::string>{"cash_1", "cash_2"}));
}

TEST_F(SimHostTest, AnalyticsGoToAJsonLinesFile) {
    AdControl::Instance().UMStatistics("zp_hb");
    AdControl::Instance().UMStatistics("pp_hb_showu", "12");
    Wechat::Instance().CountLevel("7", 1, 30);
    std::ifstream in(dataDir() / pb::SimHostTransport::kAnalyticsFile);
    std::vector<nlohmann::json> lines;
    // Each line must parse by itself, or the parser throws and the test fails. The file is read
    // with no frame in between, so a line has to be written out during the call.
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"event":"zp_hb"})"));
    EXPECT_EQ(lines[1], nlohmann::json::parse(R"({"event":"pp_hb_showu","label":"12"})"));
    EXPECT_EQ(lines[2], nlohmann::json::parse(R"({"method":"TiXian_LevelInfo","args":["7",1,30]})"));
}

TEST_F(SimHostTest, BannerMessageBoxSplashAndWakeUpKey) {
    auto& ads = AdControl::Instance();
    int feed = 0, woke = 0;
    HostImports::Get().openWakeUpRedEnvelope = [&] { ++woke; };
    ads.ShowBanner();
    ads.ShowBanner();
    ads.SetMessageAdSize(300, 180);
    ads.ShowMessageAdWithDP(
        "msg", [&] { ++feed; }, -1, -1);
    ads.MoNiKiaping();
    // Three and not four, since the second ShowBanner adds no second banner.
    EXPECT_EQ(sim->Overlays().size(), 3u);
    const auto* box = sim->Find(K::MessageAd);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->width, 300);
    Frames(1);
    EXPECT_EQ(feed, 1);
    ads.HideMessageAd();
    ads.HideBanner();
    // The two Hide calls take away the box and the banner; what MoNiKiaping put up goes by itself
    // within this time.
    Seconds(2.5f);
    EXPECT_TRUE(sim->Overlays().empty());

    engine().input().KeyPress(pb::Key::F5);
    Frames(2);
    EXPECT_EQ(woke, 1);
}
