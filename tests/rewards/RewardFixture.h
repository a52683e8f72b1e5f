#pragma once
// The whole game, headless, with the scripted host and the reward panels installed: tests play
// levels, tap the panels' buttons and post the host's answers as a host would.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameDriver.h"
#include "GameRun.h"
#include "core/GameData.h"
#include "core/Singletons.h"
#include "core/StaticData.h"
#include "maze/BattelManger.h"
#include "maze/MazeApi.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "rewards/HBPanel.h"
#include "rewards/RewardPanels.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"
#include "ui/UIManager.h"

class RewardRun : public ::testing::Test {
protected:
    void SetUp() override { testing_support::ResetGameWorld(); }
    void TearDown() override {
        run.reset();
        testing_support::ResetGameWorld();
    }

    static pb::DateTime Day1() { return pb::DateTime::Make(2026, 3, 1, 9, 0, 0); }

    // Starts the game (again, on the same data folder) and runs until the game screen is up.
    void Start(pb::DateTime now = Day1()) {
        if (run) {
            run.reset();
            testing_support::ResetGameWorld();
        }
        GameOptions o = testing_support::HeadlessOptions(dir.path(), now);
        o.host = "script";
        run = std::make_unique<GameRun>(o);
        ASSERT_TRUE(run->Start());
        // The panels are tested on the grid model of the room: a solved level is won at once, so
        // the panels' timings are exact (the physics room has its own tests).
        MazeImports::Get().room = MazeRoom{};
        auto errors = InstallRewardPanels();
        ASSERT_TRUE(errors.empty()) << errors.front();
        Frames(110);
    }

    void Frames(int n) { run->engine().RunFrames(n); }
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    static PlayerInfo& P() { return GameData::Instance().PlayerInfo(); }
    static BattelManger& BM() { return BattelManger::Instance(); }
    template <typename T>
    static T* Panel() {
        return UIManager::Instance().GetBase<T>();
    }
    static HBPanel* HB() { return Panel<HBPanel>(); }
    static bool On(const pb::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
    static bool On(const pb::GameObject* g) { return g && g->activeInHierarchy(); }

    pb::ScriptHostTransport& Host() { return dynamic_cast<pb::ScriptHostTransport&>(pb::host::Transport()); }
    // The host's answer, delivered as the next frame starts.
    void Answer(const std::string& method, const std::string& text = {}) {
        Host().PostAnswer(pb::host::kAdReceiver, method, text);
        Frames(1);
    }
    void VideoWatched() { Answer("AdCompleteCallbackAdd"); }
    // The interstitial rule's answer for a placement: "first#every" far beyond any level here.
    void NoInterstitial() { Answer("CallBackAdMessage", "1000#1000"); }
    // The placements of the rewarded videos asked for so far.
    std::vector<std::string> Videos() { return FirstArgs("showRwAd"); }
    std::vector<std::string> ExtraParams() { return FirstArgs("GetExtraParams"); }
    std::vector<std::string> FirstArgs(const std::string& method) {
        std::vector<std::string> out;
        for (auto& c : Host().CallsOf(method))
            if (!c.args.empty()) out.push_back(std::get<std::string>(c.args[0]));
        return out;
    }
    // Every-time analytics events sent to the host, as "name" or "name|value".
    int Events(const std::string& name, const std::string& value = "*") {
        int n = 0;
        for (auto& c : Host().CallsOf("umengOnEvent")) {
            if (c.args.empty() || std::get<std::string>(c.args[0]) != name) continue;
            std::string v = c.args.size() > 1 ? std::get<std::string>(c.args[1]) : "";
            n += value == "*" || v == value;
        }
        return n;
    }
    static bool Mai(const std::string& joined) {
        auto& m = P().maiDian;
        return std::find(m.begin(), m.end(), joined) != m.end();
    }

    // Plays as if the record were at this level index.
    void AtLevel(int li) {
        P().levelindex = li;
        P().Level = li;
        BM().StartGame();
        Frames(1);
    }
    // Wins the current level: the win is seen, the celebration before the reward has begun.
    void WinNow() {
        ASSERT_EQ(DriveSolve(), "");
        Frames(1);
        ASSERT_EQ(BM().gameState(), GameStates::GameOver);
    }
    // Wins the current level and waits out the celebration until the reward panel opens.
    void Win() {
        ASSERT_NO_FATAL_FAILURE(WinNow());
        Frames(static_cast<int>(BattelManger::kWinBeat * 60 + 0.5f) + 1);
    }

    testing_support::TempDir dir;
    std::unique_ptr<GameRun> run;
};
