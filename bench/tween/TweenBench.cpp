// Per-frame cost of the tween engine. The frame budget for 1,000 objects, 500 tweens and 500
// timers is 50 us; the 500 tweens should stay under 15 us per update.
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/Tween.h"

namespace {

constexpr float kDt = 1.f / 60.f;

// 500 endless float tweens (fill bars, counters), staggered so loops end on different frames.
void BM_Update500FloatTweens(benchmark::State& state) {
    pb::TweenManager m;
    std::vector<float> values(500, 0.f);
    for (size_t i = 0; i < values.size(); ++i) {
        float* v = &values[i];
        m.To([v] { return *v; }, [v](float x) { *v = x; }, 1.f, 0.5f + 0.001f * static_cast<float>(i))
            .SetLoops(-1, pb::LoopType::Yoyo);
    }
    for (auto _ : state) {
        m.Update(kDt, kDt);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["tweens"] = static_cast<double>(m.ActiveCount());
}
BENCHMARK(BM_Update500FloatTweens);

// The game's mix: scale bumps, moves, jumps, wheel-style rotations, shakes and sequences,
// 500 tweens in all (the 20 sequences hold 50 of them).
void BM_Update500MixedTweens(benchmark::State& state) {
    pb::TweenManager m;
    std::vector<pb::Vector3> vecs(500, pb::Vector3::One());
    std::vector<pb::Quaternion> rots(50);
    std::vector<float> fills(50, 0.f);
    int made = 0;
    for (int i = 0; i < 200; ++i, ++made) {
        pb::Vector3* v = &vecs[static_cast<size_t>(i)];
        m.To([v] { return *v; }, [v](pb::Vector3 x) { *v = x; }, pb::Vector3{1.2f, 1.2f, 1.2f}, 0.15f)
            .SetEase(pb::Ease::Linear)
            .SetLoops(-1, pb::LoopType::Yoyo);
    }
    for (int i = 200; i < 300; ++i, ++made) {
        pb::Vector3* v = &vecs[static_cast<size_t>(i)];
        m.Jump([v] { return *v; }, [v](pb::Vector3 x) { *v = x; }, *v, 0.25f, 1, 0.3f).SetLoops(-1);
    }
    for (int i = 300; i < 350; ++i, ++made) {
        pb::Vector3* v = &vecs[static_cast<size_t>(i)];
        m.Shake([v] { return *v; }, [v](pb::Vector3 x) { *v = x; }, 6.f, 0.15f, 2, 20.f)
            .SetLoops(-1, pb::LoopType::Yoyo);
    }
    for (size_t i = 0; i < rots.size(); ++i, ++made) {
        pb::Quaternion* q = &rots[i];
        m.Rotate([q] { return *q; }, [q](pb::Quaternion x) { *q = x; }, {0, 0, 1935}, 2.f,
                 pb::RotateMode::FastBeyond360)
            .SetLoops(-1);
    }
    for (size_t i = 0; i < fills.size(); ++i, ++made) {
        float* f = &fills[i];
        m.ToFill([f] { return *f; }, [f](float x) { *f = x; }, 1.f, 0.5f).SetDelay(0.5f).SetLoops(-1).OnUpdate([] {});
    }
    for (int s = 0; s < 20; ++s) {
        pb::Sequence seq = m.CreateSequence();
        for (int k = 0; k < 2 || (s < 10 && k < 3); ++k, ++made) {
            pb::Vector3* v = &vecs[static_cast<size_t>(350 + s * 3 + k)];
            seq.Append(m.To([v] { return *v; }, [v](pb::Vector3 x) { *v = x; }, pb::Vector3{2, 0, 0}, 0.3f));
        }
        seq.AppendCallback([] {}).SetLoops(-1);
    }
    for (auto _ : state) {
        m.Update(kDt, kDt);
        benchmark::DoNotOptimize(vecs.data());
        benchmark::DoNotOptimize(rots.data());
    }
    state.counters["tweens"] = made;
}
BENCHMARK(BM_Update500MixedTweens);

// Churn: 30 short tweens made every frame and dropped when done (about 500 alive).
void BM_CreateAndFinishTweens(benchmark::State& state) {
    pb::TweenManager m;
    std::vector<float> values(30, 0.f);
    for (auto _ : state) {
        for (float& v : values) {
            float* p = &v;
            m.To([p] { return *p; }, [p](float x) { *p = x; }, 1.f, 0.28f).OnComplete([] {});
        }
        m.Update(kDt, kDt);
    }
    state.counters["alive"] = m.ActiveCount();
}
BENCHMARK(BM_CreateAndFinishTweens);

}  // namespace

BENCHMARK_MAIN();
