#include <chrono>
#include <thread>

#include "HostFixture.h"
#include "host/AdControl.h"
#include "host/WeChatContral.h"
#include "platform/Http.h"
#include "platform/Stores.h"
#include "time/EmbeddedTimeServer.h"

namespace {
WeChatContral& WC() { return WeChatContral::Instance(); }

// Records avatar fetches instead of making them; a test finishes them when it likes.
struct FakeHttp {
    std::vector<std::pair<std::string, std::function<void(bool, const std::string&)>>> gets;
    void Install() {
        HostImports::Get().httpGet = [this](const std::string& url,
                                            std::function<void(bool, const std::string&)> done) {
            gets.emplace_back(url, std::move(done));
        };
    }
};

std::string TinyPng(int w, int h) {
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (int v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b += char((v >> s) & 0xFF);
    return b + std::string("\x08\x06\0\0\0", 5);
}
}  // namespace

TEST_F(HostTest, ProfileTextsIncludingShortOnes) {
    FakeHttp http;
    http.Install();
    WC().Init();
    struct Case {
        const char* text;
        bool applied;  // false: not a profile, nothing changes
        const char* name;
        const char* url;
        int coin;  // with 5 before
        const char* warning;
    } cases[] = {
        {"小明#http://a/b.png#12", true, "小明", "http://a/b.png", 12, nullptr},
        {"n#u#", true, "n", "u", 5, nullptr},
        {"n#u", true, "n", "u", 5, "missing ones read as empty"},
        {"#", true, "", "", 5, "missing ones read as empty"},
        {"a#b#7#extra", true, "a", "b", 7, nullptr},
        {"a#b#x", true, "a", "b", 0, nullptr},
        // Without a separator the text is no profile at all, however name-like it looks.
        {"n", false, "old", "old-url", 5, "not taken as a nickname"},
        {"", false, "old", "old-url", 5, "not taken as a nickname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WC().UserName.SetValue("old");
        WC().UserUrl.SetValue("old-url");
        WC().User_ConverCoin.SetValue(5);
        WC().mWexinIsLogin.SetValue(false);
        pb::log::ClearCaptured();
        EXPECT_EQ(WC().ApplyProfile(c.text), c.applied);
        EXPECT_EQ(WC().UserName.Value(), c.name);
        EXPECT_EQ(WC().UserUrl.Value(), c.url);
        EXPECT_EQ(WC().User_ConverCoin.Value(), c.coin);
        EXPECT_EQ(WC().mWexinIsLogin.Value(), c.applied);
        if (c.warning) EXPECT_TRUE(pb::log::Contains(c.warning));
        else EXPECT_FALSE(pb::log::Contains("WeChat profile"));
    }

    // A sign-in answered with such a text is a failed sign-in, not a nickname.
    std::vector<bool> results;
    WC().Login([&](bool ok) { results.push_back(ok); });
    WeChatOk("justaname");
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(WC().UserName.Value(), "old");
    EXPECT_TRUE(WeChat_AndroidHelps::Pending().empty()) << "no history asked for";
}

TEST_F(HostTest, HistoryTextsIncludingBadEntries) {
    using E = WeChatContral::HistoryEntry;
    struct Case {
        const char* text;
        std::vector<E> entries;
        bool warned;
    } cases[] = {
        {R"({ "0.3":0,"0.5":2,"1.0":2})", {{"0.3", 0}, {"0.5", 2}, {"1.0", 2}}, false},
        {"{}", {}, false},
        {"{ }", {}, false},
        {R"({"0.3"})", {}, true},
        {R"({"0.3":x,"0.5":1})", {{"0.5", 1}}, true},
        {R"({,"1.0":3,})", {{"1.0", 3}}, true},
        {R"("0.3":1)", {}, true},
        {"", {}, true},
        {"{", {}, true},
    };
    for (const auto& c : cases) {
        pb::log::ClearCaptured();
        EXPECT_EQ(WeChatContral::ParseHistory(c.text), c.entries) << c.text;
        EXPECT_EQ(pb::log::Contains("history"), c.warned) << c.text;
    }
}

TEST_F(HostTest, LoginReadsTheProfileThenTheHistory) {
    FakeHttp http;
    http.Install();
    WC().Init();
    std::vector<bool> results;
    WC().Login([&](bool ok) { results.push_back(ok); });
    EXPECT_EQ(Methods(), std::vector<std::string>{"wxLogin"});
    WeChatOk("小红#http://127.0.0.1:1/a.png#30");
    EXPECT_EQ(WC().UserName.Value(), "小红");
    EXPECT_EQ(WC().User_ConverCoin.Value(), 30);
    ASSERT_EQ(http.gets.size(), 1u);  // the avatar is being fetched
    EXPECT_EQ(Methods().back(), "wxTixianHistory");
    EXPECT_TRUE(results.empty());
    WeChatOk(R"({"0.3":1})");
    EXPECT_EQ(results, std::vector<bool>{true});
    WeChatOk(R"({"0.3":1})");  // twice: nothing waits for it
    EXPECT_EQ(results, std::vector<bool>{true});

    WC().Login([&](bool ok) { results.push_back(ok); });
    WeChatFail("cancelled");
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_TRUE(pb::log::Contains("登陆失败..."));
}

TEST_F(HostTest, OneCallIsOutAtATimeAndTheOthersWaitTheirTurn) {
    std::vector<bool> paid;
    WC().PushCoins(0, "Task_1", 0.f);
    WC().Withdraw("Task_1", [&](bool ok) { paid.push_back(ok); });
    ASSERT_EQ(script->Calls().size(), 1u) << "the withdrawal waits for the push's answer";
    EXPECT_EQ(script->Calls()[0], (pb::HostCall{"hbCoin", {0, std::string("Task_1"), 0.f}}));
    ASSERT_NE(WeChat_AndroidHelps::InFlight(), nullptr);
    EXPECT_EQ(WeChat_AndroidHelps::InFlight()->method, "hbCoin");
    WeChatOk("35");  // the push's answer
    EXPECT_TRUE(paid.empty());
    EXPECT_EQ(WC().User_ConverCoin.Value(), 35);
    ASSERT_EQ(script->Calls().size(), 2u);
    EXPECT_EQ(script->Calls()[1], (pb::HostCall{"wxTixian", {std::string("Task_1")}}));
    WeChatOk("1");  // the withdrawal's
    EXPECT_EQ(paid, std::vector<bool>{true});
    WeChatOk("1");  // and again: nothing is out, nothing more
    EXPECT_EQ(paid, std::vector<bool>{true});
    EXPECT_TRUE(pb::log::Contains("no call waiting"));
}

// A progress push and a withdrawal asked for back to back (as the new-player withdrawal does),
// and the host's answers in every order that matters: what the withdrawal is told.
TEST_F(HostTest, AnswerOrdersAgainstWhatIsRecordedPaid) {
    struct Step {
        float after;  // seconds after the previous answer was posted (0: in the same frame)
        bool complete;
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<Step> answers;
        std::vector<bool> paid;  // the withdrawal's results
        int coins;               // 5 before
    } cases[] = {
        {"in order", {{0, true, "35"}, {1, true, "1"}}, {true}, 35},
        {"in order, the payout refused", {{0, true, "35"}, {1, false, "401"}}, {false}, 35},
        // The refusal lands on the push; the push answer right behind it is a repeat. The
        // withdrawal then goes out, hears nothing and times out: never paid.
        {"reversed", {{0, false, "no"}, {0, true, "35"}}, {false}, 5},
        {"the push answered twice, the payout refused",
         {{0, true, "35"}, {0, true, "35"}, {1, false, "no"}},
         {false},
         35},
        {"the payout answered twice", {{0, true, "35"}, {1, true, "1"}, {0, true, "1"}}, {true}, 35},
        // The push is never answered: it times out, the line waits out the late-answer time,
        // then the withdrawal goes and its own answer counts.
        {"the push's answer missing", {{41, true, "1"}}, {true}, 5},
        // The push's answer comes after its time-out: dropped, and the withdrawal goes next.
        {"the push's answer late", {{25, true, "35"}, {1, true, "1"}}, {true}, 5},
        {"the push's answer late, the payout refused", {{25, true, "35"}, {1, false, "no"}}, {false}, 5},
        {"nothing answered", {}, {false}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script->ClearCalls();
        WC().User_ConverCoin.SetValue(5);
        std::vector<bool> paid;
        WC().PushCoins(0, "Task_1", 0.f);
        WC().Withdraw("Task_1", [&](bool ok) { paid.push_back(ok); });
        for (const auto& a : c.answers) {
            if (a.after > 0) Seconds(a.after);
            script->PostAnswer(pb::host::kWeChatReceiver, a.complete ? "OnCompleteCallback" : "OnFaildCallback",
                               a.text);
        }
        // Every call settles in the end, by answer or time-out.
        for (int i = 0;
             i < 200 && (!WeChat_AndroidHelps::Pending().empty() || WeChat_AndroidHelps::LateAnswerExpected()); ++i)
            Seconds(1);
        EXPECT_TRUE(WeChat_AndroidHelps::Pending().empty());
        EXPECT_EQ(paid, c.paid);
        EXPECT_EQ(WC().User_ConverCoin.Value(), c.coins);
        EXPECT_EQ(script->CallsOf("wxTixian").size(), 1u);
    }
}

TEST_F(HostTest, ALateAnswerAfterATimeOutDoesNotSettleTheNextCall) {
    std::vector<std::string> got;
    WC().Withdraw(
        "cash_1", [&](bool ok) { got.push_back(ok ? "paid" : "not paid"); }, [&] { got.push_back("no answer"); });
    Seconds(WeChat_AndroidHelps::kAnswerTimeoutSeconds - 0.5f);
    EXPECT_TRUE(got.empty());
    Seconds(1);
    EXPECT_EQ(got, std::vector<std::string>{"no answer"});
    EXPECT_TRUE(WeChat_AndroidHelps::LateAnswerExpected());
    EXPECT_TRUE(pb::log::Contains("had no answer in 20 s"));

    // The next call waits while the late answer may still come...
    WC().PushCoins(1, "cash_1", 10.f, [&](bool ok) { got.push_back(ok ? "pushed" : "push failed"); });
    EXPECT_EQ(script->CallsOf("hbCoin").size(), 0u);
    WeChatOk("1");  // ...and the late answer settles nothing
    EXPECT_EQ(got, std::vector<std::string>{"no answer"});
    EXPECT_FALSE(WeChat_AndroidHelps::LateAnswerExpected());
    ASSERT_EQ(script->CallsOf("hbCoin").size(), 1u);
    WeChatOk("12");
    EXPECT_EQ(got, (std::vector<std::string>{"no answer", "pushed"}));
    EXPECT_EQ(WC().User_ConverCoin.Value(), 12);

    // A retry of the timed-out withdrawal is sent and counts.
    WC().Withdraw("cash_1", [&](bool ok) { got.push_back(ok ? "paid" : "not paid"); });
    EXPECT_EQ(script->CallsOf("wxTixian").size(), 2u);
    WeChatOk("1");
    EXPECT_EQ(got.back(), "paid");

    // When the late answer never comes, the line goes on once the late-answer time is over.
    WC().Share(nullptr, nullptr);
    Seconds(WeChat_AndroidHelps::kAnswerTimeoutSeconds + 0.5f);
    WC().Share(nullptr, nullptr);
    Seconds(WeChat_AndroidHelps::kLateAnswerSeconds - 1);
    EXPECT_EQ(script->CallsOf("weixinShare1").size(), 1u);
    Seconds(1.5f);
    EXPECT_EQ(script->CallsOf("weixinShare1").size(), 2u);
    EXPECT_TRUE(pb::log::Contains("the late answer never came"));
}

TEST_F(HostTest, WithdrawalRequestsAndTheirAnswers) {
    std::vector<bool> got;
    auto cb = [&](bool ok) { got.push_back(ok); };
    WC().Withdraw("cash_1", cb);
    WC().Withdraw("cash_1", cb);  // still waiting: not asked twice
    EXPECT_EQ(script->CallsOf("wxTixian").size(), 1u);
    WeChatFail("error 401: not bound");
    EXPECT_EQ(got, std::vector<bool>{false});
    EXPECT_TRUE(pb::log::Contains("提现回调:出现提示"));
    WC().Withdraw("cash_1", cb);
    WeChatOk("");
    EXPECT_EQ(got, (std::vector<bool>{false, true}));
    WC().Withdraw("", cb);  // no key: never sent
    EXPECT_EQ(got.back(), false);
    EXPECT_EQ(script->CallsOf("wxTixian").size(), 2u);

    // The statistics sign-in takes its own answer.
    WC().Withdraw("cash_2", cb);
    Wechat::Instance().CountLogic();
    Wechat::Instance().CountEvent("e", "k", "v");
    Wechat::Instance().CountLevel("3", 1, 40);
    // The two counts wait for no answer, so they do not queue behind the withdrawal.
    EXPECT_EQ(script->Calls().back(), (pb::HostCall{"TiXian_LevelInfo", {std::string("3"), 1, 40}}));
    EXPECT_EQ(script->CallsOf("TiXian_Login").size(), 0u);
    WeChatOk("1");
    EXPECT_EQ(script->CallsOf("TiXian_Login").size(), 1u);
    WeChatOk("1");
    EXPECT_EQ(got.size(), 4u);
    EXPECT_TRUE(WeChat_AndroidHelps::Pending().empty());
}

TEST_F(HostTest, APushStillWaitingIsReplacedByTheNewerOneForItsKey) {
    WC().Share(nullptr, nullptr);  // out, unanswered for now
    WC().PushCoins(3, "k1", 10.f);
    WC().PushCoins(3, "k2", 20.f);
    WC().PushCoins(4, "k1", 30.f);  // takes the place of the first
    bool heard = false;
    WC().PushCoins(4, "k2", 40.f, [&](bool) { heard = true; });  // a caller waits: kept apart
    WeChatOk("分享成功");
    WeChatOk("1");
    WeChatOk("2");
    WeChatOk("3");
    auto pushes = script->CallsOf("hbCoin");
    ASSERT_EQ(pushes.size(), 3u);
    EXPECT_EQ(pushes[0], (pb::HostCall{"hbCoin", {4, std::string("k1"), 30.f}}));
    EXPECT_EQ(pushes[1], (pb::HostCall{"hbCoin", {3, std::string("k2"), 20.f}}));
    EXPECT_EQ(pushes[2], (pb::HostCall{"hbCoin", {4, std::string("k2"), 40.f}}));
    EXPECT_TRUE(heard);
}

TEST_F(HostTest, PushWithTheAdSwitchOffSendsNothing) {
    AdControl::Instance().isShowAd = false;
    bool called = false;
    WC().PushCoins(3, "k", 50.f, [&](bool) { called = true; });
    EXPECT_TRUE(script->Calls().empty());
    EXPECT_FALSE(called);
}

TEST_F(HostTest, AnonymousSignInAndUnansweredCallsAreBounded) {
    std::vector<std::string> got;
    WC().NiMing([&](const std::string& t) { got.push_back(t); });
    EXPECT_EQ(Methods(), std::vector<std::string>{"ToNiMingDeng"});
    WeChatFail("no");  // its request has no failure action
    WeChatOk("late");  // nothing waits any more
    EXPECT_TRUE(got.empty());
    WC().NiMing([&](const std::string& t) { got.push_back(t); });
    WeChatOk("ok");
    EXPECT_EQ(got, std::vector<std::string>{"ok"});

    for (int i = 0; i < 40; ++i) WC().Share(nullptr, nullptr);
    EXPECT_EQ(WeChat_AndroidHelps::Pending().size(), WeChat_AndroidHelps::kMaxPending);
}

TEST_F(HostTest, WithoutAHostWeChatAnswersAtOnce) {
    UseNoHost();
    FakeHttp http;
    http.Install();
    HostImports::Get().sampleAvatarUrl = [] { return std::string("http://127.0.0.1:9/avatar.png"); };
    WC().Init();
    std::vector<bool> got;
    WC().Login([&](bool ok) { got.push_back(ok); });
    EXPECT_EQ(WC().UserName.Value(), Wechat::kSampleNickname);
    EXPECT_EQ(WC().UserUrl.Value(), "http://127.0.0.1:9/avatar.png");
    EXPECT_TRUE(WC().mWexinIsLogin.Value());
    ASSERT_EQ(http.gets.size(), 1u);
    EXPECT_EQ(got, std::vector<bool>{true});
    EXPECT_TRUE(pb::log::Contains("历史记录:{ \"0.3\":0,\"0.5\":2,\"1.0\":2}"));
    WC().Withdraw("cash_1", [&](bool ok) { got.push_back(ok); });
    WC().PushCoins(2, "cash_1", 40.f, [&](bool ok) { got.push_back(ok); });
    EXPECT_EQ(got, (std::vector<bool>{true, true, true}));
    std::string share, message, anon = "unset";
    WC().Share([&](const std::string& t) { share = t; }, nullptr);
    WC().GetMessAge([&](const std::string& t) { message = t; }, nullptr);
    WC().NiMing([&](const std::string& t) { anon = t; });
    EXPECT_EQ(share, "分享成功");
    auto j = nlohmann::json::parse(message);
    EXPECT_EQ(j["hongbaoSpeed"][0]["waKey"], "day7");
    EXPECT_EQ(j["numericCalculate"]["loginDay"], 2);
    EXPECT_EQ(anon, "");
    WC().IsLogin();
    EXPECT_TRUE(pb::log::Contains("登陆过期..."));
    EXPECT_TRUE(WeChat_AndroidHelps::Pending().empty());
}

TEST_F(HostTest, AvatarIsFetchedOverHttpStoredAndRestored) {
    pb::EmbeddedTimeServer server;
    ASSERT_TRUE(server.Ok()) << server.Error();
    UseNoHost();
    HostImports::Get().sampleAvatarUrl = [&] { return server.AvatarUrl(); };
    WC().Init();
    WC().Login();
    for (int i = 0; i < 300 && !WC().UserUrl_sprite.Value().valid(); ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    AvatarSprite pic = WC().UserUrl_sprite.Value();
    ASSERT_TRUE(pic.valid());
    EXPECT_GT(pic.width, 0);
    EXPECT_EQ(pic.width, pic.height);
    EXPECT_TRUE(pb::log::Contains("加载头像成功"));
    ASSERT_TRUE(pb::SaveStore::Has(WeChatContral::kStoreId));

    // A new run: nickname and picture come back from the store, signed in.
    pb::http::Shutdown();
    LazyInstance<WeChatContral>::ResetForTests();
    WC().Init();
    EXPECT_EQ(WC().UserName.Value(), Wechat::kSampleNickname);
    EXPECT_EQ(WC().UserUrl_sprite.Value(), pic);
    EXPECT_TRUE(WC().mWexinIsLogin.Value());
}

TEST_F(HostTest, AvatarDownloadsThatAreStaleFailedOrNoPictureChangeNothing) {
    FakeHttp http;
    http.Install();
    WC().Init();
    WC().UserUrl.SetValue("http://x/a.png");
    WC().UserUrl.SetValue("http://x/b.png");
    WC().UserUrl.SetValue("file:///etc/passwd");  // not fetched
    WC().UserUrl.SetValue("http://x/b.png");
    ASSERT_EQ(http.gets.size(), 3u);
    http.gets[0].second(true, TinyPng(8, 8));  // for an address no longer current
    http.gets[1].second(false, "");
    http.gets[2].second(true, "<html>not found</html>");
    EXPECT_FALSE(WC().UserUrl_sprite.Value().valid());
    EXPECT_FALSE(pb::SaveStore::Has(WeChatContral::kStoreId));
    WC().UserUrl.SetValue("http://x/c.png");
    http.gets[3].second(true, TinyPng(40, 30));
    EXPECT_EQ(WC().UserUrl_sprite.Value().width, 40);
    EXPECT_EQ(WC().UserUrl_sprite.Value().height, 30);
}

TEST_F(HostTest, BadStoredProfileIsKeptAsideAndTheAccountStartsSignedOut) {
    for (const char* text : {R"([1,2])", R"({"name":5})", R"({"name":"n","UrlSprite":{"image":"!!"}})"}) {
        ASSERT_TRUE(pb::SaveStore::Save(WeChatContral::kStoreId, nlohmann::json::parse(text)));
        LazyInstance<WeChatContral>::ResetForTests();
        pb::log::ClearCaptured();
        WC().Init();
        bool named = std::string(text).find("\"n\"") != std::string::npos;
        EXPECT_EQ(WC().mWexinIsLogin.Value(), named) << text;
        EXPECT_FALSE(WC().UserUrl_sprite.Value().valid()) << text;
        EXPECT_TRUE(pb::log::Contains(WeChatContral::kStoreId)) << text;
    }
    EXPECT_TRUE(
        std::filesystem::exists(dataDir() / "store" / (pb::SaveStore::FileName(WeChatContral::kStoreId) + ".corrupt")));
}
