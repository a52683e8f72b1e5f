// The level flow: its start-up work and the room in play.
#include "Wire.h"
#include "GameWiring.h"
#include "GameRun.h"
#include "config/TableStore.h"
#include "core/Boot.h"
#include "core/Singletons.h"
#include "core/GameData.h"
#include "core/CoreApi.h"
#include "core/RunState.h"
#include "core/SaveFile.h"
#include "core/StaticData.h"
#include "platform/DeviceClock.h"
#include "platform/Paths.h"
#include "platform/Log.h"
#include <fmt/format.h>
#include <iostream>
#include <iterator>
#include "core/Const.h"
#include "core/EventSystem.h"
#include "host/AdControl.h"
#include "host/AndroidHelper.h"
#include "host/UmengUtill.h"
#include "host/WeChat_AndroidHelps.h"
#include "maze/BattelManger.h"
#include "maze/FlowPhysicsLevel.h"
#include "maze/FlowSeams.h"
#include "platform/Host.h"
#include "platform/Stores.h"
#include "rewards/GamePanel.h"
#include "rewards/RewardPanels.h"
#include "daily/DailyPanels.h"
#include "rewards/RewardSeams.h"
#include "time/TimeServices.h"
#include "time/TimerSystem.h"
#include "ui/UiApi.h"
#include "ui/ScriptRunner.h"
#include "ui/StateDump.h"
#include "ui/UIPanelManager.h"
#include "ui/UiScene.h"
#include "ui/UiApi.h"
#include "withdrawal/WithdrawalSeams.h"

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

}  // namespace

void WireMaze(GameRun& run) {
    auto& h = Boot::Hooks();
    h.firstEnterEvent = [] { GameData::Instance().SaveMai("FirstEnterGameLoading", ""); };
    h.initValues = [] {
        BattelManger::Instance().InitValues();
        ShowLoadNotice();
    };
    // The physics room: its world, templates, LevelsManager in the scene, and the seams of the
    // level flow and the maze. The grid room stays the default for the tools.
    flowphysics::Install(run.engine());
}

