// Grid-model cost of the shipped level set: reading, proving the stored solutions (the grid half
// of `paintbot-levels verify assets/Level`) and solving every level from scratch.
#include <algorithm>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "levels/LevelData.h"
#include "levels/LevelGrid.h"
#include "levels/LevelSolver.h"
#include "levels/LevelVerify.h"
#include "platform/Log.h"

using namespace pb::maze;

namespace {

// Times the level set in separate stages, so that a slowdown can be placed in file reading,
// verification or the solver. Grids() supplies the parsed levels: the read benchmark times it,
// while the solve benchmarks call it before their loops and so measure SolveLevel alone.
const std::filesystem::path kDir = std::filesystem::path(PAINTBOT_BENCH_ASSETS) / "Level";

std::vector<LevelGrid> Grids() {
    std::vector<LevelGrid> out;
    for (int n = 1; n <= 99; ++n) {
        auto r = ReadLevelFile(kDir / LevelFileName(n));
        // Numbers that fail to read or build are skipped, so a grid's index is not its level
        // number: if level 3 fails, index 2 holds level 4.
        if (!r.ok()) continue;
        auto g = LevelGrid::Build(*r.level);
        if (g.ok()) out.push_back(std::move(*g.grid));
    }
    return out;
}

void BM_VerifyFolder(benchmark::State& state) {
    size_t ok = 0;
    for (auto _ : state) {
        // The folder is read again in each pass, so file access is part of this time.
        auto v = VerifyFolder(kDir, {});
        ok = static_cast<size_t>(std::count_if(v.begin(), v.end(), [](const LevelVerdict& x) { return x.ok; }));
        benchmark::DoNotOptimize(v);
    }
    state.counters["levels_ok"] = static_cast<double>(ok);
}
BENCHMARK(BM_VerifyFolder)->Unit(benchmark::kMillisecond);

void BM_ReadAllLevels(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Grids());
}
BENCHMARK(BM_ReadAllLevels)->Unit(benchmark::kMillisecond);

void BM_SolveAllLevels(benchmark::State& state) {
    auto grids = Grids();
    size_t nodes = 0;
    for (auto _ : state) {
        // Reset per pass, so the counter reports the nodes of one pass over the set and not a sum
        // that grows with the iteration count.
        nodes = 0;
        for (const auto& g : grids) {
            auto r = SolveLevel(g);
            nodes += r.nodes;
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["levels"] = static_cast<double>(grids.size());
    state.counters["states"] = static_cast<double>(nodes);
}
BENCHMARK(BM_SolveAllLevels)->Unit(benchmark::kMillisecond);

void BM_SolveLargestLevel(benchmark::State& state) {
    auto grids = Grids();
    // Levels are loaded in rising order, so this is the highest-numbered one that loaded.
    const LevelGrid& g = grids.back();
    for (auto _ : state) benchmark::DoNotOptimize(SolveLevel(g));
}
BENCHMARK(BM_SolveLargestLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // The log is set up before any benchmark runs, which is why this has its own main.
    pb::log::Init({}, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
