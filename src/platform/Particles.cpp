/*
 * Runs short-lived visual effects on a clock that moves in fixed steps: emitters with their
 * particles, flights along an arc, floating texts, banners and named time marks. Callers reach the
 * shared ParticleSystem through Effects(), which ties it to the current engine and adds a hook
 * that advances it. What is started gets stamped with the system's own clock, and Advance steps
 * the emitters and then drops what has run out. The presets at the end fill in emitter
 * definitions.
 */
#include "platform/Particles.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"

namespace pb::fx {

namespace {
// splitmix64: small, fast and the same everywhere.
uint64_t Next(uint64_t& s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
float EaseInQuad(float t) { return t * t; }
}  // namespace

// The burst is emitted during construction, so those particles exist before the first Step. The
// same definition, origin, scale and seed give the same particles.
Emitter::Emitter(const EmitterDef& def, Vector3 origin, float scale, uint32_t seed)
    : def_(def), origin_(origin), scale_(scale), state_(0x5EEDull * 0x100000001ull + seed) {
    for (int i = 0; i < def_.burst; ++i) Emit();
}

float Emitter::Uniform(float lo, float hi) {
    // Keeps the top 24 bits, as many as a float holds exactly, so u runs from 0 up to just below
    // 1. A draw is used up even when lo equals hi.
    float u = static_cast<float>(Next(state_) >> 40) / static_cast<float>(1ull << 24);
    return lo + (hi - lo) * u;
}

void Emitter::Emit() {
    Particle p;
    const Vector3& b = def_.spawnBox;
    // Random draws happen in a fixed order, and braces evaluate left to right. Adding or moving a
    // draw changes everything drawn after it from the same seed.
    p.pos = origin_ + Vector3{Uniform(-b.x, b.x), Uniform(-b.y, b.y), Uniform(-b.z, b.z)} * scale_;
    float a = (def_.angle + Uniform(-def_.spread, def_.spread)) * kDeg2Rad;
    float speed = Uniform(def_.speedMin, def_.speedMax) * scale_;
    if (def_.space == Space::Screen) {
        p.vel = {std::cos(a) * speed, std::sin(a) * speed, 0};
    } else {
        // In world space the angle turns in the ground plane, x and z, and the upward speed is
        // separate. On screen the angle lies in x and y.
        p.vel = {std::cos(a) * speed, (def_.up + Uniform(-def_.upJitter, def_.upJitter)) * scale_, std::sin(a) * speed};
    }
    // The floor keeps life above 0 however large the jitter, which ColorOf and SizeOf need because
    // they divide by it.
    p.life = std::max(0.05f, def_.lifetime + Uniform(-def_.lifetimeJitter, def_.lifetimeJitter));
    p.size = std::max(0.f, def_.sizeStart + Uniform(-def_.sizeJitter, def_.sizeJitter)) * scale_;
    p.rot = Uniform(0, 360);
    p.spin = Uniform(-def_.spinMax, def_.spinMax);
    if (!def_.palette.empty()) p.color = def_.palette[Next(state_) % def_.palette.size()];
    if (!def_.sprites.empty()) p.sprite = static_cast<uint8_t>(Next(state_) % def_.sprites.size());
    particles_.push_back(p);
    ++emitted_;
}

void Emitter::Step(float dt) {
    // Particles first, so one emitted in this step starts at age 0.
    Vector3 g = def_.gravity * scale_;
    // Drag 2.5 with a step of 0.02 keeps 0.95 of the speed. The floor at 0 makes very strong drag
    // stop a particle instead of reversing it.
    float keep = std::max(0.f, 1 - def_.drag * dt);
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity is updated before position, so a step already moves with the new speed.
        p.vel = (p.vel + g * dt) * keep;
        p.pos = p.pos + p.vel * dt;
        p.rot += p.spin * dt;
    }
    particles_.erase(
        std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
        particles_.end());
    if (emitting()) {
        // Counts just the part of the step that still lies within the duration, so the total does
        // not depend on where the last step ends.
        float run = std::min(dt, def_.duration - age_);
        // Fractions carry over between steps: 60 a second with steps of 0.01 owes 0.6, then 1.2,
        // which emits one and leaves 0.2.
        owed_ += def_.rate * run;
        while (owed_ >= 1) {
            owed_ -= 1;
            Emit();
        }
    }
    age_ += dt;
}

Color Emitter::ColorOf(const Particle& p) const {
    float t = Clamp01(p.age / p.life);
    Color tint = Color::Lerp(Color::White(), def_.endTint, t);
    // The tint affects red, green and blue; the alpha of endTint has no effect. Alpha comes from
    // the particle's colour and the start and end values.
    Color c{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a};
    float a = Lerp(def_.alphaStart, def_.alphaEnd, t);
    // With a fade-in fraction of 0.2, a particle at t = 0.1 has half its alpha. The test for above
    // 0 also avoids dividing by 0.
    if (def_.fadeInFraction > 0 && t < def_.fadeInFraction) a *= t / def_.fadeInFraction;
    c.a *= Clamp01(a);
    return c;
}

float Emitter::SizeOf(const Particle& p) const {
    float t = Clamp01(p.age / p.life);
    // The size is scaled by a ratio because p.size already holds the jitter and the emitter's
    // scale. Going from 30 to 8, a particle that began at 36 ends at 9.6.
    float k = def_.sizeStart > 0 ? Lerp(1, def_.sizeEnd / def_.sizeStart, t) : 0;
    return p.size * k;
}

// Not clamped: negative during the delay and 1 or more when finished, which is what Advance tests.
// A duration of 0 counts as finished at once.
float Flight::Progress(float t) const { return duration > 0 ? (t - start - delay) / duration : 1; }

Vector2 Flight::At(float t) const {
    float k = EaseInQuad(Clamp01(Progress(t)));
    Vector2 p = Vector2::Lerp(from, to, k);
    // The lift is 0 at both ends and reaches arc at k = 0.5. Because of the easing, half the time
    // gives k = 0.25 and a lift of 0.75 * arc.
    p.y += arc * 4 * k * (1 - k);
    return p;
}

void ParticleSystem::Start(const EmitterDef& def, Vector3 origin, float scale) {
    // The growing count is the seed, so two effects started from the same definition look
    // different.
    emitters_.emplace_back(def, origin, scale, ++spawned_);
}
void ParticleSystem::Fly(Flight f) {
    // Overwrites whatever start the caller set.
    f.start = now_;
    flights_.push_back(std::move(f));
}
void ParticleSystem::Float(FloatingText t) {
    t.start = now_;
    texts_.push_back(std::move(t));
}

void ParticleSystem::ShowBanner(std::string text, float life) { banners_.push_back({std::move(text), now_, life}); }

// There is one mark for each pair of name and id; noting it again restarts it. With a delay the
// mark begins in the future, and keep counts from there: noted at 10 with delay 0.5 and keep 2, it
// goes at 12.5.
void ParticleSystem::Note(std::string name, uint64_t id, float keep, float delay) {
    for (Mark& m : marks_)
        if (m.id == id && m.name == name) {
            m.at = now_ + delay, m.keep = keep;
            return;
        }
    marks_.push_back({std::move(name), id, now_ + delay, keep});
}

float ParticleSystem::Since(std::string_view name, uint64_t id) const {
    for (const Mark& m : marks_)
        if (m.id == id && m.name == name) return now_ - m.at;
    // A mark still waiting out its delay also gives a negative value, so 0 or more is what shows
    // that a mark has begun.
    return -1;
}

void ParticleSystem::Advance(float now) {
    if (!started_ || !alive()) {
        // Nothing to move: the clock simply catches up.
        started_ = true;
        now_ = now;
        return;
    }
    // Steps to the nearest whole step: 1.4 steps behind runs one, 1.7 runs two. The clock may thus
    // end up to half a step ahead of now.
    while (now_ + kStep * 0.5f <= now) {
        for (Emitter& e : emitters_) e.Step(kStep);
        now_ += kStep;
    }
    emitters_.erase(std::remove_if(emitters_.begin(), emitters_.end(), [](const Emitter& e) { return !e.alive(); }),
                    emitters_.end());
    float t = now_;
    flights_.erase(
        std::remove_if(flights_.begin(), flights_.end(), [t](const Flight& f) { return f.Progress(t) >= 1; }),
        flights_.end());
    texts_.erase(
        std::remove_if(texts_.begin(), texts_.end(), [t](const FloatingText& x) { return x.Age(t) >= x.life; }),
        texts_.end());
    banners_.erase(
        std::remove_if(banners_.begin(), banners_.end(), [t](const Banner& b) { return b.Age(t) >= b.life; }),
        banners_.end());
    marks_.erase(std::remove_if(marks_.begin(), marks_.end(), [t](const Mark& m) { return t - m.at >= m.keep; }),
                 marks_.end());
}

size_t ParticleSystem::particleCount() const {
    size_t n = 0;
    for (const Emitter& e : emitters_) n += e.particles().size();
    return n;
}

// The clock and the seed count stay as they are, so later effects go on from there.
void ParticleSystem::Clear() {
    emitters_.clear();
    flights_.clear();
    texts_.clear();
    banners_.clear();
    marks_.clear();
}

namespace {
struct PerEngine {
    Engine* engine = nullptr;
    ParticleSystem fx;
};
PerEngine& Slot() {
    static PerEngine s;
    return s;
}
}  // namespace

ParticleSystem& Effects() {
    PerEngine& s = Slot();
    Engine* e = Engine::Current();
    // A change of engine throws away the old effects, whose times belong to another clock.
    if (e != s.engine) {
        s.engine = e;
        s.fx = ParticleSystem{};
        if (e) {
            s.fx.Advance(e->time().time);
            // The end of every frame brings the effects to the frame's clock; with nothing alive
            // that is one test.
            e->AddFlushHook([e] {
                PerEngine& p = Slot();
                // The hook holds the engine it was added for, and does nothing once the slot
                // belongs to another.
                if (p.engine == e && p.fx.alive()) p.fx.Advance(e->time().time);
            });
        }
    }
    // Idle, the clock is brought up at once, so that what starts now starts at this frame's time.
    if (e && !s.fx.alive()) s.fx.Advance(e->time().time);
    return s.fx;
}

// Sizes in the screen presets are meant for a height of 1280: a height of 1920 gives 1.5. Without
// an engine or a height the scale is 1.
float ScreenScale() {
    Engine* e = Engine::Current();
    if (!e) return 1;
    Vector2 s = e->input().screenSize();
    return s.y > 0 ? s.y / 1280.f : 1;
}

namespace presets {

EmitterDef Sparkle() {
    EmitterDef d;
    d.sprites = {"fx_sparkle"};
    d.burst = 14;
    d.lifetime = 0.6f, d.lifetimeJitter = 0.15f;
    d.speedMin = 120, d.speedMax = 320;
    d.drag = 2.5f;
    d.palette = {Color::Rgb255(255, 236, 140), Color::Rgb255(255, 255, 255), Color::Rgb255(255, 200, 80)};
    d.sizeStart = 30, d.sizeEnd = 8, d.sizeJitter = 8;
    d.spinMax = 180;
    return d;
}

EmitterDef Confetti() {
    EmitterDef d;
    d.sprites = {"fx_confetti_strip", "fx_confetti_square", "fx_confetti_dot"};
    // A burst from the top edge and a short rain after it: about 100 pieces in all.
    d.burst = 60;
    // Adds about 36 pieces to the burst of 60.
    d.rate = 60, d.duration = 0.6f;
    d.lifetime = 1.2f, d.lifetimeJitter = 0.2f;
    d.spawnBox = {380, 30, 0};
    // Directions run from -140 to -40 degrees, so the pieces start downwards, the way gravity
    // pulls.
    d.angle = -90, d.spread = 50;
    d.speedMin = 150, d.speedMax = 420;
    d.gravity = {0, -900, 0};
    d.drag = 0.6f;
    d.palette = {Color::Rgb255(0xE8, 0x55, 0x2B), Color::Rgb255(0xFF, 0xC9, 0x40), Color::Rgb255(0x19, 0x76, 0xD2),
                 Color::Rgb255(0x2E, 0xB8, 0x72), Color::Rgb255(0xE0, 0x4F, 0xA0), Color::Rgb255(0x8E, 0x5B, 0xE8)};
    d.alphaStart = 1, d.alphaEnd = 0.6f;
    d.sizeStart = 20, d.sizeEnd = 18, d.sizeJitter = 5;
    d.spinMax = 540;
    return d;
}

EmitterDef PaintSplash() {
    EmitterDef d;
    d.space = Space::World;
    d.sprites = {"fx_paint_drop"};
    d.burst = 5;
    d.lifetime = 0.45f, d.lifetimeJitter = 0.08f;
    d.spawnBox = {0.15f, 0, 0.15f};
    // A spread of 180 either side covers the full circle on the ground.
    d.angle = 0, d.spread = 180;
    d.speedMin = 0.8f, d.speedMax = 1.8f;
    // Leaving drag aside, a drop at speed 3.2 under gravity 12 is back at its starting height
    // after about 0.53 seconds, roughly when its life ends.
    d.up = 3.2f, d.upJitter = 0.6f;
    d.gravity = {0, -12, 0};
    d.palette = {Color::White(), Color::Rgb255(235, 240, 250)};
    d.alphaStart = 1, d.alphaEnd = 0.3f;
    d.sizeStart = 0.26f, d.sizeEnd = 0.12f, d.sizeJitter = 0.05f;
    return d;
}

EmitterDef CoinBurst() {
    EmitterDef d;
    // Each piece picks one of the two at random, so about half are coins.
    d.sprites = {"coin", "fx_sparkle"};
    d.burst = 10;
    d.lifetime = 0.55f, d.lifetimeJitter = 0.1f;
    d.speedMin = 160, d.speedMax = 360;
    d.gravity = {0, -700, 0};
    d.drag = 1.5f;
    d.sizeStart = 30, d.sizeEnd = 14, d.sizeJitter = 6;
    d.spinMax = 200;
    return d;
}

EmitterDef ByName(const std::string& name) {
    if (name == "confetti") return Confetti();
    if (name == "coins") return CoinBurst();
    // An unknown name falls back to the sparkle without an error; names must match exactly,
    // including case.
    return Sparkle();
}

}  // namespace presets

}  // namespace pb::fx
