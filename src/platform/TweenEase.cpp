/*
 * Turns an ease id and a normalised time into an eased fraction through one large switch. Evaluate
 * first settles both ends, so the formulas below run only with t strictly between 0 and 1. Most
 * cases are closed formulas; the bounce cases share OutBounce and the elastic cases share
 * ElasticShape. No state is kept between calls, so the result depends on the arguments alone.
 */
#include "platform/TweenEase.h"

#include <cmath>

namespace pb {

namespace {

constexpr float kPiF = 3.14159265358979323846f;
constexpr float kHalfPi = kPiF * 0.5f;
constexpr float kTwoPi = kPiF * 2.f;

// Four parabolas of equal steepness, each shifted to its own centre and raised so that neighbours
// meet at 1. Since 7.5625 is 2.75 squared, t = 1 / 2.75 gives 1 from the first arc, and the second
// gives 0.25 + 0.75 there. The last arc ends at 0.015625 + 0.984375 = 1.
float OutBounce(float t) {
    if (t < 1.f / 2.75f) return 7.5625f * t * t;
    if (t < 2.f / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Elastic curves need the phase shift s from amplitude a and period p (both in units of
// the normalised duration).
void ElasticShape(float& a, float p, float& s) {
    // An amplitude below 1 has no arcsine of 1 / a, so it is raised to 1. The shift p / 4 is what
    // the other branch would give for a = 1. Either way a * sin(s * 2 pi / p) is 1, which makes
    // OutElastic begin at 1 - 1 = 0.
    if (a < 1.f) {
        a = 1.f;
        s = p / 4.f;
    } else {
        s = p / kTwoPi * std::asin(1.f / a);
    }
}

}  // namespace

const char* EaseName(Ease e) {
    // The order must match the enumerators of Ease, because the value is used as the index. A name
    // too few would still compile and leave a null pointer at the end.
    static const char* const kNames[kEaseCount] = {
        "Linear",       "InSine",     "OutSine",   "InOutSine", "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
        "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
        "InExpo",       "OutExpo",    "InOutExpo", "InCirc",    "OutCirc",    "InOutCirc", "InElastic",   "OutElastic",
        "InOutElastic", "InBack",     "OutBack",   "InOutBack", "InBounce",   "OutBounce", "InOutBounce",
    };
    int i = static_cast<int>(e);
    return i >= 0 && i < kEaseCount ? kNames[i] : "?";
}

float ease::Evaluate(Ease e, float t, float s, float period) {
    // Out-of-range times come from callers of the four-argument forms; hold the ends.
    if (!(t > 0.f)) return 0.f;
    // The exact end matters because some formulas only come close: OutExpo would give 1 - 1/1024
    // at t = 1.
    if (t >= 1.f) return 1.f;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.f - std::cos(t * kHalfPi);
        case Ease::OutSine: return std::sin(t * kHalfPi);
        case Ease::InOutSine: return -0.5f * (std::cos(kPiF * t) - 1.f);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2.f);
        case Ease::InOutQuad:
            // The InOut curves double t and join two half-height curves at 0.5. For t = 0.75 the
            // doubled time is 1.5, the second half sees 0.5, and the result is -0.5 * (-0.75 - 1)
            // = 0.875.
            t *= 2.f;
            if (t < 1.f) return 0.5f * t * t;
            t -= 1.f;
            return -0.5f * (t * (t - 2.f) - 1.f);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: t -= 1.f; return t * t * t + 1.f;
        case Ease::InOutCubic:
            t *= 2.f;
            if (t < 1.f) return 0.5f * t * t * t;
            t -= 2.f;
            return 0.5f * (t * t * t + 2.f);
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: t -= 1.f; return -(t * t * t * t - 1.f);
        case Ease::InOutQuart:
            t *= 2.f;
            if (t < 1.f) return 0.5f * t * t * t * t;
            t -= 2.f;
            return -0.5f * (t * t * t * t - 2.f);
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: t -= 1.f; return t * t * t * t * t + 1.f;
        case Ease::InOutQuint:
            t *= 2.f;
            if (t < 1.f) return 0.5f * t * t * t * t * t;
            t -= 2.f;
            return 0.5f * (t * t * t * t * t + 2.f);
        case Ease::InExpo: return std::pow(2.f, 10.f * (t - 1.f));
        case Ease::OutExpo: return 1.f - std::pow(2.f, -10.f * t);
        case Ease::InOutExpo:
            t *= 2.f;
            if (t < 1.f) return 0.5f * std::pow(2.f, 10.f * (t - 1.f));
            t -= 1.f;
            return 0.5f * (2.f - std::pow(2.f, -10.f * t));
        case Ease::InCirc: return -(std::sqrt(1.f - t * t) - 1.f);
        case Ease::OutCirc: t -= 1.f; return std::sqrt(1.f - t * t);
        case Ease::InOutCirc:
            t *= 2.f;
            if (t < 1.f) return -0.5f * (std::sqrt(1.f - t * t) - 1.f);
            t -= 2.f;
            return 0.5f * (std::sqrt(1.f - t * t) + 1.f);
        case Ease::InElastic: {
            float a = s, p = period > 0.f ? period : 0.3f, sh;
            ElasticShape(a, p, sh);
            t -= 1.f;
            return -(a * std::pow(2.f, 10.f * t) * std::sin((t - sh) * kTwoPi / p));
        }
        case Ease::OutElastic: {
            float a = s, p = period > 0.f ? period : 0.3f, sh;
            ElasticShape(a, p, sh);
            return a * std::pow(2.f, -10.f * t) * std::sin((t - sh) * kTwoPi / p) + 1.f;
        }
        case Ease::InOutElastic: {
            float a = s, p = period > 0.f ? period : 0.45f, sh;
            ElasticShape(a, p, sh);
            // Time now runs from -1 to 1, with the swing growing before 0 and dying down after it.
            // Both branches give 0.5 at 0, so the halves join.
            t = t * 2.f - 1.f;
            if (t < 0.f) return -0.5f * (a * std::pow(2.f, 10.f * t) * std::sin((t - sh) * kTwoPi / p));
            return a * std::pow(2.f, -10.f * t) * std::sin((t - sh) * kTwoPi / p) * 0.5f + 1.f;
        }
        case Ease::InBack: return t * t * ((s + 1.f) * t - s);
        case Ease::OutBack: t -= 1.f; return t * t * ((s + 1.f) * t + s) + 1.f;
        case Ease::InOutBack: {
            // Each half is drawn at half height, so the overshoot is enlarged to make up for it.
            // With the default s the dip stays near 10 % of the change, as in InBack.
            float s2 = s * 1.525f;
            t *= 2.f;
            if (t < 1.f) return 0.5f * (t * t * ((s2 + 1.f) * t - s2));
            t -= 2.f;
            return 0.5f * (t * t * ((s2 + 1.f) * t + s2) + 2.f);
        }
        case Ease::InBounce: return 1.f - OutBounce(1.f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            if (t < 0.5f) return (1.f - OutBounce(1.f - t * 2.f)) * 0.5f;
            return OutBounce(t * 2.f - 1.f) * 0.5f + 0.5f;
    }
    return t;
}

}  // namespace pb
