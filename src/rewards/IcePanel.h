#pragma once
// Shown when the quick red-envelope button is tapped in ice time: an information-feed
// advertisement with a close button.
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"

class IcePanel : public UIBase {
public:
    pb::Button* exitBtn = nullptr;

    void DeclareFields(FieldBinder& b) override { b.Bind("exitBtn", exitBtn); }
    void Start() override;
    void Show() override;
    void Hide() override;

private:
    // Start's work, once, also from the first showing (a tap in that frame is not lost).
    void StartOnce();
    bool startedOnce_ = false;
};
