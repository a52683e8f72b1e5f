#pragma once
// The start panel: one button back into the game.
#include "ui/UiApi.h"

class MainPanel : public UIBase {
public:
    pb::Button* startBtn = nullptr;
    void DeclareFields(FieldBinder& b) override { b.Bind("startBtn", startBtn); }
    void Start() override;
};
