// The whole game headless in the physics room: levels 1 to 30 won by `solve`, each reward taken
// by the default seams, as `paintbot --headless --script -` plays them. Wall time, with the
// data folder on the system's temporary folder (every record save is a durable write) and, where
// there is one, in memory (/dev/shm), which leaves the game's own cost.
#include <filesystem>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "GameRun.h"
#include "GameWiring.h"
#include "core/CoreImports.h"
#include "core/EventSystem.h"
#include "core/GameData.h"
#include "core/Singletons.h"
#include "daily/DailyApi.h"
#include "host/HostImports.h"
#include "maze/MazeApi.h"
#include "platform/Host.h"
#include "platform/MainThread.h"
#include "platform/Resources.h"
#include "time/GameClock.h"
#include "ui/ScriptRunner.h"

namespace {

std::string Script(int levels) {
    std::string s = "wait 110\n";
    for (int i = 0; i < levels; ++i) s += "solve\nwait 30\n";
    return s;
}

void Play30(benchmark::State& state, const std::filesystem::path& base) {
    std::mt19937_64 rng(std::random_device{}());
    int reached = 0;
    for (auto _ : state) {
        auto dir = base / ("paintbot-bench-" + std::to_string(rng()));
        std::filesystem::create_directories(dir);
        {
            GameOptions o;
            o.headless = true;
            o.host = "none";
            o.dataDir = dir.string();
            o.assetsDir = PAINTBOT_BENCH_ASSETS;
            o.logFile = (dir / "paintbot.log").string();
            GameRun run(o);
            if (!run.Start()) {
                state.SkipWithError("the game did not start");
                break;
            }
            ScriptRunner r;
            if (!r.Load(Script(30)) || !r.Run().ok) {
                state.SkipWithError("the script failed");
                break;
            }
            reached = GameData::Instance().PlayerInfo().levelindex;
        }
        ResetProcessWorld();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    state.counters["levelindex"] = reached;
}

void BM_Levels1To30_TempFolder(benchmark::State& state) { Play30(state, std::filesystem::temp_directory_path()); }
BENCHMARK(BM_Levels1To30_TempFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Levels1To30_InMemory(benchmark::State& state) {
    std::error_code ec;
    if (!std::filesystem::is_directory("/dev/shm", ec)) {
        state.SkipWithError("no /dev/shm on this machine");
        for (auto _ : state) {}
        return;
    }
    Play30(state, "/dev/shm");
}
BENCHMARK(BM_Levels1To30_InMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
