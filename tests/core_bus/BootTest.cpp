/*
 * Records the start-up hooks as they fire and compares the order, then checks the run-state
 * properties against pausing and engine shutdown. BuildScene does its part before it returns,
 * while the splash and value steps need a frame to pass. Both tests read values gathered by local
 * lambdas.
 */
#include <gtest/gtest.h>

#include "core/Boot.h"
#include "core/RunState.h"
#include "support/GameFixture.h"

using testing_support::GameFixture;

class BootTest : public GameFixture {};

TEST_F(BootTest, StartUpRunsInItsDocumentedOrder) {
    std::vector<std::string> seen;
    auto& h = Boot::Hooks();
    h.initInfo = [&] { seen.push_back("InitInfo"); };
    h.sceneObjects.push_back({"UIRoot", [&](pb::GameObject*) { seen.push_back("UIRoot"); }});
    h.afterSceneLoad.push_back({"units", [&] { seen.push_back("units"); }});
    h.afterSceneLoad.push_back({"WeChat_AndroidHelps", [&] { seen.push_back("wechat"); }});
    h.splash = [&] { seen.push_back("splash"); };
    h.initValues = [&] { seen.push_back("InitValues"); };
    Boot::BuildScene();
    EXPECT_EQ(seen, (std::vector<std::string>{"InitInfo", "UIRoot", "units", "wechat"}));
    EXPECT_EQ(engine().time().targetFrameRate, 60);
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"InitInfo", "UIRoot", "units", "wechat", "splash", "InitValues"}));
    // The trace also names steps that have no recording hook here, such as banner, so it pins more
    // of the order than seen does.
    std::vector<std::string> want = {
        "InitInfo", "create UIRoot",         "units",    "WeChat_AndroidHelps", "splash",
        "banner",   "FirstEnterGameLoading", "背景音乐", "getAndroidId",        "InitValues"};
    EXPECT_EQ(Boot::TraceLog(), want);
}

TEST_F(BootTest, RunStateFlagsFollowPauseAndTeardown) {
    UtilsInit::AutoRunInit();
    std::vector<bool> fg;
    ListenGameRunState::GameStatue_RunForward().Subscribe([&](const bool& v) { fg.push_back(v); });
    engine().SetApplicationPaused(true);
    engine().SetApplicationPaused(false);
    // Subscribing delivers the current true at once; pausing adds false and resuming adds true.
    EXPECT_EQ(fg, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(ListenGameBeDestroy::GameIsBeDestroy().Value());
    engine().Shutdown();
    EXPECT_TRUE(ListenGameBeDestroy::GameIsBeDestroy().Value());
}
