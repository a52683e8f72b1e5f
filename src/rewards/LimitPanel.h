#pragma once
// The limited-time activity: a 1-yuan reward reserved now and claimed, after a rewarded video,
// once a whole day has passed on the server clock.
#include "platform/DateTime.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"

class LimitPanel : public UIBase {
public:
    static constexpr float kReward = 1.f;

    pb::Button* exitBtn = nullptr;
    pb::Button* yuYueBtn = nullptr;
    pb::Button* yilinquBtn = nullptr;
    pb::Button* yibaoming = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Start() override;

    void Show() override;
    void UpdateUI();
    void YuyueClick();
    void LinquClick();
    void Hide() override;

    // The server clock the reservation is measured on.
    static pb::DateTime Now();

private:
    // Start's work, once, also from the first showing (a tap in that frame is not lost).
    void StartOnce();
    bool startedOnce_ = false;
    int request_ = 0;
};
