#pragma once
// The daily task panel: today's tasks with their progress, each claimed once a day for a task
// red envelope and activity points; the lifetime activity total fills a bar of six milestones,
// each collected once into a held amount that cannot be withdrawn.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/ConfigApi.h"
#include "core/CoreApi.h"
#include "ui/UiApi.h"

class DayTaskItem;

class DayTaskPanel : public UIBase {
public:
    static constexpr const char* kItemTemplate = "Perfabs/Item/dayItem";
    static constexpr const char* kCashTip = "金额不足，请继续完成任务赚钱金额";
    static constexpr int kMilestones = 6;

    pb::Button* exitBtn = nullptr;
    pb::RectTransform* content = nullptr;  // the task items
    std::vector<DayTaskConfig> dayTaskConfigs;
    std::vector<DayTaskItem*> dayTaskItems;
    pb::Button* cashBtn = nullptr;
    pb::Image* fill = nullptr;  // milestone bar
    pb::Text* moneyNum = nullptr;
    pb::Transform* btnNums = nullptr;  // six milestone buttons; each one's second child is its amount
    std::array<float, 6> moneyNums{5, 10, 19, 30, 45, 99.99f};
    std::array<int, 6> taskNums{1, 20, 40, 60, 70, 80};
    pb::GameObject* effect = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Awake() override;
    void OnDestroy() override;

    void Show() override;
    void Hide() override;

    void UpdateUI();
    void AddFillBar();
    void UpdateCashInfo();
    void CashBtnClick(int i);

    // The bar's fill for an activity total.
    static float FillFor(int32_t dayTaskNums);
    pb::Button* Milestone(int k) const;
    // The item of a task kind, or null.
    DayTaskItem* ItemOf(const std::string& awardType) const;

private:
    void LayoutItems();
    EventCallback onUpdate_, onCash_;
};

// One listed task, made from the item template.
class DayTaskItem : public pb::Component, public Bindable {
public:
    pb::Text* taskTxt = nullptr;
    pb::Text* fillTxt = nullptr;
    pb::Image* fillimg = nullptr;
    pb::Button* getBtn = nullptr;
    pb::Button* goBtn = nullptr;
    pb::Button* gotBtn = nullptr;
    DayTaskConfig dayTaskConfig;
    DayTaskValues dayTaskValues;
    pb::GameObject* mask = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void RefrishUI(const DayTaskConfig& t);
    void GetAward();
    void GoAawrd();

    // Today's progress and target of a task kind; false for a kind without a counter.
    static bool Progress(const std::string& awardType, const DayTaskValues& v, int32_t& progress, int32_t& target);

private:
    bool Claimed() const;
    bool Finished() const;
    bool wired_ = false;
};
