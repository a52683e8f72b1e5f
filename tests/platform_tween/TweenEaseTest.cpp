#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/TweenEase.h"

using pb::Ease;
using pb::ease::Evaluate;

TEST(TweenEase, EveryCurveStartsAtZeroEndsAtOneAndHoldsOutsideTheRange) {
    for (int i = 0; i < pb::kEaseCount; ++i) {
        Ease e = static_cast<Ease>(i);
        SCOPED_TRACE(pb::EaseName(e));
        EXPECT_NEAR(Evaluate(e, 0.f), 0.f, 1e-6f);
        EXPECT_NEAR(Evaluate(e, 1.f), 1.f, 1e-6f);
        EXPECT_EQ(Evaluate(e, -0.5f), 0.f);
        EXPECT_EQ(Evaluate(e, 1.5f), 1.f);
        // Just inside the ends the curve is close to them (no jump; circ is steep there).
        EXPECT_NEAR(Evaluate(e, 1e-4f), 0.f, 0.02f);
        EXPECT_NEAR(Evaluate(e, 1.f - 1e-4f), 1.f, 0.02f);
    }
}

TEST(TweenEase, KnownValues) {
    struct Case {
        Ease e;
        float t;
        float want;
    };
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InSine, 0.5f, 0.29289322f},
        {Ease::OutSine, 0.5f, 0.70710678f},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InCirc, 0.5f, 0.13397460f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::OutBounce, 0.9f, 0.988125f},
        // The back curves with the usual overshoot 1.70158.
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::InOutBack, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Evaluate(c.e, c.t), c.want, 2e-6f) << pb::EaseName(c.e) << " at " << c.t;
    }
}

// In(t) = 1 - Out(1 - t) for every family, and InOut is In on the first half, scaled; this
// catches a sign or offset slip in any single formula. Elastic curves mirror only with
// amplitude 1 (a larger one shifts their phase), so that is the amplitude used here.
TEST(TweenEase, InOutAndInOutAreMirrorsOfEachOther) {
    for (int fam = static_cast<int>(Ease::InSine); fam <= static_cast<int>(Ease::InBounce); fam += 3) {
        Ease in = static_cast<Ease>(fam), out = static_cast<Ease>(fam + 1), inOut = static_cast<Ease>(fam + 2);
        SCOPED_TRACE(pb::EaseName(in));
        for (float t = 0.05f; t < 1.f; t += 0.05f) {
            EXPECT_NEAR(Evaluate(in, t, 1.f), 1.f - Evaluate(out, 1.f - t, 1.f), 2e-5f) << t;
            // Elastic and back use their own InOut shape (longer period, larger overshoot).
            if (in == Ease::InElastic || in == Ease::InBack) continue;
            if (t < 0.5f) {
                EXPECT_NEAR(Evaluate(inOut, t, 1.f), Evaluate(in, 2.f * t, 1.f) * 0.5f, 2e-5f) << t;
            }
        }
    }
}

TEST(TweenEase, BackOvershootIsTenPercentAndTunable) {
    float maxOut = 0.f, minIn = 0.f;
    for (int i = 0; i <= 1000; ++i) {
        float t = static_cast<float>(i) / 1000.f;
        maxOut = std::max(maxOut, Evaluate(Ease::OutBack, t));
        minIn = std::min(minIn, Evaluate(Ease::InBack, t));
    }
    EXPECT_NEAR(maxOut, 1.1f, 1e-3f);
    EXPECT_NEAR(minIn, -0.1f, 1e-3f);
    // Without overshoot back-out is a cubic.
    EXPECT_NEAR(Evaluate(Ease::OutBack, 0.3f, 0.f), Evaluate(Ease::OutCubic, 0.3f), 1e-6f);
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f, 3.f), Evaluate(Ease::OutBack, 0.7f));
}

TEST(TweenEase, FourArgumentForms) {
    EXPECT_NEAR(pb::EaseOutBack(0.15f, 10.f, 50.f, 0.3f), 10.f + 50.f * 1.0876975f, 1e-4f);
    EXPECT_NEAR(pb::EaseInBack(0.5f, 0.f, 2.f, 1.f), -0.175395f, 1e-5f);
    EXPECT_NEAR(pb::EaseInBack(0.5f, 0.f, 1.f, 1.f, 0.f), 0.125f, 1e-6f);  // s = 0: a cubic
    EXPECT_NEAR(pb::EaseInQuad(1.f, 2.f, 4.f, 2.f), 3.f, 1e-6f);
    EXPECT_NEAR(pb::EaseOutBounce(2.f, 2.f, 4.f, 2.f), 6.f, 1e-6f);
    EXPECT_EQ(pb::EaseInBack(0.f, 3.f, 4.f, 0.f), 7.f);  // no duration: the end value
}
