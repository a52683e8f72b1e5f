#pragma once
// The exit confirmation, with its interstitial advertisement.
#include "ui/UIBase.h"

class ExitPanel : public UIBase {
public:
    pb::Button* sureBtn = nullptr;   // quit
    pb::Button* closeBtn = nullptr;  // stay

    void DeclareFields(FieldBinder& b) override {
        b.Bind("sureBtn", sureBtn);
        b.Bind("closeBtn", closeBtn);
    }
    void Start() override;
    void Show() override;
};
