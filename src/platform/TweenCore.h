#pragma once
// Internals of the tween engine, shared by Tween.cpp and TweenShapes.cpp. Game code uses
// Tween.h only.
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/Tween.h"

namespace pb::detail {

class SequenceCore;

// One tween or sequence. Time is kept as (completed loops, position in the current loop) so
// that endless tweens keep full precision however long they run.
class TweenBase {
public:
    explicit TweenBase(TweenManager* mgr) : mgr_(mgr) {}
    virtual ~TweenBase() = default;
    TweenBase(const TweenBase&) = delete;
    TweenBase& operator=(const TweenBase&) = delete;

    // Top-level step: delay, then time. Called by the manager.
    void Advance(float dt);
    // Driven by a parent sequence: jump to time t (after the delay, within the full span).
    void GotoNested(float t);

    void DoComplete();
    void DoKill(bool complete);
    void DoRestart(bool includeDelay);
    // Killed as part of a killed sequence.
    void KillNested();

    float LoopDuration() const { return duration_; }
    // Full span on a sequence's timeline; endless loops count once there.
    float Span() const { return duration_ * static_cast<float>(loops_ < 0 ? 1 : loops_); }
    float ElapsedTotal() const { return static_cast<float>(completedLoops_) * duration_ + pos_; }

    virtual bool HasTargetDeep(const void* t) const { return target_ == t; }
    virtual bool HasTargetIn(const PointerSet& ts) const { return ts.contains(target_); }
    // Adds the targets of this tween (and of the tweens it holds) to ts.
    virtual void CollectTargets(PointerSet& ts) const { ts.insert(target_); }
    virtual bool IsSequence() const { return false; }
    // From(): swap ends now. Value tweens only.
    virtual bool MakeFrom(bool relative);

    // Hot fields first: one update reads little more than the first cache line.
    float duration_ = 0.f;
    float pos_ = 0.f;  // position in the current loop
    float delay_ = 0.f;
    float delayElapsed_ = 0.f;
    float timeScale_ = 1.f;
    int completedLoops_ = 0;
    int loops_ = 1;
    bool started_ = false;
    bool playing_ = true;
    bool complete_ = false;
    bool killed_ = false;
    bool autoKill_ = true;
    bool unscaled_ = false;
    bool relative_ = false;
    Ease ease_ = Ease::OutQuad;
    LoopType loopType_ = LoopType::Restart;
    float overshoot_ = ease::kDefaultOvershoot;
    float period_ = 0.f;
    TweenManager* mgr_;
    SequenceCore* parent_ = nullptr;
    const void* target_ = nullptr;
    int id_ = 0;

    // Callbacks live apart, made on first use: most tweens have none or one.
    struct Callbacks {
        TweenCallback start, update, stepComplete, complete, kill;
    };
    using Slot = TweenCallback Callbacks::*;
    Callbacks& Cbs() {
        if (!cbs_) cbs_ = std::make_unique<Callbacks>();
        return *cbs_;
    }

protected:
    // Reads start values; called once, when the tween first starts (after its delay).
    virtual void Startup() {}
    // Shows the state at position pos (0..duration) of loop loopIndex.
    virtual void Render(float pos, int loopIndex) = 0;
    // Entering loop newLoop after the end of the previous one.
    virtual void OnLoopWrap(int newLoop) {}
    // Back to the start, for Restart.
    virtual void Rewind() { Render(0.f, 0); }
    virtual void KillChildren() {}

    // Position in the loop after yoyo reversal.
    float Directed(float pos, int loopIndex) const {
        return loopType_ == LoopType::Yoyo && (loopIndex & 1) ? duration_ - pos : pos;
    }
    // Eased fraction of the loop, for value tweens.
    float Fraction(float pos, int loopIndex) const;
    int IncrementalLoops(int loopIndex) const { return loopType_ == LoopType::Incremental ? loopIndex : 0; }

    void Fire(Slot slot, const char* what) {
        if (cbs_ && (*cbs_).*slot) FireSlow((*cbs_).*slot, what);
    }
    void FireSlow(TweenCallback& cb, const char* what);

private:
    friend class SequenceCore;
    enum class Pending : std::uint8_t { None, Complete, KillComplete, Restart, RestartNoDelay };
    void MoveTo(int newLoops, float newPos, bool done);
    void EnsureStarted();
    void RunPending();
    bool busy_ = false;
    Pending pending_ = Pending::None;
    bool failedSetterLogged_ = false;
    std::unique_ptr<Callbacks> cbs_;

public:
    // Setter failures are logged once per tween; a throwing setter would otherwise fill the log
    // every frame.
    void LogSetterFailure(const char* what);
    // After an exception escaped a step: leave no half-done state behind, then kill.
    void AbortAfterFailure();
};

template <class T>
struct TweenMath {
    static T Lerp(const T& a, const T& b, float t) { return a + (b - a) * t; }
    static T Add(const T& a, const T& b) { return a + b; }
    static T Sub(const T& a, const T& b) { return a - b; }
    static T Mul(const T& a, float k) { return a * k; }
};
template <>
struct TweenMath<float> {
    static float Lerp(float a, float b, float t) { return a + (b - a) * t; }
    static float Add(float a, float b) { return a + b; }
    static float Sub(float a, float b) { return a - b; }
    static float Mul(float a, float k) { return a * k; }
};
template <>
struct TweenMath<Color> {
    static Color Lerp(const Color& a, const Color& b, float t) { return Color::Lerp(a, b, t); }
    static Color Add(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
    static Color Sub(const Color& a, const Color& b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
    static Color Mul(const Color& a, float k) { return {a.r * k, a.g * k, a.b * k, a.a * k}; }
};
template <>
struct TweenMath<Quaternion> {
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) { return Quaternion::Slerp(a, b, t); }
    static Quaternion Add(const Quaternion& a, const Quaternion& b) { return (a * b).Normalized(); }
    static Quaternion Sub(const Quaternion& a, const Quaternion& b) { return b; }  // unused
    static Quaternion Mul(const Quaternion& a, float) { return a; }                // unused
};

// A value of type T driven through a getter and a setter.
template <class T>
class ValueTween final : public TweenBase {
public:
    ValueTween(TweenManager* mgr, std::function<T()> get, std::function<void(T)> set, T end, float duration)
        : TweenBase(mgr), get_(std::move(get)), set_(std::move(set)), end_(end) {
        duration_ = duration;
    }
    bool clamp01_ = false;

    bool MakeFrom(bool relative) override {
        T current = Read();
        T from = relative ? TweenMath<T>::Add(current, end_) : end_;
        start_ = from;
        end_ = current;
        fromSet_ = true;
        relative_ = false;
        Write(from);
        return true;
    }

protected:
    void Startup() override {
        if (fromSet_) return;
        start_ = Read();
        if (relative_) end_ = TweenMath<T>::Add(start_, end_);
    }
    void Render(float pos, int loopIndex) override {
        float f = Fraction(pos, loopIndex);
        T v = TweenMath<T>::Lerp(start_, end_, f);
        if constexpr (!std::is_same_v<T, Quaternion>) {
            int inc = IncrementalLoops(loopIndex);
            if (inc)
                v = TweenMath<T>::Add(v, TweenMath<T>::Mul(TweenMath<T>::Sub(end_, start_), static_cast<float>(inc)));
        }
        if constexpr (std::is_same_v<T, float>) {
            if (clamp01_) v = Clamp01(v);
        }
        Write(v);
    }

private:
    T Read() {
        try {
            if (get_) return get_();
        } catch (...) {
            LogSetterFailure("getter");
        }
        return T{};
    }
    void Write(const T& v) {
        if (!set_) return;
        try {
            set_(v);
        } catch (...) {
            LogSetterFailure("setter");
        }
    }

    std::function<T()> get_;
    std::function<void(T)> set_;
    T start_{};
    T end_;
    bool fromSet_ = false;
};

// A tween without a value: delayed calls and sequence intervals.
class EmptyTween final : public TweenBase {
public:
    using TweenBase::TweenBase;

protected:
    void Render(float, int) override {}
};

class SequenceCore final : public TweenBase {
public:
    explicit SequenceCore(TweenManager* mgr) : TweenBase(mgr) { ease_ = Ease::Linear; }

    // Why t cannot be nested here, or nullptr.
    const char* RefuseReason(const std::shared_ptr<TweenBase>& t) const;
    // Adds a tween at position at; false (and a log line) when it cannot be nested.
    bool AddTween(float at, const std::shared_ptr<TweenBase>& t, const char* how);
    void AddCallback(float at, TweenCallback cb);
    void AddInterval(float seconds);
    void ShiftAll(float by);
    float End() const { return duration_; }
    float LastStart() const { return lastStart_; }

    bool HasTargetDeep(const void* t) const override;
    bool HasTargetIn(const PointerSet& ts) const override;
    void CollectTargets(PointerSet& ts) const override;
    bool IsSequence() const override { return true; }

protected:
    void Render(float pos, int loopIndex) override;
    void OnLoopWrap(int newLoop) override;
    void Rewind() override;
    void KillChildren() override;

private:
    struct Item {
        std::shared_ptr<TweenBase> tween;  // or a callback
        TweenCallback callback;
        float at = 0.f;
        float span = 0.f;
        float lastT = -1.f;  // child time last shown; -1 before it was reached
    };
    void Extended(float oldEnd);
    void SeekForward(float local);
    void SeekBackward(float local);

    std::vector<Item> items_;
    float lastStart_ = 0.f;
    float lastLocal_ = -1.f;  // -1: nothing shown in this loop yet (callbacks at 0 still due)
};

}  // namespace pb::detail

namespace pb {

template <class T>
Tween TweenManager::Add(std::shared_ptr<T> t) {
    if (!t->IsSequence()) t->ease_ = defaultEase_;
    std::weak_ptr<detail::TweenBase> w = t;
    (updating_ ? pending_ : active_).push_back(std::move(t));
    return Tween(std::move(w));
}

}  // namespace pb
