#pragma once
// The next-level panel: one button that moves on to the next level.
#include "ui/UiApi.h"

class WinPanel : public UIBase {
public:
    pb::Button* nextBtn = nullptr;
    void DeclareFields(FieldBinder& b) override { b.Bind("nextBtn", nextBtn); }
    void Start() override;
};
