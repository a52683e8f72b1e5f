#pragma once
// One floating bubble: it drifts between the scene objects "ys" and "zx" and pays a bubble red
// envelope through the red-envelope panel when tapped.
#include "platform/Tween.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"

class QiPao : public pb::Component, public Bindable {
public:
    static constexpr float kDriftSeconds = 8.f;

    pb::Button* qiPaoBtn = nullptr;
    pb::Transform* t = nullptr;
    pb::Transform* ys = nullptr;
    pb::Transform* zx = nullptr;

    void DeclareFields(FieldBinder& b) override { b.Bind("qiPaoBtn", qiPaoBtn); }
    void Start() override;

    void OpenQipaoBag();
    void CloseQiPao();

private:
    void Drift(bool towardsZx);
};
