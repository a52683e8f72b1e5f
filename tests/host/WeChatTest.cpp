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
        HostSeams::Get().httpGet = [this](const std::string& url, std::function<void(bool, const std::string&)> done) {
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
        const char* name;
        const char* url;
        int coin;  // with 5 before
        bool warned;
    } cases[] = {
        {"小明#http://a/b.png#12", "小明", "http://a/b.png", 12, false},
        {"n#u#", "n", "u", 5, false},
        {"n#u", "n", "u", 5, true},
        {"n", "n", "", 5, true},
        {"", "", "", 5, true},
        {"a#b#7#extra", "a", "b", 7, false},
        {"a#b#x", "a", "b", 0, false},
    };
    for (const auto& c : cases) {
        WC().User_ConverCoin.SetValue(5);
        WC().mWexinIsLogin.SetValue(false);
        pb::log::ClearCaptured();
        WC().ApplyProfile(c.text);
        EXPECT_EQ(WC().UserName.Value(), c.name) << c.text;
        EXPECT_EQ(WC().UserUrl.Value(), c.url) << c.text;
        EXPECT_EQ(WC().User_ConverCoin.Value(), c.coin) << c.text;
        EXPECT_TRUE(WC().mWexinIsLogin.Value()) << c.text;
        EXPECT_EQ(pb::log::Contains("missing ones read as empty"), c.warned) << c.text;
    }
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

TEST_F(HostTest, PushAnswerNeverSettlesTheWithdrawalSentRightAfterIt) {
    std::vector<bool> paid;
    WC().PushCoins(0, "Task_1", 0.f);
    WC().Withdraw("Task_1", [&](bool ok) { paid.push_back(ok); });
    ASSERT_EQ(script->Calls().size(), 2u);
    EXPECT_EQ(script->Calls()[0], (pb::HostCall{"hbCoin", {0, std::string("Task_1"), 0.f}}));
    EXPECT_EQ(script->Calls()[1], (pb::HostCall{"wxTixian", {std::string("Task_1")}}));
    WeChatOk("35");  // the push's answer
    EXPECT_TRUE(paid.empty());
    EXPECT_EQ(WC().User_ConverCoin.Value(), 35);
    WeChatOk("1");  // the withdrawal's
    WeChatOk("1");  // and again: nothing more
    EXPECT_EQ(paid, std::vector<bool>{true});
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
    WeChatOk("1");
    WeChatOk("1");
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(script->Calls().back(), (pb::HostCall{"TiXian_LevelInfo", {std::string("3"), 1, 40}}));
    EXPECT_TRUE(WeChat_AndroidHelps::Pending().empty());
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
    HostSeams::Get().sampleAvatarUrl = [] { return std::string("http://127.0.0.1:9/avatar.png"); };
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
    HostSeams::Get().sampleAvatarUrl = [&] { return server.AvatarUrl(); };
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
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "store" / (pb::SaveStore::FileName(WeChatContral::kStoreId) + ".corrupt")));
}
