#pragma once
// Easing curves: linear and Robert Penner's set. Evaluate works on a normalised time t in 0..1
// and returns the eased fraction (0 at t = 0, 1 at t = 1; back and elastic curves leave 0..1
// in between). The four-argument forms (time, begin, change, duration) are the classic
// signatures that the reward flights call directly.
#include <cstdint>

namespace pb {

enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

const char* EaseName(Ease e);

namespace ease {

// The back curves' usual overshoot: about 10 % past the target.
inline constexpr float kDefaultOvershoot = 1.70158f;

// overshootOrAmplitude: the overshoot of the back curves, the amplitude of the elastic ones
// (below 1 counts as 1). period: the elastic period as a fraction of the duration; 0 takes the
// classic default (0.3, or 0.45 for InOutElastic). Other curves ignore both.
float Evaluate(Ease e, float t, float overshootOrAmplitude = kDefaultOvershoot, float period = 0.f);

}  // namespace ease

// Four-argument forms: t = time elapsed, b = begin value, c = change, d = duration.
// A duration of 0 or less gives the end value b + c.
inline float EaseApply(Ease e, float t, float b, float c, float d, float s = ease::kDefaultOvershoot) {
    return d > 0.f ? b + c * ease::Evaluate(e, t / d, s) : b + c;
}

#define PB_PENNER_FORM(NAME) \
    inline float Ease##NAME(float t, float b, float c, float d) { return EaseApply(Ease::NAME, t, b, c, d); }
PB_PENNER_FORM(Linear)
PB_PENNER_FORM(InSine)
PB_PENNER_FORM(OutSine) PB_PENNER_FORM(InOutSine) PB_PENNER_FORM(InQuad) PB_PENNER_FORM(OutQuad)
    PB_PENNER_FORM(InOutQuad) PB_PENNER_FORM(InCubic) PB_PENNER_FORM(OutCubic) PB_PENNER_FORM(InOutCubic)
        PB_PENNER_FORM(InQuart) PB_PENNER_FORM(OutQuart) PB_PENNER_FORM(InOutQuart) PB_PENNER_FORM(InQuint)
            PB_PENNER_FORM(OutQuint) PB_PENNER_FORM(InOutQuint) PB_PENNER_FORM(InExpo) PB_PENNER_FORM(OutExpo)
                PB_PENNER_FORM(InOutExpo) PB_PENNER_FORM(InCirc) PB_PENNER_FORM(OutCirc) PB_PENNER_FORM(InOutCirc)
                    PB_PENNER_FORM(InElastic) PB_PENNER_FORM(OutElastic) PB_PENNER_FORM(InOutElastic)
                        PB_PENNER_FORM(InBounce) PB_PENNER_FORM(OutBounce) PB_PENNER_FORM(InOutBounce)
#undef PB_PENNER_FORM

    // The back forms take the overshoot s as well.
    inline float EaseInBack(float t, float b, float c, float d, float s = ease::kDefaultOvershoot) {
    return EaseApply(Ease::InBack, t, b, c, d, s);
}
inline float EaseOutBack(float t, float b, float c, float d, float s = ease::kDefaultOvershoot) {
    return EaseApply(Ease::OutBack, t, b, c, d, s);
}
inline float EaseInOutBack(float t, float b, float c, float d, float s = ease::kDefaultOvershoot) {
    return EaseApply(Ease::InOutBack, t, b, c, d, s);
}

}  // namespace pb
