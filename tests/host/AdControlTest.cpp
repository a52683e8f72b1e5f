/*
 * Drives AdControl against a scripted host: requests go out as recorded calls, and Ad() plays the
 * host's answer by message name. Between the two, the caller's continuation waits in a callback
 * slot of AndroidControl. Most of the cases check the life of those slots: a one-shot slot is
 * emptied when it runs, so repeated answers find nothing, while a standing slot runs on each
 * answer. The record's counters show whether a video was counted as well as paid. Further cases
 * cover the ad switch turned off, a game with no host, and the rule for when an interstitial is
 * due.
 */
#include "HostFixture.h"
#include "host/AdControl.h"
#include "host/UmengUtill.h"

using pb::HostArgs;
using pb::HostCall;

namespace {
AdControl& Ads() { return AdControl::Instance(); }
AndroidControl& AC() { return AndroidControl::Instance(); }
}  // namespace

TEST_F(HostTest, RewardedVideoIsCountedAndPaysOnlyWhenAPendingCompletionRuns) {
    int paid = 0;
    Ads().ShowRwAd("level_up_hb_video", [&] { ++paid; });
    EXPECT_EQ(script->Calls().back(), (HostCall{"showRwAd", HostArgs{std::string("level_up_hb_video")}}));
    EXPECT_TRUE(AC().AdCompleteCallbackForAdd);
    // Passing time alone must not pay; only the host's completion does.
    Frames(3);
    EXPECT_EQ(paid, 0);

    Ad("AdCompleteCallbackAdd");
    EXPECT_EQ(paid, 1);
    // Emptying the slot is what makes the repeated answer below harmless.
    EXPECT_FALSE(AC().AdCompleteCallbackForAdd);
    EXPECT_EQ(Record().vedioNum, 1);
    EXPECT_EQ(Record().newPeoplevedios, 1);

    // The same answer again, or one nobody asked for: only the log line.
    Ad("AdCompleteCallbackAdd");
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(Record().vedioNum, 1);
    EXPECT_EQ(Record().newPeoplevedios, 1);
}

// One video is out at a time: a second request, of the same button or another, is ignored until
// the host answers the first; whichever answer ends it, the next request goes out.
TEST_F(HostTest, ASecondVideoRequestWaitsUntilTheFirstIsAnswered) {
    // The four answers reach the same result by different routes. A completion pays request 1 at
    // once and the late one finds an empty slot; after a close, error or skip, request 1 is still
    // held and the late completion pays it.
    for (const char* answer : {"AdCompleteCallbackAdd", "AdCloseCallback", "AdErrorCallback", "AdSkipCallback"}) {
        SCOPED_TRACE(answer);
        script->ClearCalls();
        std::vector<int> paid;
        Ads().ShowRwAd("qd_video", [&] { paid.push_back(1); });
        Ads().ShowRwAd("qd_video", [&] { paid.push_back(2); });  // the double tap
        Ads().ShowRwAd("zxjl_video", [&] { paid.push_back(3); });
        EXPECT_EQ(Methods(), std::vector<std::string>{"showRwAd"});
        EXPECT_TRUE(pb::log::Contains("rewarded video zxjl_video ignored: qd_video still waits"));
        Ad(answer);
        Ad("AdCompleteCallbackAdd");  // a late or repeated answer: the first completion at most
        Ads().ShowRwAd("zxjl_video", [&] { paid.push_back(4); });
        EXPECT_EQ(Methods(), (std::vector<std::string>{"showRwAd", "showRwAd"}));
        Ad("AdCompleteCallbackAdd");
        // Requests 2 and 3 were dropped together with their callbacks, not queued, so neither is
        // ever paid.
        EXPECT_EQ(paid, (std::vector<int>{1, 4}));
        Record().vedioNum = 0;
    }
}

// A host that never answers does not lock the video buttons: after the time-out the next request
// goes out, and the old answer, should it still come, pays that one request once.
TEST_F(HostTest, AVideoWithNoAnswerStopsBlockingAfterTheTimeOut) {
    std::vector<int> paid;
    Ads().ShowRwAd("lhq_video", [&] { paid.push_back(1); });
    Seconds(static_cast<float>(AndroidControl::kVideoAnswerTimeoutSeconds) - 1);
    Ads().ShowRwAd("lhq_video", [&] { paid.push_back(2); });
    EXPECT_EQ(script->CallsOf("showRwAd").size(), 1u);
    // The refused second request must not restart the wait. One second short of the limit plus
    // these two is one second past it, counted from the first request.
    Seconds(2);
    EXPECT_FALSE(AC().VideoPending());
    Ads().ShowRwAd("lhq_video", [&] { paid.push_back(3); });
    EXPECT_EQ(script->CallsOf("showRwAd").size(), 2u);
    EXPECT_TRUE(AC().VideoPending());
    Ad("AdCompleteCallbackAdd");
    Ad("AdCompleteCallbackAdd");
    // Request 3 took over the slot, so the first completion is gone and the answer pays 3,
    // whichever video it belonged to.
    EXPECT_EQ(paid, std::vector<int>{3});
    EXPECT_EQ(Record().vedioNum, 1);
}

TEST_F(HostTest, ClosedSkippedOrFailedVideosPayNothingAndKeepTheirCompletion) {
    for (const char* msg : {"AdCloseCallback", "AdErrorCallback", "AdSkipCallback"}) {
        int paid = 0;
        Ads().ShowRwAd("skip_video", [&] { ++paid; });
        Ad(msg);
        EXPECT_EQ(paid, 0) << msg;
        EXPECT_EQ(Record().vedioNum, 0) << msg;
        // A failed answer ends the wait for the host but leaves the completion in its slot. The
        // two are separate: the first decides whether a new request may go out, the second who
        // gets paid.
        EXPECT_TRUE(AC().AdCompleteCallbackForAdd) << msg;
        Ad("AdCompleteCallbackAdd");  // a later completion still runs it
        EXPECT_EQ(paid, 1) << msg;
        // The late completion counted one video, and the next pass expects the count to start at
        // 0.
        Record().vedioNum = 0;
    }
}

TEST_F(HostTest, ACompletionThatAsksForTheNextVideoKeepsThatRequest) {
    int second = 0;
    // The completion asks for another video while it is itself running. The slot and the waiting
    // state therefore have to be cleared before the callback is called: clearing the slot
    // afterwards would wipe the new request, and a wait still standing would refuse it.
    Ads().ShowRwAd("lhq_video", [&] { Ads().ShowRwAd("lhq_video", [&] { ++second; }); });
    Ad("AdCompleteCallbackAdd");
    ASSERT_TRUE(AC().AdCompleteCallbackForAdd);
    Ad("AdCompleteCallbackAdd");
    EXPECT_EQ(second, 1);
    EXPECT_EQ(Record().vedioNum, 2);
}

TEST_F(HostTest, WithTheAdSwitchOffNothingIsPassedOnButTheVideoGatePays) {
    Ads().isShowAd = false;
    int ran = 0;
    auto count = [&] { ++ran; };
    Ads().ShowRwAd("xrtx_video", count);
    // The completion ran inside ShowRwAd, with no host answer.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(Record().vedioNum, 0);  // nothing counted
    Ads().ShowIntAd("exit_game", count);
    Ads().Parameter("level_again", count);
    Ads().GetServerMessage("x", count, count);
    Ads().ShowSplash();
    Ads().MoNiKiaping();
    Ads().ShowBanner();
    Ads().HideBanner();
    Ads().ShowMessageAdWithDP("msg", count, -1, -1);
    Ads().HideMessageAd();
    Ads().SetMessageAdSize(1, 2);
    Ads().GetAndroidID(count);
    Ads().UMStatistics("zp_hb");
    // Still 1: the continuations given to ShowIntAd, Parameter, GetServerMessage and the others
    // are dropped, not run. Code that must go on after such a call cannot depend on them while the
    // switch is off.
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(script->Calls().empty());
    EXPECT_EQ(UmengUtill::umengSave().umengKey["zp_hb"], 1);  // counted locally
    // These two behave as with the switch on.
    Ads().IsCacheAd(count, nullptr);
    Ads().GetIndulgenceTime([](const std::string&) {});
    EXPECT_EQ(Methods(), (std::vector<std::string>{"isCacheAd", "GetIndulgenceTime"}));
}

TEST_F(HostTest, WithoutAHostTheGameAnswersItself) {
    UseNoHost();
    std::vector<std::string> ran;
    Ads().ShowRwAd("pp_hb_video", [&] { ran.push_back("video"); });
    // Unlike with the switch off, a video answered without a host is counted.
    EXPECT_EQ(Record().vedioNum, 1);
    Ads().ShowIntAd("exit_game", [&] { ran.push_back("int"); });
    Ads().IsCacheAd([&] { ran.push_back("ready"); }, [&] { ran.push_back("noad"); });
    Ads().GetServerMessage(
        "day_rw", [&] { ran.push_back("msg"); }, [&] { ran.push_back("empty"); });
    Ads().Parameter("level_again", [&] { ran.push_back("double"); });  // the level-again double credits
    Ads().ShowMessageAdWithDP(
        "msg", [&] { ran.push_back("feed"); }, -1, -1);
    Ads().GetAndroidID([&] { ran.push_back("id"); });
    // GetServerMessage takes its empty-answer branch, so "msg" is absent. "feed" and "id" are
    // absent too, because nothing answers those two requests; the feed callback just stays in its
    // slot.
    EXPECT_EQ(ran, (std::vector<std::string>{"video", "int", "ready", "empty", "double"}));
    EXPECT_TRUE(AC().AdMessageCallBack);
    EXPECT_FALSE(AC().AdSetServerMessagebackError);
    EXPECT_TRUE(pb::host::Transport().Calls().empty());
    // Starts as true so that a call writing false would be noticed. Without a host the argument is
    // not written, so callers must give it a value first.
    bool has = true;
    AC().IsHasRewardVideo(has);
    EXPECT_TRUE(has);  // left as it was
}

// The answer reads as first level # step. With 5#3 the interstitial is due at 5, 8 and 11, since 8
// - 5 = 3 and 11 - 5 = 6 are multiples of 3, but not at 6 or 7, nor at 4, which is below the first
// level. The zero and negative steps tried here make the levels from the first one on due, which
// also avoids dividing by zero. Spaces and a third part are ignored.
TEST_F(HostTest, InterstitialRuleOfTheHostsAnswer) {
    struct Case {
        const char* answer;
        int level;
        // Empty means the answer could not be read: no separator, a part that is missing or not a
        // number, or a number too large for an int. That differs from false, which is a readable
        // answer saying not now.
        std::optional<bool> due;
    } cases[] = {
        {"5#3", 5, true},   {"5#3", 8, true},     {"5#3", 11, true},        {"5#3", 4, false},
        {"5#3", 6, false},  {"5#3", 7, false},    {"1#2", 3, true},         {"1#2", 4, false},
        {"3#0", 3, true},   {"3#0", 9, true},     {"3#-2", 4, true},        {"3#0", 2, false},
        {"5", 5, {}},       {"#", 5, {}},         {"a#2", 5, {}},           {"5#b", 5, {}},
        {"5#3#9", 8, true}, {" 5 # 3 ", 8, true}, {"99999999999#1", 5, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdControl::InterstitialDue(c.answer, c.level), c.due) << c.answer << " at " << c.level;
}

TEST_F(HostTest, ParameterAsksTheHostThenShowsAnInterstitialOrGoesOn) {
    // Level 8 is due under 5#3 and level 7 is not. An empty answer shows the interstitial at any
    // rate, while an unreadable one logs an error and goes straight on, so a bad host setting does
    // not hold up the player.
    struct Case {
        const char* answer;
        int level;
        bool interstitial;
        bool error;
    } cases[] = {{"5#3", 8, true, false}, {"5#3", 7, false, false}, {"", 7, true, false}, {"5", 5, false, true}};
    for (const auto& c : cases) {
        Record().Level = c.level;
        script->ClearCalls();
        // Cleared for each case, or an error logged by an earlier one could satisfy the check.
        pb::log::ClearCaptured();
        int cont = 0;
        Ads().Parameter("level_again", [&] { ++cont; });
        EXPECT_EQ(script->Calls().back(), (HostCall{"GetExtraParams", HostArgs{std::string("level_again")}}));
        Ad("CallBackAdMessage", c.answer);
        EXPECT_EQ(pb::log::Contains("胜利插屏异常"), c.error) << c.answer;
        if (c.interstitial) {
            EXPECT_EQ(script->Calls().back(), (HostCall{"showIntAd", HostArgs{std::string("level_again")}}));
            // While the interstitial is up the continuation is held back; its completion message
            // releases it.
            EXPECT_EQ(cont, 0);
            Ad("AdCompleteCallback");
        }
        EXPECT_EQ(cont, 1) << c.answer;
        Ad("AdCompleteCallback");  // repeated: nothing more
        Ad("CallBackAdMessage", c.answer);
        EXPECT_EQ(cont, 1) << c.answer;
    }
    EXPECT_EQ(AC().serverMessage, "5");  // the last non-empty answer
}

TEST_F(HostTest, ASecondMessageAnswerCannotRunTheContinuationAgain) {
    int cont = 0;
    Record().Level = 4;
    Ads().Parameter("level_again", [&] { ++cont; });
    Ad("CallBackAdMessage", "");  // empty: an interstitial, then the continuation
    Ad("AdCompleteCallback");
    EXPECT_EQ(cont, 1);
    // At level 4 the answer 1#1 is due, as 4 - 1 is a multiple of 1. A slot left over from the
    // first answer would show another interstitial, and the completion below would raise cont to
    // 2.
    Ad("CallBackAdMessage", "1#1");  // the same request answered again
    Ad("CallBackAdMessage", "");
    Ad("AdCompleteCallback");
    EXPECT_EQ(cont, 1);
    // An answer uses one of the two slots, empty or not, but has to clear both; otherwise a second
    // answer of the other kind would still find its slot filled.
    EXPECT_FALSE(AC().AdSetServerMessageback);
    EXPECT_FALSE(AC().AdSetServerMessagebackError);
}

TEST_F(HostTest, IdentifierAnswerStoresItOnlyForAPendingRequest) {
    Record().androidID = "old";
    Ad("CallBackGetAndroid", "stray");  // nobody asked
    EXPECT_EQ(Record().androidID, "old");
    int got = 0;
    Ads().GetAndroidID([&] { ++got; });
    Ad("CallBackGetAndroid", "");
    EXPECT_TRUE(pb::log::Contains("没有取到安卓ID"));
    // Neither the empty nor the overlong identifier uses up the request, so the good one that
    // follows is still accepted.
    Ad("CallBackGetAndroid", std::string(4096, 'a'));
    EXPECT_EQ(Record().androidID, "old");
    EXPECT_EQ(got, 0);
    Ad("CallBackGetAndroid", "a1b2c3");
    // The request was used up by the answer before, so this one changes neither the record nor the
    // stored message.
    Ad("CallBackGetAndroid", "d4");
    EXPECT_EQ(got, 1);
    EXPECT_EQ(Record().androidID, "a1b2c3");
    EXPECT_EQ(AC().androidIDMessage, "a1b2c3");
}

TEST_F(HostTest, StandingSlotsRunOnEveryAnswer) {
    int feed = 0;
    std::vector<std::string> times;
    Ads().ShowMessageAdWithDP(
        "msg", [&] { ++feed; }, -1, -1);
    // Registered once and kept, unlike the video completion. The text is handed over as it comes,
    // even when empty.
    Ads().GetIndulgenceTime([&](const std::string& t) { times.push_back(t); });
    Ad("ADMessageCallBack");
    Ad("ADMessageCallBack");
    Ad("CallBackIndulgenceTime", "120");
    Ad("CallBackIndulgenceTime", "");
    EXPECT_EQ(feed, 2);
    EXPECT_EQ(times, (std::vector<std::string>{"120", ""}));
}

TEST_F(HostTest, ReadyNoAdAndWakeUp) {
    std::vector<std::string> ran;
    Ads().IsCacheAd([&] { ran.push_back("ready"); }, [&] { ran.push_back("noad"); });
    // Ready and no-ad are separate one-shot slots: the first no-ad leaves the ready callback in
    // place, and the second no-ad finds its own slot empty.
    Ad("AdNoAdCallback");
    Ad("AdReadyCallback");
    Ad("AdNoAdCallback");
    EXPECT_EQ(ran, (std::vector<std::string>{"noad", "ready"}));

    int opened = 0;
    HostImports::Get().openWakeUpRedEnvelope = [&] { ++opened; };
    Ad("AdCompleteGameAwake");
    // A wake-up answer opens the envelope with or without a video request out, and does not go
    // through the path that counts videos.
    Ads().ShowRwAd("game_awaken_video", [] {});
    Ad("AdCompleteGameAwake");
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(Record().vedioNum, 0);
}

TEST_F(HostTest, DirectCalls) {
    auto& ac = AC();
    // Filled beforehand so that the check below shows CallAndroidFunc clearing it.
    ac.AdErrorCallback = [] {};
    int ready = 0;
    ac.CallAndroidFunc("market", "", [&] { ++ready; });
    ac.CallAndroidFunc("tools", "p", nullptr);
    EXPECT_FALSE(ac.AdErrorCallback);
    ac.CallQuitFunc();
    ac.CallAndroidLevelStatisticsFunc("id", "3");
    ac.SetExcString("pos");
    // The scripted result is true and the variable starts false, so the value can only come from
    // the host.
    script->SetResult("hasRewardVideo", true);
    bool has = false;
    ac.IsHasRewardVideo(has);
    EXPECT_TRUE(has);
    // The whole list is compared, so order matters and an extra call fails. An empty parameter is
    // sent as no argument at all, as market shows against tools.
    std::vector<HostCall> want = {{"market", {}},
                                  {"tools", {std::string("p")}},
                                  {"quit", {}},
                                  {"levelStatistics", {std::string("id"), std::string("3")}},
                                  {"GetExtraParams", {std::string("pos")}},
                                  {"hasRewardVideo", {}}};
    EXPECT_EQ(std::vector<HostCall>(script->Calls().begin(), script->Calls().end()), want);
    // SetExcString sends the same host call as Parameter but sets no callback for the answer.
    EXPECT_FALSE(ac.AdSetServerMessageback);
}
