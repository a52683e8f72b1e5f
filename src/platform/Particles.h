#pragma once
// Drawn motion that belongs to no game object: particle emitters (bursts and streams with a
// lifetime, velocity, gravity, colour and size over life, pictures from the atlas), sprites that
// fly on an arc to a target, and short texts that float up and fade.
//
// Everything runs on the engine's game clock in fixed steps of 1/60 s, so the same frames give
// the same particles on every run and every machine, whether a frame is drawn or not. Nothing
// here touches the game's random source: each emitter draws from its own generator, seeded by
// the order in which emitters were started. When nothing is alive an update costs one test.
//
// Two spaces: Screen positions are the canvas's world coordinates (screen pixels, y up); World
// positions are room coordinates (y up), projected by the room's renderer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace pb::fx {

enum class Space { Screen, World };

// What an emitter throws. Screen emitters are given in pixels of the 720x1280 reference screen
// and scaled to the real one when they start.
struct EmitterDef {
    Space space = Space::Screen;
    std::vector<std::string> sprites;  // art names, one drawn per particle; empty: a plain square
    int burst = 0;                     // particles at the start
    float rate = 0;                    // particles per second while emitting
    float duration = 0;                // how long the rate runs
    float lifetime = 1, lifetimeJitter = 0;
    Vector3 spawnBox{0, 0, 0};  // half extents of the box particles start in, around the origin
    // Start velocity: a direction in the x/y plane (degrees, 0 = +x, 90 = up) within +-spread,
    // at a speed in [speedMin, speedMax]; for the World space the plane is x/z and `up` is added.
    float angle = 90, spread = 180;
    float speedMin = 0, speedMax = 0;
    float up = 0, upJitter = 0;  // World: vertical speed
    Vector3 gravity{0, 0, 0};
    float drag = 0;                  // velocity lost per second, as a fraction
    std::vector<Color> palette;      // each particle's colour; empty: white
    Color endTint = Color::White();  // multiplied in towards the end of life
    float alphaStart = 1, alphaEnd = 0;
    float fadeInFraction = 0;                            // the first fraction of life fades in from 0
    float sizeStart = 10, sizeEnd = 10, sizeJitter = 0;  // pixels (Screen) or world units
    float spinMax = 0;                                   // degrees per second, +-
    float stretch = 1;                                   // height / width of a piece
};

struct Particle {
    Vector3 pos, vel;
    float age = 0, life = 1;
    float size = 1;  // size at the start, jitter included
    float rot = 0, spin = 0;
    Color color = Color::White();
    uint8_t sprite = 0;
};

class Emitter {
public:
    Emitter(const EmitterDef& def, Vector3 origin, float scale, uint32_t seed);
    void Step(float dt);
    // Still emitting, or particles still alive.
    bool alive() const { return emitting() || !particles_.empty(); }
    bool emitting() const { return age_ < def_.duration && def_.rate > 0; }
    const EmitterDef& def() const { return def_; }
    const std::vector<Particle>& particles() const { return particles_; }
    float scale() const { return scale_; }
    int emitted() const { return emitted_; }
    // A particle's look at its age.
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

private:
    void Emit();
    float Uniform(float lo, float hi);
    EmitterDef def_;
    Vector3 origin_;
    float scale_ = 1;
    uint64_t state_;
    float age_ = 0, owed_ = 0;
    int emitted_ = 0;
    std::vector<Particle> particles_;
};

// A picture flying from one point to another on an arc (Screen space).
struct Flight {
    std::string sprite;
    Vector2 from, to;
    float start = 0, duration = 0.6f, delay = 0;
    float arc = 120;  // how far the middle of the path bows upwards, pixels
    float size = 40;  // pixels
    // Where it is and how far along (0..1; below 0 not started, above 1 landed) at time t.
    float Progress(float t) const;
    Vector2 At(float t) const;
};

// A short text floating up and fading (Screen space).
struct FloatingText {
    std::string text;
    Vector2 at;
    float start = 0, delay = 0, life = 0.8f, rise = 60;
    int fontSize = 34;
    Color color = Color::White();
    float Age(float t) const { return t - start - delay; }
    bool Shown(float t) const { return Age(t) >= 0 && Age(t) < life; }
};

// A large title that drops in from above the middle of the screen and goes after `life`.
struct Banner {
    std::string text;
    float start = 0, life = 1.4f;
    float Age(float t) const { return t - start; }
};

// A moment something happened to an object (a robot stopped, a tile was painted): renderers
// ask how long ago, to shape their drawing by it. Kept for `keep` seconds.
struct Mark {
    std::string name;
    uint64_t id = 0;
    float at = 0, keep = 1;
};

class ParticleSystem {
public:
    static constexpr float kStep = 1.f / 60.f;

    // Starts an emitter at `origin` now; `scale` multiplies its sizes, speeds and gravity.
    void Start(const EmitterDef& def, Vector3 origin, float scale = 1);
    void Fly(Flight f);
    void Float(FloatingText t);
    void ShowBanner(std::string text, float life);
    // `delay`: the moment lies that far ahead (Since is negative until then).
    void Note(std::string name, uint64_t id = 0, float keep = 1, float delay = 0);
    // Seconds since the newest mark of that name and id; negative when there is none.
    float Since(std::string_view name, uint64_t id = 0) const;
    // Brings everything to game time `now` in fixed steps; ended effects go away.
    void Advance(float now);
    // The clock the effects were last brought to.
    float now() const { return now_; }
    bool alive() const {
        return !emitters_.empty() || !flights_.empty() || !texts_.empty() || !banners_.empty() || !marks_.empty();
    }
    const std::vector<Emitter>& emitters() const { return emitters_; }
    const std::vector<Flight>& flights() const { return flights_; }
    const std::vector<FloatingText>& texts() const { return texts_; }
    const std::vector<Banner>& banners() const { return banners_; }
    size_t particleCount() const;
    // Everything gone (a new level, a new game world).
    void Clear();

private:
    std::vector<Emitter> emitters_;
    std::vector<Flight> flights_;
    std::vector<FloatingText> texts_;
    std::vector<Banner> banners_;
    std::vector<Mark> marks_;
    float now_ = 0;
    bool started_ = false;
    uint32_t spawned_ = 0;
};

// The effects of the current engine, brought up to its game clock at the end of every frame
// (and by the renderer before it draws). A new engine starts with none.
ParticleSystem& Effects();
// Pixels of the real screen per reference pixel (720x1280), for Screen emitters.
float ScreenScale();

// The effects the game plays, tuned here in one place.
namespace presets {
EmitterDef Sparkle();                        // a small star burst (a button's or a panel's effect)
EmitterDef Confetti();                       // the win: pieces of coloured paper raining down
EmitterDef PaintSplash();                    // World: drops of paint (tinted by the room's paint) from a painted tile
EmitterDef CoinBurst();                      // coins spilling where money lands
EmitterDef ByName(const std::string& name);  // "sparkle", "confetti", "coins"; else sparkle
}  // namespace presets

}  // namespace pb::fx
