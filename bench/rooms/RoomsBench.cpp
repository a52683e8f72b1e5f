// How the tools and the game grow with the room: generated rooms of 20 x 20, 32 x 32 and 64 x 64
// tiles, snakes of corridors (kind 0) and random boxes (kind 1), for the solver, the proof of a
// solution against the physics simulation, building and clearing the room, and an idle frame.
// Level 1 of the shipped set gives the idle frame to compare with.
#include <filesystem>
#include <map>

#include <benchmark/benchmark.h>

#include "levels/LevelGenerator.h"
#include "levels/LevelSolver.h"
#include "levels/LevelVerify.h"
#include "maze/LevelSimulation.h"
#include "maze/LevelsManager.h"
#include "platform/Engine.h"
#include "platform/Log.h"

using namespace pb;
using namespace pb::maze;

namespace {

const GeneratedLevel& Room(int side, int kind) {
    static std::map<std::pair<int, int>, GeneratedLevel> rooms;
    auto key = std::make_pair(side, kind);
    if (auto it = rooms.find(key); it != rooms.end()) return it->second;
    SizedRoomOptions o;
    o.width = o.height = side;
    o.kind = kind == 0 ? RoomKind::Snake : RoomKind::Boxes;
    o.seed = 1;
    SizedRoom r = GenerateSizedRoom(o);
    if (!r.ok()) {
        fprintf(stderr, "%s\n", r.error.c_str());
        std::abort();
    }
    return rooms.emplace(key, std::move(r.level)).first->second;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int kind : {0, 1})
        for (int side : {20, 32, 64}) b->Args({side, kind});
    b->ArgNames({"side", "kind"});
}

void BM_Solve(benchmark::State& state) {
    log::Init({}, false);
    const GeneratedLevel& lv = Room(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto g = LevelGrid::Build(lv.data);
    size_t nodes = 0;
    for (auto _ : state) {
        SolveResult r = SolveLevel(*g.grid);
        if (!r.solved) state.SkipWithError("not solved");
        nodes = r.nodes;
    }
    state.counters["states"] = static_cast<double>(nodes);
}
BENCHMARK(BM_Solve)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_Verify(benchmark::State& state) {
    log::Init({}, false);
    const GeneratedLevel& lv = Room(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        PhysicsChecker physics;
        LevelVerdict v = VerifyLevel(lv.data, "Level1.json", lv.solution, {&physics});
        if (!v.ok) state.SkipWithError(v.error.c_str());
    }
    state.counters["swipes"] = static_cast<double>(lv.solution.size());
}
BENCHMARK(BM_Verify)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void ClearRoom(Engine& e, GameObject* root) {
    for (Transform* ch : std::vector<Transform*>(root->transform().children())) e.DestroyImmediate(ch->gameObject());
}

void BM_Build(benchmark::State& state) {
    log::Init({}, false);
    const GeneratedLevel& lv = Room(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    LevelSimulation sim;
    GameObject* root = sim.engine().CreateObject("LevelsManager");
    auto* lm = root->AddComponent<LevelsManager>();
    // The room's own frames run after its build, never after it was torn down behind the
    // manager's back: the manager forgets the old room only when the next build starts.
    for (auto _ : state) {
        state.PauseTiming();
        ClearRoom(sim.engine(), root);
        state.ResumeTiming();
        lm->BuildLevel(lv.data, "Level1");
        benchmark::DoNotOptimize(lm->remainingTiles);
        state.PauseTiming();
        sim.engine().Frame(1.f / 60);
        sim.engine().Frame(1.f / 60);
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(sim.engine().objectCount());
}
BENCHMARK(BM_Build)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_Clear(benchmark::State& state) {
    log::Init({}, false);
    const GeneratedLevel& lv = Room(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    LevelSimulation sim;
    GameObject* root = sim.engine().CreateObject("LevelsManager");
    auto* lm = root->AddComponent<LevelsManager>();
    for (auto _ : state) {
        state.PauseTiming();
        lm->BuildLevel(lv.data, "Level1");
        sim.engine().Frame(1.f / 60);
        sim.engine().Frame(1.f / 60);
        state.ResumeTiming();
        // As a new build clears the room: every child at once, outside a frame (the next build
        // follows at once, as in the game).
        ClearRoom(sim.engine(), root);
    }
}
BENCHMARK(BM_Clear)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void IdleFrames(benchmark::State& state, const LevelData& d) {
    log::Init({}, false);
    LevelSimulation sim;
    if (!sim.Build(d)) state.SkipWithError("not built");
    sim.Frames(60);  // the build's first steps and refreshes are over
    for (auto _ : state) sim.engine().Frame(1.f / 60);
    state.counters["objects"] = static_cast<double>(sim.engine().objectCount());
}

void BM_IdleFrame(benchmark::State& state) {
    IdleFrames(state, Room(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))).data);
}
BENCHMARK(BM_IdleFrame)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

void BM_IdleFrameLevel1(benchmark::State& state) {
    auto r = ReadLevelFile(std::filesystem::path(PAINTBOT_BENCH_ASSETS) / "Level" / LevelFileName(1));
    if (!r.ok()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    IdleFrames(state, *r.level);
}
BENCHMARK(BM_IdleFrameLevel1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
