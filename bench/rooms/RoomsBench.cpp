// How the tools and the game grow with the room: generated rooms of 20 x 20, 32 x 32 and 64 x 64
// tiles, snakes of corridors (kind 0) and random boxes (kind 1), for the solver, the proof of a
// solution against the physics simulation, building and clearing the room, and an idle frame.
// Level 1 of the shipped set gives the idle frame to compare with.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>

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

// Heap blocks taken and given back by the benchmark's thread, counted for the build and clear
// rows (plain counters: a locked add on every allocation would weigh on the rows themselves).
namespace {
thread_local uint64_t g_news = 0, g_deletes = 0;
}  // namespace

void* operator new(std::size_t n) {
    ++g_news;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
    ++g_news;
    std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
namespace {
// Out of line: seen through, the compiler takes free() after operator new for a mismatch.
[[gnu::noinline]] void Release(void* p) {
    if (p) ++g_deletes;
    std::free(p);
}
}  // namespace
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }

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

// As a new build clears the room: every child at once (LevelsManager::ClearRoot does the same).
void ClearRoom(Engine& e, GameObject* root) { e.DestroyChildrenImmediate(root->transform()); }

// A scene with an empty level root and a physics world, as the game has before its first level.
struct RoomScene {
    LevelSimulation sim;
    GameObject* root = nullptr;
    LevelsManager* lm = nullptr;
    RoomScene() {
        root = sim.engine().CreateObject("LevelsManager");
        lm = root->AddComponent<LevelsManager>();
        sim.engine().Frame(1.f / 60);
    }
    Engine& engine() { return sim.engine(); }
    // The room's first frames: its starts, the first border refresh, its colliders paired up.
    void Settle() {
        engine().Frame(1.f / 60);
        engine().Frame(1.f / 60);
    }
};

// Building a room into a cleared scene: the old room's objects are gone (collected, forgotten by
// physics and tweens) before the clock starts.
void BM_Build(benchmark::State& state) {
    log::Init({}, false);
    const GeneratedLevel& lv = Room(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    RoomScene s;
    uint64_t blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ClearRoom(s.engine(), s.root);
        s.engine().Frame(1.f / 60);
        const uint64_t before = g_news;
        state.ResumeTiming();
        s.lm->BuildLevel(lv.data, "Level1");
        benchmark::DoNotOptimize(s.lm->remainingTiles);
        state.PauseTiming();
        blocks = g_news - before;
        s.Settle();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(s.engine().objectCount());
    // Heap blocks the build took, per floor tile (the room's other objects counted in).
    state.counters["blocks/tile"] = static_cast<double>(blocks) / static_cast<double>(lv.data.levelWidth * lv.data.levelHeight);
}
BENCHMARK(BM_Build)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// Clearing a room until its objects are really gone: destroy hooks, tween kills, physics removal
// and the frame whose collection frees them (the frame has nothing else to do).
void BM_Clear(benchmark::State& state) {
    log::Init({}, false);
    const GeneratedLevel& lv = Room(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    RoomScene s;
    size_t objects = 0;
    uint64_t freed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.lm->BuildLevel(lv.data, "Level1");
        s.Settle();
        objects = s.engine().objectCount();
        const uint64_t before = g_deletes;
        state.ResumeTiming();
        ClearRoom(s.engine(), s.root);
        s.engine().Frame(1.f / 60);
        benchmark::DoNotOptimize(s.engine().objectCount());
        state.PauseTiming();
        freed = g_deletes - before;
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["frees/tile"] = static_cast<double>(freed) / static_cast<double>(lv.data.levelWidth * lv.data.levelHeight);
}
BENCHMARK(BM_Clear)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// What a level change costs, as the game does it: the old room cleared, the new one built at
// once, then the frame that frees the old room and starts the new one (its colliders paired up).
void BM_LevelChange(benchmark::State& state) {
    log::Init({}, false);
    const GeneratedLevel& lv = Room(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    RoomScene s;
    s.lm->BuildLevel(lv.data, "Level1");
    s.Settle();
    for (auto _ : state) {
        ClearRoom(s.engine(), s.root);
        s.lm->BuildLevel(lv.data, "Level1");
        s.engine().Frame(1.f / 60);
        benchmark::DoNotOptimize(s.lm->remainingTiles);
        state.PauseTiming();
        s.engine().Frame(1.f / 60);
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(s.engine().objectCount());
}
BENCHMARK(BM_LevelChange)->Apply(Sizes)->Unit(benchmark::kMillisecond);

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
