#pragma once
// Tweens: values driven over time through getter and setter functions, with easing, delay,
// loops, sequences and callbacks. The engine owns one TweenManager and calls Update once per
// frame; game code keeps Tween / Sequence handles, which stay safe to use after the tween has
// finished and been dropped (every call on a dead handle does nothing).
//
// Re-entrancy: callbacks may kill, complete or create tweens (their own included). Tweens
// created during Update are first advanced by the next Update. A callback that throws is
// logged and the tween goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/Math.h"
#include "platform/ObjectSet.h"
#include "platform/TweenEase.h"

namespace pb {

class TweenManager;
namespace detail {
class TweenBase;
class SequenceCore;
}  // namespace detail

enum class LoopType : std::uint8_t {
    Restart,      // each loop starts again from the start value
    Yoyo,         // every second loop plays backwards
    Incremental,  // each loop continues from where the last one ended (value tweens only)
};

enum class RotateMode : std::uint8_t {
    Fast,           // each Euler angle takes the short way (at most 180 degrees)
    FastBeyond360,  // the Euler angles are tweened as given, so 1800 turns five full circles
};

using TweenCallback = std::function<void()>;

// Non-chaining part of a handle: state queries and control. Default-constructed handles are
// empty; all calls on empty or dead handles are harmless.
class TweenRef {
public:
    TweenRef() = default;

    bool IsActive() const;   // exists and is not killed (a finished tween kept alive is active)
    bool IsPlaying() const;  // active, not paused and not complete
    bool IsComplete() const;
    bool IsNested() const;                           // owned by a sequence: the sequence drives it
    float Elapsed(bool includeLoops = true) const;   // time after the delay
    float Duration(bool includeLoops = true) const;  // -1 for endless loops with includeLoops
    int CompletedLoops() const;

    // Kill drops the tween (OnKill runs); with complete it first jumps to the end (OnComplete
    // runs). Complete jumps to the end of the last loop (for endless loops: of the current one).
    void Kill(bool complete = false);
    void Complete();
    void Pause();
    void Play();
    void TogglePause();
    // Back to the start values, playing; the delay runs again when includeDelay.
    void Restart(bool includeDelay = true);

    bool operator==(const TweenRef& o) const { return !core_.owner_before(o.core_) && !o.core_.owner_before(core_); }

protected:
    friend class TweenManager;
    friend class Sequence;
    explicit TweenRef(std::weak_ptr<detail::TweenBase> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::TweenBase> Lock() const;

    void SetEaseImpl(Ease e, float overshootOrAmplitude, float period, bool custom);
    void SetDelayImpl(float d);
    void SetLoopsImpl(int loops, LoopType type);
    void SetUpdateImpl(bool unscaled);
    void SetAutoKillImpl(bool autoKill);
    void SetTargetImpl(const void* target);
    void SetIdImpl(int id);
    void SetRelativeImpl(bool relative);
    void SetTimeScaleImpl(float scale);
    void FromImpl(bool relative);
    enum class Slot : std::uint8_t { Start, Update, StepComplete, Complete, Kill };
    void SetCallbackImpl(Slot slot, TweenCallback cb);

    std::weak_ptr<detail::TweenBase> core_;
};

// Chaining options, shared by tweens and sequences (each returns its own handle type).
template <class Self>
class TweenOptions : public TweenRef {
public:
    using TweenRef::TweenRef;

    Self& SetEase(Ease e) {
        SetEaseImpl(e, ease::kDefaultOvershoot, 0.f, false);
        return self();
    }
    // overshoot for back curves, amplitude and period for elastic ones.
    Self& SetEase(Ease e, float overshootOrAmplitude, float period = 0.f) {
        SetEaseImpl(e, overshootOrAmplitude, period, true);
        return self();
    }
    Self& SetDelay(float seconds) {
        SetDelayImpl(seconds);
        return self();
    }
    // loops: number of plays, -1 for endless.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        SetLoopsImpl(loops, type);
        return self();
    }
    // true: runs on unscaled (real) time, unaffected by the game's time scale.
    Self& SetUpdate(bool unscaledTime) {
        SetUpdateImpl(unscaledTime);
        return self();
    }
    // false keeps the tween after it completes, so it can be restarted.
    Self& SetAutoKill(bool autoKill) {
        SetAutoKillImpl(autoKill);
        return self();
    }
    Self& SetTarget(const void* target) {
        SetTargetImpl(target);
        return self();
    }
    Self& SetId(int id) {
        SetIdImpl(id);
        return self();
    }
    // The end value is an offset from the start value read when the tween starts.
    Self& SetRelative(bool relative = true) {
        SetRelativeImpl(relative);
        return self();
    }
    Self& SetTimeScale(float scale) {
        SetTimeScaleImpl(scale);
        return self();
    }
    // Swaps the ends: the target jumps to the given end value now and tweens back to the value
    // it had. With relative, the given value is an offset from the current one.
    Self& From(bool relative = false) {
        FromImpl(relative);
        return self();
    }

    Self& OnStart(TweenCallback cb) {
        SetCallbackImpl(Slot::Start, std::move(cb));
        return self();
    }
    Self& OnUpdate(TweenCallback cb) {
        SetCallbackImpl(Slot::Update, std::move(cb));
        return self();
    }
    Self& OnStepComplete(TweenCallback cb) {
        SetCallbackImpl(Slot::StepComplete, std::move(cb));
        return self();
    }
    Self& OnComplete(TweenCallback cb) {
        SetCallbackImpl(Slot::Complete, std::move(cb));
        return self();
    }
    Self& OnKill(TweenCallback cb) {
        SetCallbackImpl(Slot::Kill, std::move(cb));
        return self();
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

class Tween : public TweenOptions<Tween> {
public:
    using TweenOptions<Tween>::TweenOptions;
};

// A timeline of tweens, intervals and callbacks. Items added to a sequence are driven by it
// (their own delay becomes part of their place on the timeline). The default ease of a
// sequence is Linear. Adding to a kept (SetAutoKill(false)) sequence that has finished
// extends it and plays the new part.
class Sequence : public TweenOptions<Sequence> {
public:
    using TweenOptions<Sequence>::TweenOptions;

    Sequence& Append(const TweenRef& t);
    Sequence& Prepend(const TweenRef& t);
    Sequence& Join(const TweenRef& t);  // at the start of the last item added
    Sequence& Insert(float atPosition, const TweenRef& t);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(TweenCallback cb);
    Sequence& InsertCallback(float atPosition, TweenCallback cb);

    operator Tween() const { return Tween(core_); }
};

class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Called once per frame. Tweens run on deltaTime unless SetUpdate(true) put them on
    // unscaledDeltaTime.
    void Update(float deltaTime, float unscaledDeltaTime);

    Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration);
    Tween To(std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 endValue, float duration);
    Tween To(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue, float duration);
    Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue, float duration);
    // Spherical interpolation between the start rotation and endValue.
    Tween To(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Quaternion endValue,
             float duration);
    // A fill amount: every value written is clamped to 0..1 (overshooting eases included).
    Tween ToFill(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration);
    // Only the alpha channel of a colour (fades).
    Tween ToAlpha(std::function<Color()> getter, std::function<void(Color)> setter, float endAlpha, float duration);
    // Rotation to Euler angles in degrees (Z, X, Y order as in Quaternion::Euler).
    Tween Rotate(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Vector3 endEuler,
                 float duration, RotateMode mode = RotateMode::Fast);
    // Moves to endValue while y adds numJumps arcs of height jumpPower.
    Tween Jump(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue, float jumpPower,
               int numJumps, float duration);
    // Random offsets around the start value, ending exactly on it. vibrato: oscillations per
    // second; randomness: 0..180 degrees of deviation from a straight back-and-forth.
    Tween Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration, Vector3 strength,
                int vibrato = 10, float randomness = 90.f, bool fadeOut = true);
    Tween Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration,
                float strength = 1.f, int vibrato = 10, float randomness = 90.f, bool fadeOut = true);
    // A push by punch that springs back to the start value; elasticity 0..1 is how far it
    // swings past the start on the way back.
    Tween Punch(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 punch, float duration,
                int vibrato = 10, float elasticity = 1.f);
    // Runs cb once after delay seconds (a tween without a value).
    Tween DelayedCall(float delay, TweenCallback cb);
    Sequence CreateSequence();

    // Each returns the number of tweens affected. Kill by target also kills sequences that
    // hold a tween of that target, so nothing writes to a destroyed object.
    int KillAll(bool complete = false);
    int KillTarget(const void* target, bool complete = false);
    // As KillTarget, gathered and done in one pass over the tweens before the manager next
    // updates, answers or kills anything (or at FlushKills): for tearing down a whole room.
    // Only targets some tween was given are kept: a room of objects no tween names costs a lookup
    // each, not a list.
    void KillTargetSoon(const void* target) {
        if (targets_.contains(target)) soon_.push_back(target);
    }
    void FlushKills();
    // While on, KillTarget is gathered the same way (and answers 0); off does the pass.
    void SetGatherKills(bool on) {
        gather_ = on;
        if (!on) FlushKills();
    }
    int KillId(int id, bool complete = false);
    int CompleteTarget(const void* target);
    int PauseTarget(const void* target);
    int PlayTarget(const void* target);
    bool IsTweening(const void* target) const;  // a playing tween has this target
    int ActiveCount() const;                    // top-level tweens alive (finished but kept count)

    void SetDefaultEase(Ease e) { defaultEase_ = e; }
    Ease DefaultEase() const { return defaultEase_; }
    // Shakes draw their random offsets from this generator when they are created.
    void SetRandomSeed(std::uint32_t seed) { rng_.seed(seed); }
    std::mt19937& Random() { return rng_; }

    // Optional process-wide instance, set by the engine; nullptr when none is set.
    static TweenManager* Current();
    static void SetCurrent(TweenManager* manager);

private:
    friend class detail::TweenBase;
    friend class TweenRef;
    std::vector<const void*> soon_;
    // Every target of a live tween is in here (and some of dead ones, until the next FlushKills).
    PointerSet targets_;
    PointerSet soonHit_;  // scratch of FlushKills
    bool gather_ = false;
    friend class detail::SequenceCore;
    friend class Sequence;
    template <class T>
    Tween Add(std::shared_ptr<T> t);
    void MarkDirty() { dirty_ = true; }
    template <class F>
    int ForEachTop(const void* target, F&& f);
    void Compact();

    std::vector<std::shared_ptr<detail::TweenBase>> active_;
    std::vector<std::shared_ptr<detail::TweenBase>> pending_;  // created during Update
    bool updating_ = false;
    bool dirty_ = false;
    Ease defaultEase_ = Ease::OutQuad;
    std::mt19937 rng_{5489u};
};

}  // namespace pb
