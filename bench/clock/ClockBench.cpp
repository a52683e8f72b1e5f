// Reading the run clock: the main thread reads it every frame, many times, while its own thread
// ticks, so a read must stay a load and a little arithmetic.
#include <benchmark/benchmark.h>

#include "time/GameClock.h"

namespace {
void BM_GetGameTime(benchmark::State& state) {
    (void)GameClock::GetGameTime();  // makes the clock and starts its thread
    for (auto _ : state) benchmark::DoNotOptimize(GameClock::GetGameTime());
}
BENCHMARK(BM_GetGameTime);

// The same read from several threads at once.
void BM_GetGameTimeThreads(benchmark::State& state) {
    (void)GameClock::GetGameTime();
    for (auto _ : state) benchmark::DoNotOptimize(GameClock::GetGameTime());
}
BENCHMARK(BM_GetGameTimeThreads)->Threads(4);

void BM_NowTimeStamp(benchmark::State& state) {
    auto& c = GameClock2::GameClock();
    for (auto _ : state) benchmark::DoNotOptimize(c.NowTimeStamp());
}
BENCHMARK(BM_NowTimeStamp);
}  // namespace
