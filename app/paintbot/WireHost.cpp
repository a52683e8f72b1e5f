// The host bridge: transport, receivers, the host calls of the start-up.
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

// Selects the host transport named in the run's options, then queues the host's start-up work on
// the boot hooks. The hook bodies run later, when the boot calls them. An unknown host name
// returns false before the transport or any hook is set.
bool WireHost(GameRun& run) {
    auto transport = pb::host::MakeTransport(run.options().host);
    if (!transport) {
        fmt::print(stderr, "paintbot: unknown host '{}' (none, script or sim)\n", run.options().host);
        return false;
    }
    pb::host::SetTransport(transport);
    auto& h = Boot::Hooks();
    h.sceneObjects.push_back({"AndroidHelper", [](pb::GameObject* go) { go->AddComponent<AndroidHelper>(); }});
    h.afterSceneLoad.emplace_back("WeChat_AndroidHelps", [] { WeChat_AndroidHelps::Create(); });
    // The simulated splash on the very first start only.
    h.splash = [] {
        auto& p = GameData::Instance().PlayerInfo();
        // False means the simulated splash has not run yet: that start takes the else branch and
        // sets the flag, so later starts with the same record call ShowSplash.
        if (p.showSplash) {
            AdControl::Instance().ShowSplash();
        } else {
            AdControl::Instance().MoNiKiaping();
            // Written straight through the reference, so the record is marked dirty by hand.
            p.showSplash = true;
            GameData::Instance().MarkDirty();
        }
    };
    h.banner = [] { AdControl::Instance().ShowBanner(); };
    h.androidId = [] { AdControl::Instance().GetAndroidID([] { pb::log::Debug("获取成功"); }); };
    return true;
}
