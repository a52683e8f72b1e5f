/*
 * Declares a clickable switch whose starting state, knob motion and reactions can be overridden in
 * subclasses, while Toggle itself is fixed.
 */
#pragma once
// An on/off switch whose knob slides between two positions when clicked.
#include <cstdint>

#include "platform/UiWidgets.h"
#include "ui/UiLayout.h"

class SwitchSlider_H : public pb::Component, public Bindable {
public:
    // ON is zero, so never test the number as a truth value.
    enum class Switch : int32_t { ON = 0, OFF = 1 };

    Switch DefaultSwitch = Switch::ON;
    pb::Button* ClickBtn = nullptr;
    pb::Transform* Slider = nullptr;
    pb::Vector3 LeftPos{-39.9f, 0, 0};
    pb::Vector3 RightPos{35.52f, 0, 0};
    // A duration despite its name: a larger value slides more slowly.
    float MoveSpeed = 0.2f;  // seconds
    Switch mSwitch = Switch::ON;

    void DeclareFields(FieldBinder& b) override {
        b.Bind("ClickBtn", ClickBtn);
        b.Bind("Slider", Slider);
    }
    void Awake() override;

    virtual void SliderAni(bool isLeft);
    virtual void SetDefalutState();
    virtual void State_ON();
    virtual void State_OFF();
    void Toggle();
};
