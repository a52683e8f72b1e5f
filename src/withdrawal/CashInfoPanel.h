#pragma once
// The cash task panel behind the large cash-outs (two modes with the same texts and separate
// counters; its cash button never requests a payout) and the withdrawal record panel that shows
// the amount of a payout that has just succeeded.
#include <cstdint>

#include "platform/UiWidgets.h"
#include "ui/UiApi.h"
#include "withdrawal/PanelUtil.h"

enum class OpenCashInfoPanel : int32_t { CashPanel = 0, NewPeopleCash = 1 };

class CashInfoPanel : public UIBase {
public:
    // New-player mode.
    pb::GameObject* newPeoplePart = nullptr;
    pb::Text* task1 = nullptr;
    pb::Text* task2 = nullptr;
    pb::Text* yincang = nullptr;
    pb::Text* tixianChengpng = nullptr;
    pb::Button* CashBtn = nullptr;
    pb::Button* exitbtn = nullptr;
    pb::Button* vedioBtn = nullptr;
    // 100-yuan mode.
    pb::GameObject* cashPart = nullptr;
    pb::Text* task11 = nullptr;
    pb::Text* task21 = nullptr;
    pb::Text* yincang1 = nullptr;
    pb::Text* tixianChengpng1 = nullptr;
    pb::Button* CashBtn1 = nullptr;
    pb::Button* exitbtn1 = nullptr;
    pb::Button* vedioBtn1 = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Awake() override;
    void Hide() override;

    void ShowPanel(OpenCashInfoPanel type);
    void UpdateUI();   // new-player counters
    void UpdateUI1();  // 100-yuan counters
    void Vedios();
    void CashVedios();
    void Cash();
    void CashCash();

private:
    struct Mode {
        pb::Text *task1, *task2, *yincang, *success;
    };
    static void Fill(const Mode& m, int32_t videos, int32_t signs, int32_t hidden);
    static void TryCash(const Mode& m, int32_t hidden);
    Mode NewPeopleMode() const { return {task1, task2, yincang, tixianChengpng}; }
    Mode CashMode() const { return {task11, task21, yincang1, tixianChengpng1}; }
    wd::AliveToken alive_;
};

class CashRecordPanel : public UIBase {
public:
    pb::GameObject* succesuffPart = nullptr;
    pb::Button* btn1 = nullptr;
    pb::Button* btn2 = nullptr;
    pb::Button* okBtn = nullptr;
    pb::Text* moneyNum = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Awake() override;
    void ShowPanel(float num);
};
