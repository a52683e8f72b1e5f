// Tweens with a shape of their own: Euler rotations, jumps, shakes and punches.
#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Tween.h"
#include "platform/TweenCore.h"

namespace pb {

namespace {

using detail::TweenBase;

// Getter and setter whose exceptions are logged (once per tween), never passed on.
template <class T>
struct Access {
    std::function<T()> get;
    std::function<void(T)> set;

    // A missing or throwing getter yields a value-initialised T, so the tween carries on from that
    // value instead of stopping.
    T Read(TweenBase& owner) {
        try {
            if (get) return get();
        } catch (...) {
            owner.LogSetterFailure("getter");
        }
        return T{};
    }
    void Write(TweenBase& owner, const T& v) {
        if (!set) return;
        try {
            set(v);
        } catch (...) {
            owner.LogSetterFailure("setter");
        }
    }
};

class RotateTween final : public TweenBase {
public:
    RotateTween(TweenManager* m, Access<Quaternion> a, Vector3 end, float duration, RotateMode mode)
        : TweenBase(m), acc_(std::move(a)), end_(end), mode_(mode) {
        duration_ = duration;
    }

protected:
    // The start is read here, not in the constructor, and end_ is rewritten in place as an
    // absolute angle. A second run of a relative tween would therefore add the start again. Modes
    // other than Fast keep the end angles as given, so a turn of more than 180 degrees is kept.
    void Startup() override {
        start_ = acc_.Read(*this).EulerAngles();
        if (relative_) {
            end_ = start_ + end_;
        } else if (mode_ == RotateMode::Fast) {
            // Short way round on every axis.
            end_ = {start_.x + std::remainder(end_.x - start_.x, 360.f),
                    start_.y + std::remainder(end_.y - start_.y, 360.f),
                    start_.z + std::remainder(end_.z - start_.z, 360.f)};
        }
    }
    void Render(float pos, int loopIndex) override {
        // Angles are blended per axis, not as quaternions, which would lose whole turns. Each
        // incremental loop adds one more full travel to f.
        float f = Fraction(pos, loopIndex) + static_cast<float>(IncrementalLoops(loopIndex));
        acc_.Write(*this, Quaternion::Euler(start_ + (end_ - start_) * f));
    }

private:
    Access<Quaternion> acc_;
    Vector3 start_, end_;
    RotateMode mode_;
};

class JumpTween final : public TweenBase {
public:
    // At least one jump is kept, so a count of zero or below still gives a single arc.
    JumpTween(TweenManager* m, Access<Vector3> a, Vector3 end, float power, int jumps, float duration)
        : TweenBase(m), acc_(std::move(a)), end_(end), power_(power), jumps_(std::max(jumps, 1)) {
        duration_ = duration;
    }

protected:
    void Startup() override {
        start_ = acc_.Read(*this);
        if (relative_) end_ = start_ + end_;
    }
    void Render(float pos, int loopIndex) override {
        float f = Fraction(pos, loopIndex);
        Vector3 v = start_ + (end_ - start_) * f;
        // Each jump is a parabola of height power_ over its share of the way.
        float u = std::clamp(f, 0.f, 1.f) * static_cast<float>(jumps_);
        float local = u - std::floor(u);
        v.y += 4.f * local * (1.f - local) * power_;
        int inc = IncrementalLoops(loopIndex);
        if (inc) v += (end_ - start_) * static_cast<float>(inc);
        acc_.Write(*this, v);
    }

private:
    Access<Vector3> acc_;
    Vector3 start_, end_;
    float power_;
    int jumps_;
};

// Offsets from the start value visited one after another, each leg with the tween's ease;
// the last offset is zero, so the value ends where it started.
class WaypointTween final : public TweenBase {
public:
    // Both vectors must have the same length and at least one entry, as Render indexes them
    // without a check. The ends must not decrease, since the leg search relies on their order.
    WaypointTween(TweenManager* m, Access<Vector3> a, std::vector<Vector3> offsets, std::vector<float> ends,
                  float duration)
        : TweenBase(m), acc_(std::move(a)), offsets_(std::move(offsets)), ends_(std::move(ends)) {
        duration_ = duration;
    }

protected:
    void Startup() override { base_ = acc_.Read(*this); }
    void Render(float pos, int loopIndex) override {
        float p = Directed(pos, loopIndex);
        // With no duration there is nothing to divide by: a backward yoyo loop shows the start of
        // the path, any other loop its end.
        float f = duration_ > 0.f ? p / duration_ : ((loopType_ == LoopType::Yoyo && (loopIndex & 1)) ? 0.f : 1.f);
        // Finds the first leg whose end is not before f, stopping at the last leg even if f
        // exceeds 1. With ends 1/6, 1/2 and 1, f = 1/3 picks leg 1, and u = (1/3 - 1/6) / (1/3) =
        // 0.5.
        size_t i = 0;
        while (i + 1 < ends_.size() && f > ends_[i]) ++i;
        float segStart = i ? ends_[i - 1] : 0.f;
        float segLen = ends_[i] - segStart;
        float u = segLen > 0.f ? std::clamp((f - segStart) / segLen, 0.f, 1.f) : 1.f;
        float e = ease::Evaluate(ease_, u, overshoot_, period_);
        Vector3 from = i ? offsets_[i - 1] : Vector3{};
        // Offset first: at the end of the last leg it is exactly zero.
        acc_.Write(*this, base_ + (from + (offsets_[i] - from) * e));
    }

private:
    Access<Vector3> acc_;
    std::vector<Vector3> offsets_;
    std::vector<float> ends_;  // cumulative fraction of the duration at the end of each leg
    Vector3 base_;
};

// At least two legs are needed, one to move away and one to come back. The product is cut to a
// whole number: 10 per second over 0.55 seconds gives 5.
int LegCount(float vibrato, float duration) { return std::max(2, static_cast<int>(vibrato * duration)); }

// Later legs last longer, as the motion dies down.
std::vector<float> LegEnds(int n, bool growing) {
    std::vector<float> ends(static_cast<size_t>(n));
    float sum = 0.f;
    for (int i = 0; i < n; ++i) sum += growing ? static_cast<float>(i + 1) : 1.f;
    float acc = 0.f;
    for (int i = 0; i < n; ++i) {
        acc += growing ? static_cast<float>(i + 1) : 1.f;
        ends[static_cast<size_t>(i)] = acc / sum;
    }
    // Removes rounding error, so that the last leg ends exactly with the tween.
    ends.back() = 1.f;
    return ends;
}

// Draws points in a cube and keeps those inside the unit ball, because normalising the corners too
// would favour the diagonals. Points very near the centre are dropped before the division. The
// loop is bounded, with straight up as the fallback.
Vector3 RandomUnit(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    for (int tries = 0; tries < 64; ++tries) {
        Vector3 v{u(rng), u(rng), u(rng)};
        float m = v.SqrMagnitude();
        if (m > 1e-4f && m <= 1.f) return v / std::sqrt(m);
    }
    return Vector3::Up();
}

}  // namespace

Tween TweenManager::Rotate(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Vector3 endEuler,
                           float duration, RotateMode mode) {
    return Add(std::make_shared<RotateTween>(this, Access<Quaternion>{std::move(getter), std::move(setter)}, endEuler,
                                             duration, mode));
}

Tween TweenManager::Jump(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 endValue,
                         float jumpPower, int numJumps, float duration) {
    return Add(std::make_shared<JumpTween>(this, Access<Vector3>{std::move(getter), std::move(setter)}, endValue,
                                           jumpPower, numJumps, duration));
}

Tween TweenManager::Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration,
                          Vector3 strength, int vibrato, float randomness, bool fadeOut) {
    const int n = LegCount(static_cast<float>(vibrato), duration);
    randomness = std::clamp(randomness, 0.f, 180.f);
    // The clamp above keeps the lower bound from exceeding the upper one, which the distribution
    // requires.
    std::uniform_real_distribution<float> turn(-randomness, randomness);
    std::vector<Vector3> offsets(static_cast<size_t>(n));
    Vector3 dir = RandomUnit(rng_);
    // Stops one short, leaving the last offset at zero for the way home.
    for (int i = 0; i < n - 1; ++i) {
        if (i > 0) {
            // Roughly back the other way, off by up to randomness degrees.
            Vector3 back = -dir;
            // The cross product gives an axis at right angles to the motion, so the turn is the
            // real angle between back and the new direction. It vanishes when the two vectors are
            // parallel, hence the two fallbacks.
            Vector3 axis = Vector3::Cross(back, RandomUnit(rng_));
            if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Cross(back, Vector3::Right());
            if (axis.SqrMagnitude() < 1e-6f) axis = Vector3::Up();
            dir = (Quaternion::AngleAxis(turn(rng_), axis) * back).Normalized();
        }
        // With 5 legs the fading offsets have sizes 1, 0.8, 0.6 and 0.4. Strength is applied to a
        // copy, so dir stays a unit vector for the next turn.
        float decay = fadeOut ? static_cast<float>(n - i) / static_cast<float>(n) : 1.f;
        offsets[static_cast<size_t>(i)] = Vector3::Scale(dir, strength) * decay;
    }
    return Add(std::make_shared<WaypointTween>(this, Access<Vector3>{std::move(getter), std::move(setter)},
                                               std::move(offsets), LegEnds(n, fadeOut), duration));
}

Tween TweenManager::Shake(std::function<Vector3()> getter, std::function<void(Vector3)> setter, float duration,
                          float strength, int vibrato, float randomness, bool fadeOut) {
    return Shake(std::move(getter), std::move(setter), duration, Vector3{strength, strength, strength}, vibrato,
                 randomness, fadeOut);
}

Tween TweenManager::Punch(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 punch,
                          float duration, int vibrato, float elasticity) {
    const int n = LegCount(static_cast<float>(vibrato), duration);
    elasticity = std::clamp(elasticity, 0.f, 1.f);
    std::vector<Vector3> offsets(static_cast<size_t>(n));
    for (int i = 0; i < n - 1; ++i) {
        float amp = 1.f - static_cast<float>(i) / static_cast<float>(n);
        // Even legs go along the punch and odd ones against it, scaled by elasticity. With 4 legs
        // and elasticity 0.5 the factors are 1, -0.375, 0.5 and the final 0. Elasticity 0 never
        // swings past the start.
        offsets[static_cast<size_t>(i)] = (i % 2 == 0) ? punch * amp : punch * (-elasticity * amp);
    }
    return Add(std::make_shared<WaypointTween>(this, Access<Vector3>{std::move(getter), std::move(setter)},
                                               std::move(offsets), LegEnds(n, true), duration));
}

}  // namespace pb
