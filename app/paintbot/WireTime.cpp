// The time services: server clock, run clock, the day roll-over gate.
#include "GameRun.h"
#include "Wire.h"

#include "core/CoreApi.h"
#include "platform/Log.h"
#include "time/TimeApi.h"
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
#include "platform/Host.h"
#include "platform/Stores.h"
#include "rewards/GamePanel.h"
#include "rewards/RewardPanels.h"
#include "daily/DailyPanels.h"
#include "time/TimeServices.h"
#include "time/TimerSystem.h"
#include "ui/ScriptRunner.h"
#include "ui/StateDump.h"
#include "ui/UIPanelManager.h"
#include "ui/UiScene.h"

bool WireTime(GameRun& run) {
    TimeServicesOptions o;
    o.timeServerUrl = run.options().timeServer;
    o.headless = run.options().headless;
    // A server that cannot start leaves the game on the device's time; it still plays.
    if (!InstallTimeServices(o)) pb::log::Warn("time services started without their server");
    // The run clock starts with the scene; the foreground seconds are counted from the run-time
    // count's start (UtilsInit::AutoRunInit).
    Boot::Hooks().afterSceneLoad.emplace_back("GameClock2.AutoRun", [] { GameClock2::AutoRun(); });
    UtilsInit::RunInitHooks().push_back([] { ReckonTime::AutoRun(); });
    return true;
}

