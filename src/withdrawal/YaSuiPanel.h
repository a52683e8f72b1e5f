#pragma once
// Pocket money: nine slots, each a bar towards a fixed WeChat payout, all filled at once by
// rewarded videos (a daily quota). A full bar can be withdrawn; the slot then moves to the next
// row of its kind. Beside them a display-only daily cash part.
#include <any>
#include <map>
#include <string>
#include <vector>

#include "config/ConfigApi.h"
#include "core/CoreApi.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"
#include "withdrawal/PanelUtil.h"
#include "withdrawal/Payout.h"

class YaSuiItem : public pb::Component, public Bindable {
public:
    static constexpr const char* kTemplate = "Perfabs/Item/YaSuiItem";

    int32_t ysIndex = 0;
    pb::Text* cashText = nullptr;
    pb::Image* proImg = nullptr;
    pb::Text* proText = nullptr;
    pb::Button* cashBtn = nullptr;
    pb::Button* nocashBtn = nullptr;
    pb::Button* cashLaterBtn = nullptr;
    pb::GameObject* bb = nullptr;
    pb::GameObject* mask = nullptr;
    PinMoneyKey pinMoneyKey;
    float addFill = 0;

    void DeclareFields(FieldBinder& b) override;
    void Awake() override;

    void InitItem(const PinMoneyKey& t);
    void AddFill();
    static float MGetSchdule(const PinMoneyKey& row, float now);
    float MGetSchdule(float now) const { return MGetSchdule(pinMoneyKey, now); }
    static bool GetSchduleValueOnInfo(float now, const std::vector<float>& info, float& value);
    void CashMoney();

    // The progress record of the row (element ID - 1 of pinMoneyItems), or null (logged).
    PinMoneyItem* pinMoneyItem() const;
    bool hasRow() const { return hasRow_; }

private:
    void WriteProgress(float fill);

    bool hasRow_ = false;
    PayoutGate gate_{"YaSuiItem"};
    wd::AliveToken alive_;
    friend class YaSuiPanel;
};

class YaSuiPanel : public UIBase {
public:
    pb::Button* ruleBtn = nullptr;
    pb::Button* exitBtn = nullptr;
    pb::Button* adGetBtn = nullptr;
    pb::Text* lastTimes = nullptr;
    std::vector<PinMoneyKey> pinMoneyKeys;
    std::map<int, PinMoneyKey> nowPinMoneyKeys;
    pb::Transform* content = nullptr;
    pb::GameObject* guizePart = nullptr;
    pb::Button* guizeOkBtn = nullptr;
    pb::Button* guizeExitBtn = nullptr;
    pb::Text* moneyText = nullptr;
    pb::Button* cashBtn = nullptr;
    pb::Button* noCashBtn = nullptr;
    pb::Image* cashFill = nullptr;
    pb::Text* levelIndex = nullptr;
    pb::Button* TestBtn = nullptr;

    static constexpr int kSlots = 9;

    void DeclareFields(FieldBinder& b) override;
    void Awake() override;
    void OnDestroy() override;
    void Show() override;
    void Hide() override;

    void CloneItem();
    void RefeshItem(const std::any& = {});
    void AddItemFill();
    void AdGetClick();
    void OpenRulePanel();
    void ClosePanel();
    void UpdateUI();
    void UpdateCashPart();

    // The slot items, slot k at index k - 1 (scripts reach them as "YaSuiPanel.slotItems[k-1]").
    const std::vector<YaSuiItem*>& Items() const { return slotItems; }
    std::vector<YaSuiItem*> slotItems;

private:
    EventCallback onRefresh_;
    wd::AliveToken alive_;
};
