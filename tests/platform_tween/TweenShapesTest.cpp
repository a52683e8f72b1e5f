/*
 * Checks the tweens that leave the straight line between two values: jumps, shakes, punches and
 * rotations. The tests step a manager by hand and let the setters record each value written, then
 * compare peaks, end values or summed turns with expected bounds. Frame sizes matter here, since a
 * peak between two frames goes unseen and a step count must cover the whole duration. Several
 * tests make their own manager so that no tween or random state carries over between cases.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "TweenTestSupport.h"

using pb::Ease;
using pb::LoopType;
using pb::RotateMode;
using pb::Vector3;

namespace {

float Offset(Vector3 v, Vector3 base) { return (v - base).Magnitude(); }

// Samples of a scale shake every 1/120 s.
std::vector<Vector3> ShakeSamples(std::uint32_t seed) {
    // A new manager for each call makes the result depend on the seed alone, which the comparison
    // of two runs relies on.
    pb::TweenManager mgr;
    mgr.SetRandomSeed(seed);
    Vector3 s = Vector3::One();
    mgr.Shake([&] { return s; }, [&](Vector3 v) { s = v; }, 0.5f, 0.15f, 10, 90.f, true);
    std::vector<Vector3> out;
    for (int i = 0; i < 60; ++i) {
        mgr.Update(1.f / 120.f, 1.f / 120.f);
        out.push_back(s);
    }
    return out;
}

}  // namespace

TEST_F(TweenTest, JumpArcsReachTheirHeightAndLandOnTheEnd) {
    struct Case {
        Vector3 end;
        float power;
        int jumps;
        float wantAtHalf;
        float wantMax;
    };
    // In the second case the half-way height is half the climb plus the full arc: 1 + 0.5 = 1.5.
    // The peak is then the landing height, 2.
    const Case cases[] = {
        {{1, 0, 2}, 0.25f, 1, 0.25f, 0.25f},  // an obstacle's hop in place
        {{1, 2, 2}, 0.5f, 1, 1.5f, 2.f},      // furniture hopping up by 2 (the climb outweighs the arc)
        {{1, 0, 2}, 0.25f, 2, 0.f, 0.25f},    // two hops touch down half way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jumps);
        pb::TweenManager mgr;
        Vector3 p{1, 0, 2};
        float maxY = -1.f;
        mgr.Jump([&] { return p; },
                 [&](Vector3 v) {
                     p = v;
                     maxY = std::max(maxY, v.y);
                 },
                 c.end, c.power, c.jumps, 0.3f)
            .SetEase(Ease::Linear);
        // Six steps make 0.15 s, half the duration; with linear ease that is also half the path.
        for (int i = 0; i < 6; ++i) mgr.Update(0.025f, 0.025f);
        EXPECT_NEAR(p.y, c.wantAtHalf, 1e-4f);
        EXPECT_EQ(p.x, 1.f);
        // Fourteen steps in all make 0.35 s, past the 0.3 s end, so rounding cannot leave the jump
        // unfinished.
        for (int i = 0; i < 8; ++i) mgr.Update(0.025f, 0.025f);
        EXPECT_NEAR(maxY, c.wantMax, 1e-4f);
        EXPECT_EQ(p, c.end);
    }
}

TEST_F(TweenTest, ShakeStaysWithinStrengthFadesAndEndsOnTheOriginal) {
    std::vector<Vector3> a = ShakeSamples(7);
    const Vector3 one = Vector3::One();
    float early = 0.f, late = 0.f, all = 0.f;
    for (size_t i = 0; i < a.size(); ++i) {
        float o = Offset(a[i], one);
        all = std::max(all, o);
        // The first 18 samples cover 0.15 s and the last 18 begin after 0.35 s, so comparing their
        // peaks shows the fade.
        if (i < 18) early = std::max(early, o);
        if (i >= 42) late = std::max(late, o);
    }
    EXPECT_LE(all, 0.15f + 1e-5f);
    EXPECT_GT(early, 0.1f);
    EXPECT_LT(late, early * 0.6f);
    EXPECT_EQ(a.back(), one);

    // Seeded: the same seed shakes the same way, another seed differently.
    EXPECT_EQ(ShakeSamples(7), a);
    EXPECT_NE(ShakeSamples(8), a);
}

TEST_F(TweenTest, EndlessYoyoShakeReturnsToTheOriginalAtEveryLoopEnd) {
    Vector3 s{1, 1, 1};
    float maxOffset = 0.f;
    m.Shake([&] { return s; },
            [&](Vector3 v) {
                s = v;
                maxOffset = std::max(maxOffset, Offset(v, Vector3::One()));
            },
            6.f, 0.15f, 2, 20.f, true)
        .SetLoops(-1, LoopType::Yoyo);
    for (int loop = 1; loop <= 3; ++loop) {
        // 24 frames of 0.25 s add up to exactly one loop, so the check falls on the loop boundary.
        Run(6.f, 0.25f);
        EXPECT_TRUE(pb::Approximately(s, Vector3::One(), 1e-6f)) << loop;
    }
    // Guards against a shake that never moves, which would pass the loop-end checks.
    EXPECT_GT(maxOffset, 0.05f);
    EXPECT_LE(maxOffset, 0.15f + 1e-5f);
}

TEST_F(TweenTest, PunchSwingsBothWaysAndSettles) {
    Vector3 p{0, 0, 0};
    float maxY = 0.f, minY = 0.f;
    m.Punch([&] { return p; },
            [&](Vector3 v) {
                p = v;
                maxY = std::max(maxY, v.y);
                minY = std::min(minY, v.y);
            },
            {0, 1, 0}, 0.5f, 10, 0.5f);
    // Fine frames are needed to catch the swing's peaks; the default 0.125 s would give only four
    // samples.
    Run(0.5f, 1.f / 120.f);
    EXPECT_GT(maxY, 0.9f);
    // The swing back must be clear but weaker than the swing forward, roughly between a third and
    // a half of it.
    EXPECT_LT(minY, -0.3f);
    EXPECT_GT(minY, -0.55f);
    EXPECT_EQ(p, Vector3::Zero());
}

// The angle actually turned, summed frame by frame (Euler angles wrap at 360).
TEST_F(TweenTest, RotationModes) {
    struct Case {
        float startZ;
        float endZ;
        RotateMode mode;
        float wantTurned;
    };
    const Case cases[] = {
        {0.f, 1800.f + 3 * 45.f, RotateMode::FastBeyond360, 1935.f},  // the lottery wheel
        {0.f, 720.f, RotateMode::FastBeyond360, 720.f},
        {0.f, 720.f, RotateMode::Fast, 0.f},
        {350.f, 10.f, RotateMode::Fast, 20.f},
        {10.f, -10.f, RotateMode::Fast, -20.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endZ);
        pb::TweenManager mgr;
        pb::Quaternion q = pb::Quaternion::Euler(0, 0, c.startZ);
        bool done = false;
        mgr.Rotate([&] { return q; }, [&](pb::Quaternion r) { q = r; }, {0, 0, c.endZ}, 2.f, c.mode).OnComplete([&] {
            done = true;
        });
        float turned = 0.f, last = q.EulerAngles().z;
        // 120 frames make the 2 s duration; one more makes sure that rounding does not hold back
        // completion.
        for (int i = 0; i < 121; ++i) {
            mgr.Update(1.f / 60.f, 1.f / 60.f);
            float z = q.EulerAngles().z;
            // remainder brings the step into -180 to 180, so a wrap from 350 to 10 counts as 20,
            // not -340. This holds while a frame turns less than half a circle; the fastest case
            // averages about 16 degrees.
            turned += std::remainder(z - last, 360.f);
            last = z;
        }
        EXPECT_TRUE(done);
        EXPECT_NEAR(turned, c.wantTurned, 0.05f);
        // Compared modulo 360, because an end angle of 1935 reads back as 135.
        EXPECT_NEAR(std::remainder(q.EulerAngles().z - c.endZ, 360.f), 0.f, 0.01f);
    }
}
