#pragma once
#include <functional>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Tween.h"

// A fresh manager per test and a value or two to drive.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { pb::log::ClearCaptured(); }

    // Frames of dt (game and real time alike) until seconds have passed.
    void Run(float seconds, float dt = 0.125f) {
        for (float t = 0.f; t < seconds - 1e-6f; t += dt) m.Update(dt, dt);
    }
    void Frame(float dt = 0.125f) { m.Update(dt, dt); }

    pb::Tween Float(float end, float duration, float& v) {
        return m.To([&v] { return v; }, [&v](float x) { v = x; }, end, duration);
    }
    pb::Tween Linear(float end, float duration, float& v) { return Float(end, duration, v).SetEase(pb::Ease::Linear); }

    pb::TweenManager m;
    float x = 0.f;
    float y = 0.f;
};
