#pragma once
// The reward flight: small red envelopes burst out of a point and fly to a target, and a
// callback books the reward 1.5 s after the start, whether or not an image is still flying.
#include <cstdint>
#include <functional>
#include <random>

#include "core/CoreApi.h"
#include "platform/UiWidgets.h"
#include "ui/UiLayout.h"

class GoldAni : public ComponentSingleton<GoldAni>, public Bindable {
public:
    using CallBack = std::function<void()>;
    static constexpr const char* kTemplate = "Perfabs/HBFly/hongbaoFly";
    static constexpr float kLaunchEvery = 0.05f;
    static constexpr float kCallbackAfter = 1.5f;

    pb::RectTransform* end = nullptr;  // target of the canvas flight
    pb::Transform* end1 = nullptr;     // target of the world flight
    pb::GameObject* effect = nullptr;  // its particle effect plays when a canvas flight ends
    CallBack callback;                 // not used

    void DeclareFields(FieldBinder& b) override;

    // From startPos (canvas position relative to the canvas centre) to end.
    void DoAnim(int32_t num, pb::Vector2 startPos, CallBack addMoney);
    // From start's world position (taken now) to end1.
    void DoAnim1(int32_t num, pb::GameObject* start, CallBack addMoney);

    // Images in flight (for tests and the state dump).
    int flyingCount() const;

private:
    struct Flight;
    void LaunchCanvas(Flight& f, pb::Vector2 startPos);
    void LaunchWorld(Flight& f, pb::Vector3 startWorld);
    void Run(int32_t num, CallBack addMoney, bool playEffect, std::function<void(Flight&)> launch);
};
