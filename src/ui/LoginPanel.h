#pragma once
// The loading screen: a bar that fills by one percent a frame, then opens the game screen.
#include "ui/UIBase.h"

class LoginPanel : public UIBase {
public:
    static constexpr const char* kDone = "加载完成";
    pb::Text* fillText = nullptr;
    pb::Image* fillImage = nullptr;
    float curProgressValue = 0;  // percent

    void DeclareFields(FieldBinder& b) override {
        b.Bind("fillText", fillText);
        b.Bind("fillImage", fillImage);
    }
    void Show() override;
    void Update() override;
};
