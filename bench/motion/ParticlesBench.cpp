// The effects' share of a frame: nothing alive (every headless frame but a few), and the busiest
// moment the game has (the win's confetti with a paint splash and the coins of a credit).
#include <benchmark/benchmark.h>

#include "platform/Particles.h"

using namespace pb::fx;

static void BM_EffectsIdleFrame(benchmark::State& state) {
    ParticleSystem fx;
    float t = 0;
    for (auto _ : state) {
        t += 1.f / 60.f;
        fx.Advance(t);
        benchmark::DoNotOptimize(fx.alive());
    }
}
BENCHMARK(BM_EffectsIdleFrame);

static void BM_EffectsBusiestFrame(benchmark::State& state) {
    ParticleSystem fx;
    float t = 0;
    fx.Advance(t);
    auto refill = [&] {
        fx.Clear();
        fx.Start(presets::Confetti(), {360, 1300, 0});
        fx.Start(presets::PaintSplash(), {2, 1, 3});
        for (int i = 0; i < 6; ++i) {
            Flight f;
            f.from = {360, 640}, f.to = {180, 1200}, f.delay = 0.06f * static_cast<float>(i);
            fx.Fly(f);
        }
    };
    refill();
    int frame = 0;
    for (auto _ : state) {
        // Always mid-celebration: started again every half second.
        if (++frame % 30 == 0) refill();
        t += 1.f / 60.f;
        fx.Advance(t);
        benchmark::DoNotOptimize(fx.particleCount());
    }
}
BENCHMARK(BM_EffectsBusiestFrame);

BENCHMARK_MAIN();
