// One headless frame of a busy scene, and the message bus.
#include <benchmark/benchmark.h>

#include "core/EventSystem.h"
#include "core/Singletons.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Tween.h"
#include "time/TimerSystem.h"

namespace {
struct Spinner : pb::Component {
    float angle = 0;
    void Update() override {
        angle += engine().time().deltaTime * 90.f;
        transform().SetLocalEulerAngles({0, angle, 0});
    }
};

// 1,000 objects with per-frame hooks, 500 running tweens, 500 pending timer tasks.
void BM_HeadlessFrame(benchmark::State& state) {
    pb::log::Init({}, false);
    {
        pb::Engine e;
        for (int i = 0; i < 1000; ++i) e.CreateObject("o" + std::to_string(i))->AddComponent<Spinner>();
        e.CreateObject("TimerSystem")->AddComponent<TimerSystem>();
        e.Frame(1.f / 60);
        // 500 pending timer tasks, far in the future so they stay pending.
        for (int i = 0; i < 500; ++i) TimerSystem::Instance().AddTimeTask([] {}, 1e6f);
        // 500 running tweens, endless so they stay running.
        std::vector<float> values(500);
        for (int i = 0; i < 500; ++i) {
            float* v = &values[static_cast<size_t>(i)];
            e.tweens()
                .To([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 1.f + static_cast<float>(i % 7))
                .SetLoops(-1, pb::LoopType::Yoyo);
        }
        for (auto _ : state) e.Frame(1.f / 60);
    }
    singletons::ResetAll();
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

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
