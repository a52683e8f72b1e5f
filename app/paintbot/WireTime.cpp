// The time services: server clock, run clock, the day roll-over gate.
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

bool WireTime(GameRun& run) {
    TimeServicesOptions o;
    o.timeServerUrl = run.options().timeServer;
    o.headless = run.options().headless;
    // A server that cannot start leaves the game on the device's time; it still plays.
    if (!InstallTimeServices(o)) pb::log::Warn("time services started without their server");
    return true;
}

