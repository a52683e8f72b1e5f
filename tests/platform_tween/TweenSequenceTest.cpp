/*
 * Plays sequences in small fixed frames and compares the values they write, the callbacks they
 * fire and their end state with hand-worked results. Check builds one timeline on its own manager
 * and walks a table of samples along it, so the first three tests differ only in loops and
 * expected rows. The rest use the fixture's manager for nesting, changes made inside callbacks,
 * reuse and early completion. Steps of 0.125 s are exact in binary, so times do not drift.
 */
#include <cmath>
#include <stdexcept>
#include <vector>

#include "TweenTestSupport.h"

using pb::Ease;
using pb::LoopType;
using pb::Sequence;
using pb::Tween;

namespace {

struct Sample {
    float t, x, y, z;
    int calls;
};

// x: 0 -> 1 over [0, 1], a 0.5 s gap, a callback at 1.5, x: -> 3 over [1.5, 2.5] joined by
// y: 0 -> 2 over [1.5, 2]; z: 0 -> 4 inserted at 0.25 with its own 0.25 s delay: [0.5, 1].
void Check(int loops, LoopType type, const std::vector<Sample>& samples) {
    pb::TweenManager m;
    float x = 0, y = 0, z = 0;
    int calls = 0, completes = 0;
    auto lin = [&](float& v, float end, float d) {
        return m.To([&v] { return v; }, [&v](float n) { v = n; }, end, d).SetEase(Ease::Linear);
    };
    Sequence s = m.CreateSequence();
    s.Append(lin(x, 1, 1))
        .AppendInterval(0.5f)
        .AppendCallback([&] { ++calls; })
        .Append(lin(x, 3, 1))
        .Join(lin(y, 2, 0.5f))
        .Insert(0.25f, lin(z, 4, 0.5f).SetDelay(0.25f))
        .SetLoops(loops, type)
        .OnComplete([&] { ++completes; });
    // One pass is 1 + 0.5 + 1 s. Two-loop callers expect the same 2.5, so false leaves the loops
    // out.
    EXPECT_FLOAT_EQ(s.Duration(false), 2.5f);
    float now = 0;
    for (const Sample& w : samples) {
        // Time carries on from the previous sample, so a table must be in ascending order. The
        // margin keeps rounding from adding an extra frame.
        while (now < w.t - 1e-4f) {
            m.Update(0.125f, 0.125f);
            now += 0.125f;
        }
        SCOPED_TRACE(w.t);
        EXPECT_FLOAT_EQ(x, w.x);
        EXPECT_FLOAT_EQ(y, w.y);
        EXPECT_FLOAT_EQ(z, w.z);
        EXPECT_EQ(calls, w.calls);
    }
    // Needs the last sample at the total end: 2.5 s for one loop, 5 s for two. Completion fires
    // once, not per loop.
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(s.IsActive());
}

}  // namespace

TEST(TweenSequence, TimelineOfAppendJoinInsertIntervalAndCallback) {
    Check(1, LoopType::Restart,
          {
              {0.5f, 0.5f, 0, 0, 0},
              {0.75f, 0.75f, 0, 2, 0},
              {1.25f, 1, 0, 4, 0},
              {1.5f, 1, 0, 4, 1},  // the second x tween starts from where the first ended
              {2.f, 2, 2, 4, 1},
              {2.5f, 3, 2, 4, 1},
          });
}

TEST(TweenSequence, RestartLoopsRewindEveryItem) {
    // At 2.375 the second x tween is 0.875 s in: 1 + 2 * 0.875 = 2.75. Time 4 is 1.5 s into loop
    // two, where the callback fires again.
    Check(2, LoopType::Restart,
          {
              {2.375f, 2.75f, 2, 4, 1},
              {2.5f, 0, 0, 0, 1},  // the second loop has begun
              {2.75f, 0.25f, 0, 0, 1},
              {4.f, 1, 0, 4, 2},
              {5.f, 3, 2, 4, 2},
          });
}

TEST(TweenSequence, YoyoLoopsPlayBackToTheStart) {
    // The second pass mirrors time: 3.25 s is position 5 - 3.25 = 1.75, so x = 1 + 2 * 0.25 = 1.5
    // and y = 1. The callback does not fire on the way back, so calls stays 1.
    Check(2, LoopType::Yoyo,
          {
              {2.75f, 2.5f, 2, 4, 1},
              {3.25f, 1.5f, 1, 4, 1},
              {4.25f, 0.75f, 0, 2, 1},
              {5.f, 0, 0, 0, 1},
          });
}

TEST_F(TweenTest, NestedSequencesAndChildCallbacks) {
    int innerStarts = 0, innerCompletes = 0, childCompletes = 0;
    bool done = false;
    Sequence inner = m.CreateSequence();
    inner.Append(Linear(1, 0.5f, x).OnComplete([&] { ++childCompletes; }))
        .Append(Linear(0, 0.5f, x))
        .OnStart([&] { ++innerStarts; })
        .OnComplete([&] { ++innerCompletes; });
    Sequence outer = m.CreateSequence();
    outer.AppendInterval(0.25f).Append(inner).AppendCallback([&] { done = true; });
    EXPECT_TRUE(inner.IsNested());
    // inner begins after the 0.25 s interval, so it is now 0.25 s in, half way through its first
    // tween.
    Run(0.5f);
    EXPECT_FLOAT_EQ(x, 0.5f);
    Run(0.25f);
    EXPECT_FLOAT_EQ(x, 1.f);
    EXPECT_EQ(childCompletes, 1);
    Run(0.25f);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FALSE(done);
    Run(0.25f);
    EXPECT_EQ(x, 0.f);
    EXPECT_TRUE(done);
    EXPECT_EQ(innerStarts, 1);
    EXPECT_EQ(innerCompletes, 1);
    EXPECT_EQ(childCompletes, 1);
    EXPECT_FALSE(outer.IsActive());
}

TEST_F(TweenTest, NestedTweensAreControlledByTheirSequenceOnly) {
    Tween child = Linear(1, 1, x);
    Sequence s = m.CreateSequence();
    s.Append(child);
    child.Kill();
    child.SetLoops(3);
    EXPECT_TRUE(pb::log::Contains("inside a sequence", pb::log::Level::Warn));
    EXPECT_TRUE(child.IsActive());
    // A started tween, the sequence itself and a tween already nested are refused.
    s.Append(s).Append(child);
    Tween started = Linear(1, 1, y);
    Frame();
    s.Append(started);
    EXPECT_FLOAT_EQ(s.Duration(), 1.f);
    // Frame already moved the sequence by 0.125 s, so 0.875 s more finishes its single 1 s tween.
    Run(0.875f);
    EXPECT_EQ(x, 1.f);
    EXPECT_FALSE(child.IsActive());
    EXPECT_TRUE(pb::log::Contains("a sequence cannot hold itself"));
    EXPECT_TRUE(pb::log::Contains("the tween has started"));
}

TEST_F(TweenTest, SequenceCallbacksMayKillOrExtendTheSequence) {
    bool started = false, childKilled = false;
    Sequence s = m.CreateSequence();
    s.Append(Linear(1, 0.25f, x))
        .AppendCallback([&] { s.Kill(); })
        .Append(Linear(5, 1, y).OnStart([&] { started = true; }).OnKill([&] { childKilled = true; }));
    // The kill comes at 0.25 s, before the y tween starts: that tween gets OnKill but never
    // OnStart, and y is untouched.
    Run(1.f);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(started);
    EXPECT_TRUE(childKilled);
    EXPECT_EQ(y, 0.f);

    // Appending from inside its own callback (the item list grows while it is walked).
    int late = 0;
    Sequence g = m.CreateSequence();
    g.AppendCallback([&] {
        for (int i = 0; i < 20; ++i) g.AppendCallback([&] { ++late; });
    });
    // A throwing callback is logged as an error; the twenty late callbacks still run and the
    // sequence still ends.
    g.AppendCallback([] { throw std::runtime_error("callback boom"); });
    Run(0.25f);
    EXPECT_EQ(late, 20);
    EXPECT_TRUE(pb::log::Contains("callback boom", pb::log::Level::Error));
    EXPECT_FALSE(g.IsActive());
}

TEST_F(TweenTest, KeptSequencePlaysWhatIsAppendedAfterItFinished) {
    // An empty sequence completes on its first frame. Without auto-kill it stays active, and a
    // later Append sets it playing again.
    Sequence counting = m.CreateSequence().SetAutoKill(false);
    Frame();
    EXPECT_TRUE(counting.IsComplete());
    float shown = 0;
    float values[2] = {0, 0};
    for (float target : {5.f, 3.f}) {
        float& value = values[target == 5.f ? 0 : 1];
        counting.Append(
            m.To([&] { return value; }, [&](float v) { value = v; }, target, 1.f).SetEase(Ease::Linear).OnUpdate([&] {
                shown = std::round(value * 100.f) / 100.f;
            }));
        EXPECT_TRUE(counting.IsPlaying());
        Run(0.5f);
        EXPECT_FLOAT_EQ(shown, target / 2);
        Run(0.5f);
        EXPECT_FLOAT_EQ(shown, target);
        EXPECT_TRUE(counting.IsComplete());
        EXPECT_TRUE(counting.IsActive());
    }
}

TEST_F(TweenTest, CompletingASequenceRunsItsRemainingItems) {
    int calls = 0;
    Sequence s = m.CreateSequence();
    s.Append(Linear(1, 1, x)).AppendCallback([&] { ++calls; }).Append(Linear(2, 1, y)).SetLoops(2, LoopType::Yoyo);
    Run(0.5f);
    s.Complete();
    EXPECT_EQ(x, 0.f);  // two yoyo loops end at the start
    EXPECT_EQ(y, 0.f);
    // The callback at 1 s was still ahead when Complete was called; it runs for the forward pass
    // only.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.IsActive());

    Sequence k = m.CreateSequence();
    k.Append(Linear(7, 1, x)).AppendCallback([&] { ++calls; });
    // Passing true completes the sequence before killing it, so x reaches 7 and the callback runs.
    k.Kill(true);
    EXPECT_EQ(x, 7.f);
    EXPECT_EQ(calls, 2);
}
