/*
 * Checks the path between game and host in both directions. Calls going out are recorded as a
 * method name with typed arguments. Answers coming back are posted to an object name, wait in a
 * queue and reach the registered receiver on the main thread as a later frame starts, so a test
 * posts first and then runs a frame.
 */
#include <thread>

#include "HostFixture.h"
#include "host/AdControl.h"
#include "platform/MainThread.h"

using pb::HostArgs;
using pb::HostCall;

TEST_F(HostTest, CallsAreRecordedWithTypedArgumentsAndDumped) {
    auto& ad = AdControl::Instance();
    ad.ShowMessageAdWithDP("msg", nullptr, -1, 7);
    ad.SetMessageAdSize(320, 200);
    AndroidControl::Instance().CallAndroidEndMissionFunc("endMission", "lv3", true, "f");
    ASSERT_EQ(script->Calls().size(), 3u);
    EXPECT_EQ(script->Calls()[0], (HostCall{"showMessageAdWithDP", HostArgs{std::string("msg"), -1, 7}}));
    EXPECT_EQ(script->Calls()[1], (HostCall{"setMessageAdSize", HostArgs{320, 200}}));
    EXPECT_EQ(script->Calls()[2], (HostCall{"endMission", HostArgs{std::string("lv3"), true, std::string("f")}}));
    auto dump = pb::host::CallsJson();
    EXPECT_EQ(dump[0], nlohmann::json::parse(R"({"method":"showMessageAdWithDP","args":["msg",-1,7]})"));
    // The flag stays a JSON boolean in the dump and does not turn into 1.
    EXPECT_EQ(dump[2]["args"][1], true);
}

TEST_F(HostTest, AnswersArriveBetweenFramesAtTheLatestReceiverOfTheirName) {
    std::vector<std::string> got;
    pb::host::RegisterReceiver("Other",
                               [&](const std::string& m, const std::string& t) { got.push_back("old " + m + t); });
    int id = pb::host::RegisterReceiver(
        "Other", [&](const std::string& m, const std::string& t) { got.push_back(m + ":" + t); });
    script->PostAnswer("Other", "Ping", "1");
    EXPECT_TRUE(got.empty());  // never inside the call that posted it
    Frames(1);
    EXPECT_EQ(got, std::vector<std::string>{"Ping:1"});
    // The newer receiver hid the older one without replacing it, so removing it by id lets the
    // next answer through to the old one.
    pb::host::UnregisterReceiver(id);
    script->PostAnswer("Other", "Ping", "2");
    Frames(1);
    EXPECT_EQ(got.back(), "old Ping2");
}

TEST_F(HostTest, BadAnswersAreLoggedAndChangeNothing) {
    bool ran = false;
    AdControl::Instance().ShowRwAd("zp_cj_video", [&] { ran = true; });
    // 1048576 characters, too long for either a text or a method name. The 1000-character text
    // below is accepted and fails later, on its unknown message.
    const std::string huge(1 << 20, 'x');
    struct Case {
        std::string object, method, text, log;
    } cases[] = {
        {"AndroidHelper", "AdCompleteCallbackAdd", huge, "dropped"},
        {"Nobody", "AdCompleteCallbackAdd", "", "no object of that name"},
        {"AndroidHelper", "NoSuchMessage", "x", "no message NoSuchMessage"},
        {"AndroidHelper", "", "", "no message"},
        {"WeChat_AndroidHelps", "Bogus", huge.substr(0, 1000), "no message Bogus"},
        {"AndroidHelper", huge, "", "dropped"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that "dropped" from the first cannot satisfy the last.
        pb::log::ClearCaptured();
        Answer(c.object, c.method, c.text);
        EXPECT_TRUE(pb::log::Contains(c.log)) << c.log;
        EXPECT_FALSE(ran) << c.log;
    }
    EXPECT_EQ(Record().vedioNum, 0);
    // The reward callback is still stored after all six bad answers, so none of them used up the
    // wait for the real one.
    EXPECT_TRUE(AndroidControl::Instance().AdCompleteCallbackForAdd);
}

TEST_F(HostTest, TransportsByName) {
    EXPECT_EQ(pb::host::MakeTransport("none")->Name(), "none");
    EXPECT_FALSE(pb::host::MakeTransport("none")->HasHost());
    EXPECT_EQ(pb::host::MakeTransport("script")->Name(), "script");
    EXPECT_EQ(pb::host::MakeTransport("sim")->Name(), "sim");
    EXPECT_EQ(pb::host::MakeTransport("android"), nullptr);
    pb::host::SetTransport(nullptr);  // falls back to no host
    EXPECT_FALSE(pb::host::HasHost());
}

TEST_F(HostTest, HostAnswersFromAnotherThreadAreDeliveredOnTheMainOne) {
    std::thread::id where;
    pb::host::RegisterReceiver("T",
                               [&](const std::string&, const std::string&) { where = std::this_thread::get_id(); });
    // Joining before the frame makes sure the answer is already queued. A default thread id
    // matches no running thread, so the check below also proves that the receiver ran.
    std::thread([] { pb::host::Post("T", "M"); }).join();
    Frames(1);
    EXPECT_EQ(where, std::this_thread::get_id());
}
