// Building the largest shipped room, and one physics step with the robot sliding in it.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "levels/LevelData.h"
#include "maze/LevelSimulation.h"
#include "maze/LevelsManager.h"
#include "maze/RobotController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Physics.h"

using namespace pb;
using namespace pb::maze;

namespace {

LevelData Largest() {
    LevelData best;
    for (int n = 1; n <= 99; ++n) {
        auto r = ReadLevelFile(std::filesystem::path(PAINTBOT_BENCH_ASSETS) / "Level" / LevelFileName(n));
        if (r.ok() && r.level->levelWidth * r.level->levelHeight > best.levelWidth * best.levelHeight) best = *r.level;
    }
    return best;
}

void BM_BuildLargestLevel(benchmark::State& state) {
    log::Init({}, false);
    LevelData d = Largest();
    LevelSimulation sim;
    GameObject* root = sim.engine().CreateObject("LevelsManager");
    auto* lm = root->AddComponent<LevelsManager>();
    for (auto _ : state) {
        // The old room goes outside the timing: its cost is the engine's object removal.
        state.PauseTiming();
        sim.engine().DestroyChildrenImmediate(root->transform());
        state.ResumeTiming();
        lm->BuildLevel(d, "largest");
        benchmark::DoNotOptimize(lm->remainingTiles);
    }
    state.counters["tiles"] = static_cast<double>(d.levelWidth * d.levelHeight);
}
BENCHMARK(BM_BuildLargestLevel)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStepWhileSliding(benchmark::State& state) {
    log::Init({}, false);
    LevelData d = Largest();
    LevelSimulation sim;
    sim.Build(d);
    // Never won, so the robot keeps taking swipes however much it paints.
    sim.levels()->remainingTiles = 1 << 30;
    RobotController* r = sim.robot();
    PhysicsWorld& world = PhysicsWorld::Of(sim.engine());
    Vector3 start = r->transform().position();
    PlayerDirection dirs[] = {PlayerDirection::Right, PlayerDirection::Left, PlayerDirection::Up,
                              PlayerDirection::Down};
    int k = 0;
    for (auto _ : state) {
        if (r->isStop) {
            // Keep it sliding: the next heading, from where it rests.
            state.PauseTiming();
            if (!r->SwipeToward(dirs[k++ % 4])) r->SwipeToward(dirs[k++ % 4]);
            state.ResumeTiming();
        }
        // One physics step: the robot's step, then the world's.
        r->FixedUpdate();
        world.Step(0.02f);
    }
    benchmark::DoNotOptimize(start);
    state.counters["colliders"] = static_cast<double>(world.colliderCount());
}
BENCHMARK(BM_PhysicsStepWhileSliding)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
