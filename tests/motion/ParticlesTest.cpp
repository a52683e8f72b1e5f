// The particle system on a fixed clock: bursts, streams, lifetimes, gravity, the look over life,
// repeatability, and the idle cost of nothing alive.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Particles.h"
#include "support/GameFixture.h"

using namespace pb;
using namespace pb::fx;

namespace {

EmitterDef Plain() {
    EmitterDef d;
    d.lifetime = 1;
    d.sizeStart = 10, d.sizeEnd = 10;
    return d;
}

// Advances in frames of 1/60 s up to `seconds`.
void RunFor(ParticleSystem& fx, float& t, float seconds) {
    for (float end = t + seconds; t + 1e-4f < end;) {
        t += 1.f / 60.f;
        fx.Advance(t);
    }
}

}  // namespace

TEST(Particles, BurstRateAndLifetimeGiveTheCountsOverTime) {
    struct Case {
        const char* what;
        int burst;
        float rate, duration, lifetime;
        float at;            // seconds after the start
        size_t expectAlive;  // particles alive then
        int expectEmitted;
    };
    const Case cases[] = {
        {"a burst is there at once", 12, 0, 0, 1, 0, 12, 12},
        {"a burst lives its lifetime", 12, 0, 0, 0.5f, 0.45f, 12, 12},
        {"then it is gone", 12, 0, 0, 0.5f, 0.55f, 0, 12},
        {"a stream emits rate x time", 0, 30, 1, 5, 0.5f, 15, 15},
        {"and stops after its duration", 0, 30, 1, 5, 2, 30, 30},
        {"a stream's first pieces die while it runs", 0, 60, 2, 0.5f, 1.5f, 30, 90},
    };
    for (const Case& c : cases) {
        ParticleSystem fx;
        float t = 0;
        fx.Advance(t);
        EmitterDef d = Plain();
        d.burst = c.burst, d.rate = c.rate, d.duration = c.duration, d.lifetime = c.lifetime;
        fx.Start(d, {0, 0, 0});
        RunFor(fx, t, c.at);
        size_t alive = fx.particleCount();
        int emitted = fx.emitters().empty() ? -1 : fx.emitters()[0].emitted();
        // Within a piece of one frame's stream.
        EXPECT_NEAR(static_cast<double>(alive), static_cast<double>(c.expectAlive), 1.0) << c.what;
        if (!fx.emitters().empty()) {
            EXPECT_NEAR(emitted, c.expectEmitted, 1) << c.what;
        } else {
            EXPECT_EQ(c.expectAlive, 0u) << c.what << ": the emitter went with its last particle";
        }
    }
}

TEST(Particles, GravityVelocityDragAndTheLookOverLife) {
    ParticleSystem fx;
    float t = 0;
    fx.Advance(t);
    EmitterDef d = Plain();
    d.burst = 1;
    d.lifetime = 2;
    d.angle = 90, d.spread = 0, d.speedMin = d.speedMax = 100;  // straight up at 100 px/s
    d.gravity = {0, -100, 0};
    d.palette = {Color(1, 0.5f, 0.25f, 1)};
    d.endTint = Color(0, 0, 0, 1);
    d.alphaStart = 1, d.alphaEnd = 0;
    d.sizeStart = 20, d.sizeEnd = 10;
    fx.Start(d, {50, 0, 0});
    RunFor(fx, t, 1.0f);
    ASSERT_EQ(fx.particleCount(), 1u);
    const Emitter& e = fx.emitters()[0];
    const Particle& p = e.particles()[0];
    // Up at 100 px/s, slowed by 100 px/s²: 50 px up after a second (the fixed steps give a
    // little less), its speed gone; x unchanged.
    EXPECT_NEAR(p.pos.x, 50, 1e-3);
    EXPECT_NEAR(p.pos.y, 50, 1.5);
    EXPECT_NEAR(p.vel.y, 0, 0.5);
    // Half its life: colour half way to the end tint, alpha and size half way.
    Color c = e.ColorOf(p);
    EXPECT_NEAR(c.r, 0.5f, 0.02f);
    EXPECT_NEAR(c.g, 0.25f, 0.02f);
    EXPECT_NEAR(c.a, 0.5f, 0.02f);
    EXPECT_NEAR(e.SizeOf(p), 15, 0.3f);

    // Drag takes a share of the speed each second.
    ParticleSystem slow;
    float t2 = 0;
    slow.Advance(t2);
    EmitterDef dd = Plain();
    dd.burst = 1, dd.lifetime = 3, dd.angle = 0, dd.spread = 0, dd.speedMin = dd.speedMax = 100, dd.drag = 1;
    slow.Start(dd, {0, 0, 0});
    RunFor(slow, t2, 1.0f);
    float v = slow.emitters()[0].particles()[0].vel.x;
    EXPECT_LT(v, 45);  // about 100 e^-1
    EXPECT_GT(v, 30);
}

TEST(Particles, TheSameClockGivesTheSameParticlesHoweverTheFramesFall) {
    auto run = [](std::vector<float> frames) {
        ParticleSystem fx;
        fx.Advance(0);
        fx.Start(presets::Confetti(), {360, 1300, 0});
        for (float f : frames) fx.Advance(f);
        std::vector<float> out;
        for (const Emitter& e : fx.emitters())
            for (const Particle& p : e.particles()) out.insert(out.end(), {p.pos.x, p.pos.y, p.rot, p.color.r});
        return out;
    };
    // Smooth frames, one stalled frame, and only the end: the fixed steps make them equal.
    std::vector<float> smooth;
    for (int i = 1; i <= 36; ++i) smooth.push_back(static_cast<float>(i) / 60.f);
    auto a = run(smooth), b = run({0.1f, 0.3f, 0.6f}), c = run({0.6f});
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    // The confetti is a real shower: 80 to 120 pieces in all.
    ParticleSystem fx;
    fx.Advance(0);
    fx.Start(presets::Confetti(), {0, 0, 0});
    fx.Advance(1.1f);
    int emitted = fx.emitters()[0].emitted();
    EXPECT_GE(emitted, 80);
    EXPECT_LE(emitted, 120);
    // Two emitters of one system draw different pieces.
    ParticleSystem two;
    two.Advance(0);
    two.Start(presets::Sparkle(), {0, 0, 0});
    two.Start(presets::Sparkle(), {0, 0, 0});
    two.Advance(0.1f);
    EXPECT_NE(two.emitters()[0].particles()[0].vel.x, two.emitters()[1].particles()[0].vel.x);
}

TEST(Particles, EverythingEndsAndAnIdleSystemOnlyKeepsTheClock) {
    ParticleSystem fx;
    fx.Advance(5);
    EXPECT_FALSE(fx.alive());
    fx.Start(presets::Sparkle(), {0, 0, 0});
    Flight f;
    f.from = {0, 0}, f.to = {100, 0}, f.duration = 0.6f, f.arc = 40;
    fx.Fly(f);
    FloatingText txt;
    txt.text = "+0.35元";
    fx.Float(txt);
    fx.ShowBanner("过关", 1.4f);
    fx.Note("robot_stop", 7, 0.2f);
    EXPECT_NEAR(fx.Since("robot_stop", 7), 0, 1e-6);
    EXPECT_LT(fx.Since("robot_stop", 8), 0);
    // The flight: starts at its start, bows up half way, ends at the target.
    const Flight& fl = fx.flights()[0];
    EXPECT_NEAR(fl.At(5).x, 0, 1e-4);
    EXPECT_GT(fl.At(5.3f).y, 30);
    EXPECT_NEAR(fl.At(5.6f).x, 100, 1e-3);
    fx.Advance(5.1f);
    EXPECT_NEAR(fx.Since("robot_stop", 7), 0.1f, 0.02f);
    fx.Advance(7);
    EXPECT_FALSE(fx.alive()) << "particles, flights, texts, banners and marks all end";
    // A long idle gap is not stepped through: the clock jumps.
    fx.Advance(10000);
    EXPECT_FLOAT_EQ(fx.now(), 10000);
}

// The engine's effects follow its game clock at the end of every frame, headless too, and a new
// engine starts with none.
TEST(Particles, TheEnginesEffectsRunOnItsFrames) {
    testing_support::ResetGameWorld();
    Engine& e = Engine::Get();
    e.RunFrames(3);
    Effects().Start(presets::Sparkle(), {100, 100, 0});
    ASSERT_TRUE(Effects().alive());
    float start = Effects().now();
    e.RunFrames(12);
    EXPECT_NEAR(Effects().now() - start, 12 / 60.f, 1e-3);
    e.RunFrames(60);
    EXPECT_FALSE(Effects().alive());
    testing_support::ResetGameWorld();
    EXPECT_FALSE(Effects().alive());
}
