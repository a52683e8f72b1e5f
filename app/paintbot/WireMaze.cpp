// The level flow: its start-up work, the room in play and what the maze needs from the record,
// the ledger, the interface and the reward panels.
#include <iostream>
#include <iterator>

#include <fmt/format.h>

#include "GameRun.h"
#include "GameWiring.h"
#include "Wire.h"
#include "WireImports.h"
#include "config/ConfigApi.h"
#include "core/CoreApi.h"
#include "daily/DailyApi.h"
#include "host/HostApi.h"
#include "maze/MazeApi.h"
#include "platform/DeviceClock.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Stores.h"
#include "platform/UiCamera.h"
#include "rewards/RewardsApi.h"
#include "time/TimeApi.h"
#include "ui/UiApi.h"

// A record that had to be replaced or repaired at start is told to the player once, as a tip
// when the game screen is up (the log has the details).
namespace {
void ShowLoadNotice() {
    if (StaticData::Instance().loadNotice.empty()) return;
    static uint64_t timer = 0;
    timer = pb::engine().AddTimer(2.f, 0.5f, [] {
        auto& notice = StaticData::Instance().loadNotice;
        auto& bm = BattelManger::Instance();
        if (!notice.empty() && bm.isShow) return;  // another tip is up: the next try
        if (!notice.empty()) bm.ShowTip(notice);
        notice.clear();
        pb::engine().CancelTimer(timer);
    });
}

bool HasRecord() { return StaticData::Instance().playerInfo != nullptr; }

template <typename T>
T* Panel() {
    return dynamic_cast<T*>(UIManager::Instance().Find(UIManager::KeyOf<T>()));
}

// What the level flow does where a reward panel is missing (its layout failed): the maze's own
// stand-ins, so a level still moves on.
const MazeRewardPanels& StandIns() {
    static const MazeRewardPanels standIns;
    return standIns;
}
}  // namespace

void WireMazeImports() {
    auto& m = MazeImports::Get();
    m.isPlaying = [] {
        return BattelManger::HasInstance() && BattelManger::Instance().gameState() == GameStates::Playing;
    };
    m.recordLevelFile = [] { return HasRecord() ? GameData::Instance().PlayerInfo().Level : -1; };
    m.shownLevel = [] { return HasRecord() ? GameData::Instance().PlayerInfo().levelindex : 0; };
    m.storeRecordLevelFile = [](int levelFile) {
        if (!HasRecord()) return;
        GameData::Instance().PlayerInfo().Level = levelFile;
        GameData::Instance().Save();
    };
    m.hideGuide = [] { Guide::Instance().DesOBJ(); };
    // Each room is framed in the game screen's free area, between its top and bottom bands.
    m.roomScreenArea = [](RoomScreenArea* area) { return GamePanel::RoomArea(area); };
    m.goldFlight = [](pb::Vector3 world, std::function<void()> done) {
        // Without the flight's layer the reward lands at once.
        if (!GoldAni::HasInstance() || !pb::Camera::main()) {
            if (done) done();
            return;
        }
        GoldAni::Instance().DoAnim(1, UIManager::Instance().WorldToCanvas(world), std::move(done));
    };
    m.hbLevelFill = [](float v) { GameData::Instance().HbLevelFill(v); };
    m.updateLevelEnvelopeBar = [] {
        if (auto* gp = UIManager::Instance().GetBase<GamePanel>()) gp->UpdateHBLevelbar();
    };
    m.addDayTaskLevelHb = [] { GameData::Instance().AddDayTaskNum(DayTaskType::LevelHb); };
    WireMazeRewardPanels();

    // The level's last tile: the level flow's win.
    MazeEvents::Get().levelWon.Subscribe([](int) { BattelManger::Instance().GameOver(); });
}

void WireMazeRewardPanels() {
    // The reward panels the level flow opens, once the scene has built them.
    auto& r = MazeImports::Get().rewardPanels;
    r.showHBPanel = [](OpenHBPanelType t, const std::string& kind, const std::string& source) {
        if (auto* p = Panel<HBPanel>()) p->Open(t, kind, source);
        else StandIns().showHBPanel(t, kind, source);
    };
    r.showSuperHb = [] {
        if (Panel<SuperHbPanel>()) UIManager::Instance().Show<SuperHbPanel>();
        else StandIns().showSuperHb();
    };
    r.openQipao = [] {
        if (QPControl::HasInstance()) QPControl::Instance().OpenQipao();
    };
    r.closeQiPao = [] {
        if (QPControl::HasInstance()) QPControl::Instance().CloseQiPao();
    };
    r.showLimitPanel = [] {
        if (Panel<LimitPanel>()) UIManager::Instance().Show<LimitPanel>();
        else StandIns().showLimitPanel();
    };
}

void WireMaze(GameRun& run) {
    auto& h = Boot::Hooks();
    h.firstEnterEvent = [] { GameData::Instance().SaveMai("FirstEnterGameLoading", ""); };
    h.initValues = [] {
        BattelManger::Instance().InitValues();
        ShowLoadNotice();
    };
    // The game plays in the physics room: its world, templates and LevelsManager in the scene.
    // The grid model (the imports' default) stays the room of the tools and of tests that need
    // no physics.
    flowphysics::Install(run.engine());
    flowphysics::FillRoom(MazeImports::Get().room);
    WireMazeImports();
}
