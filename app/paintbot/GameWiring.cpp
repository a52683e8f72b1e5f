#include "GameWiring.h"

#include "GameRun.h"
#include "core/Boot.h"
#include "core/GameData.h"
#include "core/GameSeams.h"
#include "core/RunState.h"
#include "core/SaveFile.h"
#include "core/StaticData.h"
#include "platform/DeviceClock.h"
#include "platform/Paths.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "time/TimerSystem.h"

bool WireGame(GameRun& run) {
    auto& e = run.engine();
    auto& h = Boot::Hooks();
    h.sceneObjects.push_back({"TimerSystem", [](pb::GameObject* go) { go->AddComponent<TimerSystem>(); }});
    h.music = [] { pb::Engine::Get().audio().Play("背景音乐"); };
    Seams().localClock = [] { return pb::clock::Now(); };
    h.initInfo = [] {
        auto& sd = StaticData::Instance();
        sd.SetDataFolder(pb::paths::DataDir());
        sd.InitInfo();
    };
    // The player record is written at most once per frame, and at quit.
    e.AddFlushHook([] {
        if (StaticData::Instance().Dirty()) StaticData::Instance().Flush();
    });
    // Settings are written once per frame at most, whatever changed them.
    e.AddFlushHook([] { pb::Settings::Save(); });
    return true;
}

int RunWiredHeadless(GameRun& run) {
    auto& e = run.engine();
    int frames = run.options().frames;
    if (frames < 0) frames = 600;
    e.RunFrames(frames);
    return 0;
}

nlohmann::json DumpWiredState(const GameRun& run) {
    nlohmann::json j;
    j["state"] = "Prepare";
    j["normal"] = nullptr;
    j["popups"] = nlohmann::json::array();
    j["panels"] = nlohmann::json::object();
    j["tip"] = "";
    j["boot"] = Boot::TraceLog();
    if (auto info = StaticData::Instance().playerInfo) j["record"] = nlohmann::json::parse(savefile::Write(*info), nullptr, false);
    return j;
}

#ifdef PAINTBOT_HAVE_SDL
#include "platform/sdl/SdlVideo.h"

void RenderWired(GameRun& run, pb::sdl::Video& v) {
    v.Clear(pb::Color::Rgb255(250, 236, 214));
}
#endif
