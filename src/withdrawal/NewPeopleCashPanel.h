#pragma once
// The new-player programme: seven stages of four tasks, each claimed through a rewarded video
// for a little cash, and three WeChat withdrawals of 0.3, 0.5 and 0.8 yuan unlocked by claims.
#include <any>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/ConfigApi.h"
#include "core/CoreApi.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"
#include "withdrawal/PanelUtil.h"
#include "withdrawal/Payout.h"

// One task row of the stage on view.
class NewpeopleItem : public pb::Component, public Bindable {
public:
    pb::Text* describe = nullptr;
    pb::Text* taskNum = nullptr;
    pb::Text* texttype = nullptr;
    pb::Button* noBtn = nullptr;
    pb::Button* getBtn = nullptr;
    pb::Button* gotBtn = nullptr;
    NewPeopleConfig newPeopleConfig;
    int32_t id = 0;
    bool isComplete = false;

    void DeclareFields(FieldBinder& b) override;
    void Awake() override;
    void Refrish(const NewPeopleConfig& t, int i);
    void GotAward();
    void GogetAward();

    // The counter and the progress shown for a task kind; false for an unknown kind.
    static bool Progress(const NewPeopleConfig& t, int32_t& shown, bool& reached, std::string& tag);

private:
    bool hasConfig_ = false;
    wd::AliveToken alive_;
};

class NewPeopleCashPanel : public UIBase {
public:
    // The three withdrawals: claims needed, balance to exceed, payout key, amount.
    struct Tier {
        int32_t claims;
        float balanceAbove;
        const char* key;
        float amount;
        const char* text;
    };
    static constexpr std::array<Tier, 3> kTiers{
        {{8, 0.3f, "Task_1", 0.3f, "0.3"}, {16, 0.5f, "Task_2", 0.5f, "0.5"}, {28, 0.8f, "Task_3", 0.8f, "0.8"}}};

    pb::Button* exitBtn = nullptr;
    std::vector<NewPeopleConfig> newPeopleConfigs;
    std::vector<NewPeopleConfig> updateConfigs;
    std::vector<NewpeopleItem*> newpeopleItems;
    pb::Transform* content = nullptr;
    std::vector<pb::Button*> btns;
    pb::Button* cashBtn = nullptr;
    pb::Text* moneyText = nullptr;
    pb::Image* fill = nullptr;
    pb::Text* fillText = nullptr;
    pb::Image* noGet = nullptr;  // carries the closed stage button's sprite
    pb::Image* Get = nullptr;    // carries the open stage button's sprite
    pb::Button* TestBtn = nullptr;
    pb::GameObject* rulePart = nullptr;
    pb::Button* ruleexitBtn = nullptr;
    pb::Button* infoBtn = nullptr;
    pb::Button* okBtn = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Awake() override;
    void OnDestroy() override;
    void Show() override;
    void Hide() override;

    void UpdateUi(const std::any& day);
    void UpdateDayBtns();
    void DayBtnsOnClick(int num);
    void CashBtnClick();
    bool IsCanCash() const;
    void TestClick();

    // Whether tier k's claims and balance allow its withdrawal now.
    static bool TierReady(size_t k);

private:
    void RequestTier(size_t k);
    void WriteMoneyText();

    bool loaded_ = false;
    EventCallback onUpdate_;
    PayoutGate gate_{"NewPeopleCashPanel"};
    wd::AliveToken alive_;
};
