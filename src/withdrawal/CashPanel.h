#pragma once
// The withdrawal panel: the progressive tiers (one row of UnlockLevelConfig current at a time,
// paid once the progress bar is full and the level requirement passed) and the large cash-outs
// of 100, 150 and 200 yuan against the red-envelope balance.
#include <cstdint>
#include <memory>
#include <string>

#include "config/ConfigApi.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"
#include "withdrawal/PanelUtil.h"
#include "withdrawal/Payout.h"

// One tier option (0.3, 0.4 or 0.5 yuan). Children 0 to 2 are its state buttons (child 2, the
// clickBtn, is also its press target), child 3 its selected mark.
class CashItem : public pb::Component, public Bindable {
public:
    float cashType = 0;
    pb::Button* noUnlockBtn = nullptr;
    pb::Button* noClickBtn = nullptr;
    pb::Button* clickBtn = nullptr;
    UnlockLevelConfig unlockLevelConfig;
    pb::Text* lastTimes = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void RefrishUI();
    bool IsUnlockLevel() const;
};

class CashPanel : public UIBase {
public:
    pb::Button* exitBtn = nullptr;
    pb::Text* hbPaper = nullptr;
    pb::Text* hbMoney = nullptr;
    pb::Button* cashRecordBtn = nullptr;
    pb::Button* clickBtn100_Button = nullptr;
    pb::Button* clickBtn150 = nullptr;
    pb::Button* clickBtn200 = nullptr;
    pb::Button* NoclickBtn100 = nullptr;
    pb::Button* NoclickBtn150 = nullptr;
    pb::Button* NoclickBtn200 = nullptr;
    pb::Text* cashInfo = nullptr;
    pb::Text* cashNum = nullptr;
    pb::Button* weiChatBtn = nullptr;
    pb::Transform* One = nullptr;
    pb::Transform* Two = nullptr;
    pb::Transform* three = nullptr;
    UnlockLevelConfig unlockLevelConfig;
    pb::Text* condition = nullptr;
    pb::Image* fill = nullptr;
    pb::Text* fillText = nullptr;
    int32_t cashType = 0;
    pb::Button* ysxyBtn = nullptr;
    pb::Button* yszcBtn = nullptr;
    pb::Button* testBtn = nullptr;
    int32_t indexSign = 0;
    // Where the withdrawal notices (RollInfo) scroll.
    pb::GameObject* rollInfo = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Awake() override;
    void Show() override;
    void Hide() override;

    void UpdateUI();
    void UpdateMiddlePart();
    void UpdateDownPart();
    void InitDpwnPart();
    void NoclickBtn(int index);
    void NoButtonClicks(float num);
    void WeiChatCash();
    bool IsUnlockLevel() const;
    void TestClick();

    // "linesId_fillNum_levelindex", the parameter of "withdraw_achieve" and "withdraw_get".
    static std::string RowParameter(const UnlockLevelConfig& row, int32_t levelindex);
    // The current row of the record (false, logged, when the table has none).
    static bool CurrentRow(UnlockLevelConfig& out);

private:
    CashItem* ItemOf(pb::Transform* option) const;
    static bool RecordPaid(const UnlockLevelConfig& row);

    PayoutGate gate_{"CashPanel"};
    bool hasRow_ = false;
    wd::AliveToken alive_;
};
