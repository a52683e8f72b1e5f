/*
 * Keeps the switch state in mSwitch and moves the knob to match: right for ON, left for OFF. Awake
 * places the knob at once, while each later click goes through Toggle, which animates it and then
 * calls the hook for the new state.
 */
#include "ui/SwitchSlider_H.h"

#include "platform/Log.h"
#include "ui/UiAnim.h"

using namespace pb;

void SwitchSlider_H::Awake() {
    // Must run before DefaultSwitch is copied. The base version forces ON, overwriting any value
    // set earlier, so a subclass that starts OFF has to override it.
    SetDefalutState();
    mSwitch = DefaultSwitch;
    if (auto* rt = RectOf(Slider)) {
        Vector3 p = mSwitch == Switch::ON ? RightPos : LeftPos;
        rt->SetAnchoredPosition({p.x, p.y});
    }
    if (ClickBtn) ClickBtn->onClick.AddListener([this] { Toggle(); });
    else log::Error("switch {} has no ClickBtn", gameObject()->name);
}

void SwitchSlider_H::SetDefalutState() { DefaultSwitch = Switch::ON; }

void SwitchSlider_H::Toggle() {
    if (mSwitch == Switch::OFF) {
        mSwitch = Switch::ON;
        SliderAni(false);
        State_ON();
    } else {
        mSwitch = Switch::OFF;
        SliderAni(true);
        State_OFF();
    }
}

void SwitchSlider_H::SliderAni(bool isLeft) {
    auto* rt = RectOf(Slider);
    if (!rt) return;
    Vector3 p = isLeft ? LeftPos : RightPos;
    uianim::AnchorPosTo(*rt, {p.x, p.y}, MoveSpeed, uianim::Linear);
}

void SwitchSlider_H::State_ON() { log::Warn("打开状态"); }
void SwitchSlider_H::State_OFF() { log::Warn("关闭状态"); }
