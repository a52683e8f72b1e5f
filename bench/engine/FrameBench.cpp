// One headless frame of a busy scene, and the message bus.
#include <benchmark/benchmark.h>

#include "core/EventSystem.h"
#include "core/Singletons.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "time/TimerSystem.h"

namespace {
struct Spinner : pb::Component {
    float angle = 0;
    void Update() override {
        angle += engine().time().deltaTime * 90.f;
        transform().SetLocalEulerAngles({0, angle, 0});
    }
};

void BM_HeadlessFrame(benchmark::State& state) {
    pb::log::Init({}, false);
    {
        pb::Engine e;
        for (int i = 0; i < 1000; ++i) e.CreateObject("o" + std::to_string(i))->AddComponent<Spinner>();
        e.CreateObject("TimerSystem")->AddComponent<TimerSystem>();
        e.Frame(1.f / 60);
        // 500 pending timer tasks, far in the future so they stay pending.
        for (int i = 0; i < 500; ++i) TimerSystem::Instance().AddTimeTask([] {}, 1e6f);
        for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
            e.AddTimer(1e6f, 0, [] {});
        }
        for (auto _ : state) e.Frame(1.f / 60);
    }
    singletons::ResetAll();
}
BENCHMARK(BM_HeadlessFrame)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_Broadcast10(benchmark::State& state) {
    int hits = 0;
    std::vector<EventCallback> keep;
    for (int i = 0; i < 10; ++i) {
        keep.push_back(MakeEventCallback([&hits](const std::any&) { ++hits; }));
        EventSystem::Register(2, keep.back());
    }
    for (auto _ : state) EventSystem::Broadcast(2);
    benchmark::DoNotOptimize(hits);
    EventSystem::ResetForTests();
}
BENCHMARK(BM_Broadcast10);
}  // namespace

BENCHMARK_MAIN();
