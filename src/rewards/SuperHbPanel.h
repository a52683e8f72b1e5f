#pragma once
// The level-up red envelope of every fifth level: twice a drawn pair, credited as soon as the
// panel is shown; opening it through a video shows the amounts, the balance and the progress.
#include "platform/Tween.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"

class SuperHbPanel : public UIBase {
public:
    pb::GameObject* one = nullptr;
    pb::GameObject* two = nullptr;
    pb::Button* openBtn = nullptr;
    pb::Button* exitBtn = nullptr;
    pb::Button* doubleBtn = nullptr;
    pb::Button* goOnBtn = nullptr;
    pb::Button* exit1Btn = nullptr;
    pb::Button* cashBtn = nullptr;
    pb::Text* getMoney = nullptr;
    pb::Text* allMoney = nullptr;
    pb::Text* moneyType = nullptr;
    pb::Text* moneyFill = nullptr;
    pb::Text* addMoney = nullptr;
    pb::Text* addFill = nullptr;
    pb::Image* fill = nullptr;
    pb::GameObject* effect = nullptr;
    pb::GameObject* effectOpen = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Start() override;

    void Show() override;
    void Init();
    void AddMoney();
    void RandomHBfill();
    void Randomhb();
    void UpdateTwoPanel();
    void OpenTwoPanel();
    void GoOn();
    void ExitPanel();
    void OpenCashPanel();
    void Hide() override;

    float hbValue() const { return hb; }
    float hbFillValue() const { return hbFill; }

private:
    void MakeSequences();
    // Start's work, once, also from the first showing (a tap in that frame is not lost).
    void StartOnce();
    bool startedOnce_ = false;
    // Once per showing: the level moves on only once, whichever way the panel is left.
    void LeaveLevel();

    float hb = 0;
    float hbFill = 0;
    pb::Sequence mAmountSequence, mBalanceSequence;
    bool sequencesMade_ = false;
    int request_ = 0;
    bool levelDone_ = false;
};
