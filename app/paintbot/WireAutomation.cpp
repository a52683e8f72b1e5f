// The script runner's and the state dump's view of the game.
#include <iostream>
#include <iterator>

#include <fmt/format.h>

#include "GameDriver.h"
#include "GameRun.h"
#include "Wire.h"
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
#include "rewards/RewardsApi.h"
#include "time/TimeApi.h"
#include "ui/UiApi.h"

namespace {
// Answers an empty string once the frame has run, otherwise the reason. The cast gives null when
// the current transport is of another kind, so nothing is posted and no frame passes.
std::string HostAnswer(const std::string& object, const std::string& method, const std::string& text) {
    auto* script = dynamic_cast<pb::ScriptHostTransport*>(&pb::host::Transport());
    if (!script) return "the run has no scripted host (use --host script)";
    script->PostAnswer(object, method, text);
    // Delivered at the start of the next frame, as a host's answer would be.
    pb::engine().Frame(1.f / 60.f);
    return {};
}

}  // namespace

// The functions set here capture nothing and look up the engine, record and level at each call, so
// they can be filled before the scene is built.
void WireAutomation(GameRun&) {
    auto& a = UiImports::Get().automation;
    a.swipe = [](const std::string& dir) {
        std::string r = DriveSwipe(dir);
        // A non-empty result passes no frame. Otherwise the step is fixed: three such swipes hand
        // the engine 0.05 s, however fast the machine is.
        if (r.empty()) pb::engine().Frame(1.f / 60.f);
        return r;
    };
    a.solve = [] { return DriveSolve(); };
    a.host = HostAnswer;
    a.record = []() -> nlohmann::json {
        auto info = StaticData::Instance().playerInfo;
        if (!info) return nullptr;
        // Goes through the save format's own text. With exceptions off, text that does not parse
        // gives a discarded value instead of throwing.
        return nlohmann::json::parse(savefile::Write(*info), nullptr, false);
    };
    a.state = [] {
        return std::string(BattelManger::HasInstance() ? GameStatesName(BattelManger::Instance().gameState())
                                                       : "Prepare");
    };
    a.tip = [] { return BattelManger::HasInstance() ? BattelManger::Instance().lastTip() : std::string(); };
    a.level = []() -> nlohmann::json {
        FlowLevelInfo i = MazeImports::Get().room.levelInfo();
        // File 0 means no level to report, answered as JSON null rather than an object of zeros.
        if (i.file == 0) return nullptr;
        return {{"file", i.file}, {"width", i.width}, {"height", i.height}, {"remaining", i.remaining}};
    };
    a.analytics = [] { return UmengUtill::umengSave().ToJson(); };
    a.hostCalls = [] { return pb::host::CallsJson(); };
}
