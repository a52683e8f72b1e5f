/*
 * Checks a tween's life from creation to removal: easing, delay, loops, callbacks, handles,
 * targets and value types. Tweens are made in a manager, which steps them in Update and calls
 * their getter, setter and callbacks; the Tween a test holds is just a handle and may outlast its
 * tween. Run and Frame advance the fixture's manager in steps of 0.125 s unless told otherwise.
 * Such steps are exact in binary, which is why many floats are compared for equality.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TweenTestSupport.h"

using pb::Ease;
using pb::LoopType;
using pb::Tween;

TEST_F(TweenTest, DefaultEaseIsOutQuadAndTheEndIsExact) {
    int updates = 0, completes = 0;
    Tween t = Float(10.f, 1.f, x).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
    EXPECT_EQ(x, 0.f);  // nothing moves before the first update
    Run(0.5f);
    // OutQuad halfway: 1 - (1 - 0.5)^2 = 0.75, times 10.
    EXPECT_FLOAT_EQ(x, 7.5f);
    EXPECT_TRUE(t.IsPlaying());
    Run(0.5f);
    EXPECT_EQ(x, 10.f);
    // One second in steps of 0.125 s makes eight updates, the finishing one included.
    EXPECT_EQ(updates, 8);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());  // killed on completion by default
    Run(1.f);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
    int starts = 0;
    Linear(10.f, 1.f, x).SetDelay(0.5f).OnStart([&] { ++starts; });
    Run(0.25f);
    EXPECT_EQ(starts, 0);
    x = 6.f;    // changed by the game during the delay
    // 0.75 s have passed, 0.5 s of them delay. The start value is the 6 found when the delay
    // ended: 6 + (10 - 6) * 0.25 = 7.
    Run(0.5f);  // 0.25 s into the tween
    EXPECT_EQ(starts, 1);
    EXPECT_FLOAT_EQ(x, 7.f);
    Run(1.f);
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, LoopTypes) {
    struct Case {
        LoopType type;
        int loops;
        float at1_25;
        float end;
    };
    // At 1.25 s each case is a quarter into its second loop. Restart begins again from 0 and is at
    // 2.5, Yoyo comes back from 10 and is at 7.5, Incremental goes on from 10 and is at 12.5. Two
    // Yoyo loops end where they began.
    const Case cases[] = {
        {LoopType::Restart, 3, 2.5f, 10.f},
        {LoopType::Yoyo, 2, 7.5f, 0.f},
        {LoopType::Incremental, 2, 12.5f, 20.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // A manager for each case, so ActiveCount speaks of this tween alone.
        pb::TweenManager mgr;
        float v = 0.f;
        int steps = 0, completes = 0;
        mgr.To([&] { return v; }, [&](float n) { v = n; }, 10.f, 1.f)
            .SetEase(Ease::Linear)
            .SetLoops(c.loops, c.type)
            .OnStepComplete([&] { ++steps; })
            .OnComplete([&] { ++completes; });
        for (int i = 0; i < 10; ++i) mgr.Update(0.125f, 0.125f);
        EXPECT_FLOAT_EQ(v, c.at1_25);
        // Five more seconds, past the longest case of three loops; the surplus must not add steps
        // or completions.
        for (int i = 0; i < 40; ++i) mgr.Update(0.125f, 0.125f);
        EXPECT_FLOAT_EQ(v, c.end);
        // The end of the last loop counts as a step as well as the completion.
        EXPECT_EQ(steps, c.loops);
        EXPECT_EQ(completes, 1);
        EXPECT_EQ(mgr.ActiveCount(), 0);
    }
}

TEST_F(TweenTest, EndlessLoopsRunUntilKilledAndCompleteEndsTheCurrentLoop) {
    int steps = 0, completes = 0, kills = 0;
    Tween t = Linear(10.f, 1.f, x)
                  .SetLoops(-1, LoopType::Yoyo)
                  .OnStepComplete([&] { ++steps; })
                  .OnComplete([&] { ++completes; })
                  .OnKill([&] { ++kills; });
    Run(100.25f, 0.25f);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_EQ(steps, 100);
    // Loops count from 0, and even ones run forwards: 0.25 s into loop 100 gives 2.5.
    EXPECT_FLOAT_EQ(x, 2.5f);  // loop 100 runs forwards again
    // An endless tween has no total length, and -1 stands for that.
    EXPECT_EQ(t.Duration(), -1.f);
    t.Kill();
    EXPECT_EQ(kills, 1);
    // A plain Kill reports the kill but no completion, and leaves the value where it was.
    EXPECT_EQ(completes, 0);
    Run(1.f);
    EXPECT_FLOAT_EQ(x, 2.5f);

    Tween u = Linear(10.f, 1.f, y).SetLoops(-1);
    Run(3.5f);
    // With no last loop to jump to, Complete goes to the end of the loop it is in and then ends
    // the tween.
    u.Complete();
    EXPECT_EQ(y, 10.f);
    EXPECT_FALSE(u.IsActive());
}

TEST_F(TweenTest, KillCompleteAndPause) {
    std::vector<std::string> events;
    // Records both endings in one list, so their order can be checked as well as their number.
    auto record = [&](Tween t) {
        return t.OnComplete([&] { events.push_back("complete"); }).OnKill([&] { events.push_back("kill"); });
    };
    Tween a = record(Linear(10.f, 1.f, x));
    Run(0.5f);
    a.Kill();
    EXPECT_EQ(x, 5.f);
    EXPECT_EQ(events, std::vector<std::string>{"kill"});

    events.clear();
    Tween b = record(Linear(10.f, 1.f, x));
    Run(0.25f);
    // Starts from the 5 left by the first tween. Kill(true) jumps to the end value and reports the
    // completion before the kill.
    b.Kill(true);
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(events, (std::vector<std::string>{"complete", "kill"}));

    // Kept tweens survive completion and can be replayed.
    events.clear();
    Tween c = record(Linear(4.f, 1.f, y)).SetAutoKill(false);
    c.Complete();  // before its first update: starts, jumps to the end
    EXPECT_EQ(y, 4.f);
    EXPECT_TRUE(c.IsActive());
    EXPECT_TRUE(c.IsComplete());
    // Rewinds at once: the value is back at the start before any update runs.
    c.Restart();
    EXPECT_EQ(y, 0.f);
    Run(0.5f);
    EXPECT_EQ(y, 2.f);
    c.Pause();
    Run(1.f);
    EXPECT_EQ(y, 2.f);
    EXPECT_FALSE(c.IsPlaying());
    c.Play();
    Run(0.5f);
    EXPECT_EQ(y, 4.f);
    // One completion from Complete and one from the replay; no kill, because a kept tween stays in
    // the manager after it ends.
    EXPECT_EQ(events, (std::vector<std::string>{"complete", "complete"}));
}

TEST_F(TweenTest, ThrowingCallbacksAndSettersAreLoggedAndTheTweenFinishes) {
    int kills = 0;
    Linear(10.f, 1.f, x)
        .OnUpdate([] { throw std::runtime_error("update boom"); })
        .OnComplete([] { throw 42; })
        .OnKill([&] { ++kills; });
    int setterCalls = 0;
    bool done = false;
    m.To([] { return 0.f; },
         [&](float) {
             ++setterCalls;
             throw std::runtime_error("setter boom");
         },
         1.f, 0.5f)
        .OnComplete([&] { done = true; });
    EXPECT_NO_THROW(Run(1.f));
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(kills, 1);
    EXPECT_TRUE(done);
    // 0.5 s in steps of 0.125 s: the setter goes on being called after its first throw, though its
    // error is logged once.
    EXPECT_EQ(setterCalls, 4);
    EXPECT_TRUE(pb::log::Contains("update boom", pb::log::Level::Error));
    EXPECT_TRUE(pb::log::Contains("OnComplete callback failed with an unknown exception", pb::log::Level::Error));
    EXPECT_TRUE(pb::log::Contains("setter boom", pb::log::Level::Error));
    // The update callback throws in each of the eight steps and is logged each time.
    EXPECT_EQ(pb::log::ErrorCount(), 8 + 1 + 1);  // each update, the completion, the setter once
}

TEST_F(TweenTest, CallbacksMayKillCompleteOrCreateTweens) {
    // Kills itself on its second step: the value stays where that step put it.
    Tween self;
    int steps = 0;
    self = Linear(10.f, 1.f, x).OnUpdate([&] {
        if (++steps == 2) self.Kill();
    });
    // Killed by an earlier tween of the same frame before its own turn.
    Tween other;
    float k = 0.f;
    // Captures other by reference, so it sees the tween assigned on the next line. This one was
    // made earlier and steps earlier, so other dies in the first frame with y still 0.
    Linear(1.f, 1.f, k).OnUpdate([&] { other.Kill(); });
    other = Linear(10.f, 1.f, y);
    Run(0.25f);
    // Two steps of 0.125 s out of 1 s, times 10.
    EXPECT_EQ(x, 2.5f);
    EXPECT_FALSE(self.IsActive());
    EXPECT_FALSE(other.IsActive());
    EXPECT_EQ(y, 0.f);

    // A tween made in a callback starts with the next update.
    float z = 0.f;
    Tween made;
    Linear(1.f, 0.125f, x).OnComplete([&] { made = Linear(8.f, 1.f, z); });
    Frame();
    EXPECT_TRUE(made.IsActive());
    // Made during this frame's update, so it is not stepped until the next one, which moves it by
    // 8 * 0.125 = 1.
    EXPECT_EQ(z, 0.f);
    Frame();
    EXPECT_EQ(z, 1.f);

    // Complete from its own step: ends at once, completes once, and stays ended.
    int selfCompletes = 0;
    Tween finisher;
    // Complete is called while the same tween is being stepped; the step must not carry on and
    // complete it a second time.
    finisher = Linear(10.f, 1.f, x).OnUpdate([&] { finisher.Complete(); }).OnComplete([&] { ++selfCompletes; });
    Frame();
    EXPECT_EQ(x, 10.f);
    EXPECT_EQ(selfCompletes, 1);
    EXPECT_FALSE(finisher.IsActive());

    // Restart from its own completion: plays again instead of being dropped.
    int rounds = 0;
    Tween again;
    // Three rounds of 0.25 s fit in the one second run below. The third does not restart, so the
    // tween is then dropped as usual.
    again = Linear(5.f, 0.25f, x).OnComplete([&] {
        if (++rounds < 3) again.Restart();
    });
    Run(1.f);
    EXPECT_EQ(rounds, 3);
    EXPECT_FALSE(again.IsActive());

    // KillAll from inside an update, and Update re-entered from a callback.
    Linear(1.f, 1.f, x).OnUpdate([&] {
        // The nested Update is turned down with a logged error instead of stepping tweens that are
        // in the middle of a step. KillAll then ends this tween and the one after it, which has
        // not had its turn.
        m.Update(1.f, 1.f);
        m.KillAll();
    });
    Linear(1.f, 1.f, y);
    Frame();
    EXPECT_EQ(m.ActiveCount(), 0);
    EXPECT_TRUE(pb::log::Contains("called from inside a tween callback", pb::log::Level::Error));
}

TEST_F(TweenTest, ScaledAndUnscaledTime) {
    Tween game = Linear(1.f, 1.f, x);
    Tween real = Linear(1.f, 1.f, y).SetUpdate(true);
    // The first argument is game time, the second real time. SetUpdate(true) makes a tween follow
    // the second.
    m.Update(0.f, 0.25f);  // time scale 0: the game is paused
    EXPECT_EQ(x, 0.f);
    EXPECT_EQ(y, 0.25f);
    m.Update(0.5f, 0.25f);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
    float z = 0.f;
    // The tween's own scale multiplies the time it is given: 0.25 * 2 = 0.5.
    Linear(1.f, 1.f, z).SetTimeScale(2.f);
    m.Update(0.25f, 0.25f);
    EXPECT_EQ(z, 0.5f);
}

TEST_F(TweenTest, StaleHandlesAreHarmless) {
    int completes = 0;
    Tween t = Linear(1.f, 0.25f, x).OnComplete([&] { ++completes; });
    Run(1.f);
    ASSERT_FALSE(t.IsActive());
    for (int i = 0; i < 2; ++i) {  // before and after the manager dropped it
        t.Kill(true);
        t.Complete();
        t.Restart();
        t.Play();
        // Adds 100 rather than 1, so a callback wrongly attached to the dead tween would show
        // clearly in the count.
        t.SetEase(Ease::InBack).SetLoops(3).OnComplete([&] { completes += 100; });
        Run(1.f);
        EXPECT_FALSE(t.IsActive());
        EXPECT_FALSE(t.IsPlaying());
    }
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(x, 1.f);

    Tween empty;
    empty.Kill();
    EXPECT_FALSE(empty.IsActive());
    EXPECT_EQ(empty.Elapsed(), 0.f);

    // A handle outliving its manager.
    Tween orphan;
    {
        pb::TweenManager mgr;
        // The handle must notice that its manager is gone, instead of following a pointer to it.
        orphan = mgr.To([] { return 0.f; }, [](float) {}, 1.f, 1.f);
        EXPECT_TRUE(orphan.IsActive());
    }
    EXPECT_FALSE(orphan.IsActive());
    orphan.Kill();
    EXPECT_FALSE(orphan == t);
}

TEST_F(TweenTest, KillByTargetAndId) {
    int a = 0, b = 0;
    float za = 0.f, zb = 0.f;
    Tween ta = Linear(1.f, 1.f, za).SetTarget(&a).SetId(7);
    pb::Sequence seq = m.CreateSequence();
    // The target sits on the tween inside the sequence, not on the sequence itself, yet searching
    // by target has to find it.
    seq.Append(Linear(1.f, 1.f, zb).SetTarget(&b));
    Run(0.25f);
    EXPECT_TRUE(m.IsTweening(&b));
    // Destroying b must stop the sequence that writes to it.
    EXPECT_EQ(m.KillTarget(&b), 1);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(m.IsTweening(&b));
    Run(0.5f);
    EXPECT_EQ(zb, 0.25f);
    EXPECT_EQ(za, 0.75f);
    EXPECT_EQ(m.PauseTarget(&a), 1);
    // A paused tween does not count as tweening, but PlayTarget still finds it.
    EXPECT_FALSE(m.IsTweening(&a));
    EXPECT_EQ(m.PlayTarget(&a), 1);
    EXPECT_EQ(m.KillId(8), 0);
    // With true the tween is completed before it is killed, so za jumps from 0.75 to 1.
    EXPECT_EQ(m.KillId(7, true), 1);
    EXPECT_EQ(za, 1.f);
    EXPECT_EQ(m.ActiveCount(), 0);
}

TEST_F(TweenTest, RelativeAndFrom) {
    x = 3.f;
    // The end value is an offset from the start: 3 + 4 = 7.
    Linear(4.f, 1.f, x).SetRelative();
    Run(1.f);
    EXPECT_EQ(x, 7.f);

    y = 3.f;
    // From swaps the ends: the tween starts at 10 and returns to the 3 it found, so halfway is
    // 6.5.
    Linear(10.f, 1.f, y).From();
    EXPECT_EQ(y, 10.f);  // jumps at once
    Run(0.5f);
    EXPECT_FLOAT_EQ(y, 6.5f);
    Run(0.5f);
    EXPECT_EQ(y, 3.f);

    y = 3.f;
    // Here the given value is an offset too, so it starts at 3 + 10 = 13.
    Linear(10.f, 1.f, y).From(true);
    EXPECT_EQ(y, 13.f);
    Run(1.f);
    EXPECT_EQ(y, 3.f);
}

TEST_F(TweenTest, OtherValueTypes) {
    pb::Vector2 v2{0, 0};
    pb::Vector3 v3{1, 1, 1};
    pb::Color col{1, 0, 0, 1};
    pb::Color faded{0.2f, 0.4f, 0.6f, 1.f};
    pb::Quaternion q = pb::Quaternion::Identity();
    float fill = 0.f, maxFill = 0.f;
    m.To([&] { return v2; }, [&](pb::Vector2 v) { v2 = v; }, pb::Vector2{4, -2}, 1.f).SetEase(Ease::Linear);
    m.To([&] { return v3; }, [&](pb::Vector3 v) { v3 = v; }, pb::Vector3{0.05f, 0.05f, 0.05f}, 1.f)
        .SetEase(Ease::Linear);
    m.To([&] { return col; }, [&](pb::Color c) { col = c; }, pb::Color{0, 0, 1, 0}, 1.f).SetEase(Ease::Linear);
    // Changes the alpha alone; the other three channels must come through untouched.
    m.ToAlpha([&] { return faded; }, [&](pb::Color c) { faded = c; }, 0.f, 1.f).SetEase(Ease::Linear);
    m.To([&] { return q; }, [&](pb::Quaternion r) { q = r; }, pb::Quaternion::Euler(0, 90, 0), 1.f)
        .SetEase(Ease::Linear);
    m.ToFill([&] { return fill; },
             [&](float f) {
                 fill = f;
                 // Keeps the highest value the setter was handed. OutBack runs past its end before
                 // settling, so a final value of 1 would not show whether it went over on the way.
                 maxFill = std::max(maxFill, f);
             },
             1.f, 1.f)
        .SetEase(Ease::OutBack, 3.f);
    Run(0.5f);
    EXPECT_EQ(v2, (pb::Vector2{2, -1}));
    EXPECT_TRUE(pb::Approximately(v3, pb::Vector3{0.525f, 0.525f, 0.525f}));
    EXPECT_EQ(col, (pb::Color{0.5f, 0, 0.5f, 0.5f}));
    EXPECT_EQ(faded, (pb::Color{0.2f, 0.4f, 0.6f, 0.5f}));
    // Rotations are compared by the angle between them: half of a 90 degree turn is 45.
    EXPECT_NEAR(pb::Quaternion::Angle(pb::Quaternion::Identity(), q), 45.f, 0.05f);
    Run(0.5f);
    EXPECT_NEAR(pb::Quaternion::Angle(pb::Quaternion::Euler(0, 90, 0), q), 0.f, 0.05f);
    EXPECT_EQ(fill, 1.f);
    EXPECT_EQ(maxFill, 1.f);  // the overshoot is clamped
}

TEST_F(TweenTest, DelayedCallRunsOnce) {
    int calls = 0;
    Tween t = m.DelayedCall(0.5f, [&] { ++calls; });
    Run(0.375f);
    EXPECT_EQ(calls, 0);
    // 0.625 s in total, past the 0.5 s delay.
    Run(0.25f);
    EXPECT_EQ(calls, 1);
    Run(1.f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(t.IsActive());
}

// Uses no fixture, since it needs to begin with no current manager.
TEST(TweenManagerInstance, CurrentIsWhatTheEngineSetAndClearsWithIt) {
    EXPECT_EQ(pb::TweenManager::Current(), nullptr);
    {
        pb::TweenManager engine;
        pb::TweenManager::SetCurrent(&engine);
        EXPECT_EQ(pb::TweenManager::Current(), &engine);
    }
    // The destructor clears the current pointer when it is the current manager, so Current does
    // not return one that is gone.
    EXPECT_EQ(pb::TweenManager::Current(), nullptr);
}
