// The time services: server clock, run clock, the day roll-over gate.
#include <iostream>
#include <iterator>

#include <fmt/format.h>

#include "GameRun.h"
#include "Wire.h"
#include "core/CoreApi.h"
#include "daily/DailyApi.h"
#include "host/HostApi.h"
#include "maze/MazeApi.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "rewards/RewardsApi.h"
#include "time/TimeApi.h"
#include "ui/UiApi.h"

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
