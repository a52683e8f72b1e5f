/*
 * Joins the game's subsystems to one run and plays that run's script and headless frames. Wiring
 * comes first, because GameRun builds the scene only once it has succeeded. The script and the
 * frames then work on the same engine, and their outcome becomes the run's exit code. The state
 * dump is started here, and GameRun adds its own counters to it.
 */
#include "GameWiring.h"

#include <iostream>
#include <iterator>

#include <fmt/format.h>

#include "GameRun.h"
#include "Wire.h"
#include "core/CoreApi.h"
#include "daily/DailyApi.h"
#include "host/HostApi.h"
#include "maze/MazeApi.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/Stores.h"
#include "rewards/RewardsApi.h"
#include "time/TimeApi.h"
#include "ui/UiApi.h"

bool WireGame(GameRun& run) {
    if (!WireCore(run)) return false;
    if (!WireHost(run)) return false;
    if (!WireTime(run)) return false;
    WireUi(run);
    WireDevice();
    WireMaze(run);
    WireRewards(run);
    WireDaily(run);
    WireWithdrawal(run);
    WireAutomation(run);
    return true;
}

std::optional<int> RunWiredScript(GameRun& run) {
    const auto& o = run.options();
    if (o.scriptFile.empty()) return std::nullopt;
    ScriptRunner runner;
    bool loaded = false;
    if (o.scriptFile == "-") {
        std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        loaded = runner.Load(text);
    } else {
        loaded = runner.LoadFile(o.scriptFile);
    }
    if (!loaded) {
        fmt::print(stderr, "paintbot: {}\n", runner.loadResult().Describe());
        // Must be a value, not nullopt: nullopt means no script, and the caller would go on to
        // play frames.
        return 2;
    }
    ScriptResult r = runner.Run();
    if (!r.ok) {
        fmt::print(stderr, "paintbot: {}: {}\n", o.scriptFile, r.Describe());
        return r.exitCode();
    }
    return 0;
}

int RunWiredHeadless(GameRun& run) {
    auto& e = run.engine();
    const auto& o = run.options();
    if (auto code = RunWiredScript(run)) {
        // After a script only a positive count adds frames: with -1 it adds none, while a run
        // without a script turns -1 into 600.
        if (*code == 0 && o.frames > 0 && !e.quitRequested()) e.RunFrames(o.frames);
        return *code;
    }
    int frames = o.frames;
    if (frames < 0) frames = 600;
    e.RunFrames(frames);
    return 0;
}

nlohmann::json DumpWiredState(const GameRun& run) {
    nlohmann::json j = StateDump::Snapshot();
    j["boot"] = Boot::TraceLog();
    return j;
}

#ifdef PAINTBOT_HAVE_SDL
#include "GameRender.h"
#include "platform/sdl/SdlVideo.h"

void RenderWired(GameRun& run, pb::sdl::Video& v) { RenderGame(v); }
#endif
