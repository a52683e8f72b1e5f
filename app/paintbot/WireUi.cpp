// The interface: panels from assets/ui, what they need from the ledger, the ad layer and the level flow.
#include "Wire.h"
#include "GameWiring.h"
#include "GameRun.h"
#include "config/TableStore.h"
#include "core/Boot.h"
#include "core/Singletons.h"
#include "core/GameData.h"
#include "core/GameSeams.h"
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
#include "host/HostBridge.h"
#include "host/UmengUtill.h"
#include "host/WeChat_AndroidHelps.h"
#include "maze/BattelManger.h"
#include "maze/FlowPhysicsLevel.h"
#include "platform/Host.h"
#include "platform/Stores.h"
#include "rewards/GamePanel.h"
#include "rewards/RewardPanels.h"
#include "daily/DailyPanels.h"
#include "time/TimeServices.h"
#include "time/TimerSystem.h"
#include "ui/Automation.h"
#include "ui/ScriptRunner.h"
#include "ui/StateDump.h"
#include "ui/UIPanelManager.h"
#include "ui/UiScene.h"
#include "ui/UiSeams.h"

void WireUi(GameRun& run) {
    RegisterUiFramework();
    RegisterGameScreenComponents();
    auto& h = Boot::Hooks();
    h.sceneObjects.push_back({"UI", [](pb::GameObject* go) {
        go->hidden = true;
        // The game's scene: the framework's panels and the game screen's.
        UiSceneResult r = BuildUiScene("ui/game_scene.json");
        for (auto& e : r.errors) pb::log::Error("interface: {}", e);
        // The red-envelope panels, and the seams of the level flow pointed at them.
        for (auto& e : InstallRewardPanels()) pb::log::Error("interface: {}", e);
        InstallDailyPanels();
    }});
    h.sceneObjects.push_back({"MUIRoot", [](pb::GameObject* go) { go->AddComponent<MUIRoot>(); }});
    auto& u = PanelSeams();
    auto& gd = GameData::Instance();
    u.androidID = [] { return GameData::Instance().PlayerInfo().androidID; };
    u.isPlayYX = [] { return GameData::Instance().PlayerInfo().isPlayYX; };
    u.isPlayYY = [] { return GameData::Instance().PlayerInfo().isPlayYY; };
    u.isShock = [] { return GameData::Instance().PlayerInfo().isShock; };
    u.setPanel = [&gd](const std::string& key, bool on) { gd.SetPanel(key, on); };
    u.addSkipPaper = [&gd](int n) { gd.AddSkipPaper(n); };
    u.addPhonePieceis = [&gd](int n) { gd.AddPhonePieceis(n); };
    u.getAndroidID = [](std::function<void()> ok) { AdControl::Instance().GetAndroidID(std::move(ok)); };
    u.showIntAd = [](const std::string& pos) { AdControl::Instance().ShowIntAd(pos); };
    u.hideBanner = [] { AdControl::Instance().HideBanner(); };
    u.showBanner = [] { AdControl::Instance().ShowBanner(); };
    u.hideMessageAd = [] { AdControl::Instance().HideMessageAd(); };
    u.showMessageAdWithDP = [](const std::string& pos) { AdControl::Instance().ShowMessageAdWithDP(pos, {}, 0, 0); };
    u.defaultTx = [] { return BattelManger::Instance().defaultTx; };
    u.defaulNike = [] { return BattelManger::Instance().defaulNike; };
}

