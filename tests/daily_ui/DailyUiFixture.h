#pragma once
// The daily panels in the game's interface, over simulated days: each day is a fresh start of
// the game on the same data folder with the device clock moved on. Videos wait until the test
// watches them; taps go through the canvas hit test, so covered or blocked buttons refuse them.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "GameWiring.h"
#include "WireImports.h"
#include "core/CoreImports.h"
#include "core/GameData.h"
#include "core/StaticData.h"
#include "daily/DailyApi.h"
#include "daily/DailyPanels.h"
#include "daily/DayTaskPanel.h"
#include "daily/LottryPanel.h"
#include "daily/SignPanel.h"
#include "platform/DeviceClock.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/UiCanvas.h"
#include "support/GameFixture.h"
#include "ui/PopPanel.h"
#include "ui/UIManager.h"
#include "ui/UiImports.h"
#include "ui/UiScene.h"

// Stands in for the level flow's once-a-second on-line counter.
class OnLineCounter : public pb::Component {
public:
    void Start() override {
        InvokeRepeating("OnLine", 1.f, 1.f, [] { GameData::Instance().StartLogTime(); });
    }
};

class DailyUiTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        pb::fs::SetDurable(false);
        StartGame();
    }
    void TearDown() override {
        GameFixture::TearDown();
        pb::fs::SetDurable(true);
    }

    // A start of the game: tables, the record from the data folder and its day roll-over, the
    // interface with the daily panels.
    void StartGame() {
        CoreImports::Get().runClock = [] { return pb::clock::Now(); };
        CoreImports::Get().serverClock = []() -> std::optional<pb::DateTime> { return pb::clock::Now(); };
        CoreImports::Get().localClock = [] { return pb::clock::Now(); };
        CoreImports::Get().umStatistics = [this](const std::string& n, const std::string& p) {
            events.push_back({n, p});
        };
        std::string err;
        ASSERT_TRUE(LoadGameTables(PAINTBOT_BUILD_WORKBOOK, err)) << err;
        StaticData::Instance().SetDataFolder(dataDir());
        StaticData::Instance().InitInfo();
        GameData::Instance().InitValues();
        UiImports::Get().addSkipPaper = [](int n) { GameData::Instance().AddSkipPaper(n); };
        UiImports::Get().addPhonePieces = [](int n) { GameData::Instance().AddPhonePieceis(n); };
        RegisterUiFramework();
        auto scene = BuildUiScene();
        ASSERT_NE(scene.uiRoot, nullptr);
        auto daily = InstallDailyPanels();
        ASSERT_TRUE(daily.ok()) << daily.errors.front();
        // The award pop-up and the rest as the game wires them; the fixture's own below.
        WireDailyImports();
        auto& d = DailyImports::Get();
        d.showRwAd = [this](const std::string& placement, std::function<void()> complete) {
            placements.push_back(placement);
            pending = std::move(complete);  // one slot: a new request replaces the one waiting
        };
        d.showTwoPanelHB = [this](const std::string& kind, const std::string& source) { hb.push_back({kind, source}); };
        d.showPaidHB = [this](const std::string& kind, const std::string& source, float, float) {
            hb.push_back({kind, source});
        };
        d.showTip = [this](const std::string& t) { tips.push_back(t); };
        pb::NewObject("OnLineCounter")->AddComponent<OnLineCounter>();
        Frames(2);
    }

    // Quits (the record written), moves the device clock to the next day at `hour`, starts again.
    void NextDay(int hour = 9, int days = 1) {
        ASSERT_TRUE(GameData::Instance().SaveNow());
        engine_.reset();
        testing_support::ResetGameWorld();
        pb::DateTime now = pb::clock::Now();
        pb::DateTime target = pb::DateTime::Make(now.Year(), now.Month(), now.Day(), hour, 0, 0).AddDays(days);
        pb::clock::Advance((target - now).TotalSeconds());
        engine_ = std::make_unique<pb::Engine>();
        pending = nullptr;
        StartGame();
    }

    // Game time at a coarse step (the on-line counter and the panels' repeats still run each second).
    void Play(float seconds) { engine().RunFrames(static_cast<int>(seconds / 0.25f + 0.5f), 0.25f); }

    // A tap at the button's centre, a frame after the last step (as a touch comes with a frame):
    // false when something else takes it or it refuses.
    bool Tap(pb::Button* b) {
        Frames(1);
        if (!b) return false;
        auto* rt = pb::RectOf(b->gameObject());
        if (!rt || !b->gameObject()->activeInHierarchy()) return false;
        if (pb::UiInputModule::SelectableAt(pb::ScreenCenterOf(*rt)) != b) return false;
        return b->Click();
    }
    // The waiting video watched to its end.
    void Watch() {
        ASSERT_TRUE(pending) << "no video is waiting";
        auto done = std::move(pending);
        pending = nullptr;
        done();
    }

    template <typename T>
    static T* Panel() {
        return UIManager::Instance().GetBase<T>();
    }
    template <typename T>
    static T* Open() {
        UIManager::Instance().Show<T>();
        return Panel<T>();
    }
    static bool Shown(const UIBase* p) { return p->gameObject()->activeInHierarchy(); }
    static bool On(const pb::GameObject* go) { return go && go->activeSelf(); }
    static PlayerInfo& Rec() { return GameData::Instance().PlayerInfo(); }
    int Count(const std::string& name, const std::string& parameter = "\x01") const {
        int n = 0;
        for (auto& e : events) n += e.first == name && (parameter == "\x01" || e.second == parameter);
        return n;
    }
    // Closes the award pop-up when it is up (it covers the panel under it).
    void ClosePop() {
        auto* pop = Panel<PopPanel>();
        if (pop && Shown(pop)) {
            ASSERT_TRUE(Tap(pop->phonePieceTrans->gameObject()->activeSelf() ? pop->phoneokBtn : pop->skipokBtn));
        }
    }

    std::function<void()> pending;
    std::vector<std::string> placements, tips;
    std::vector<std::pair<std::string, std::string>> events, hb;
};
