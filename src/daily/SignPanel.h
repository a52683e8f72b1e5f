#pragma once
// The sign-in and on-line reward panel: a seven-slot sign-in by video, one slot per signed
// day, and four thresholds of today's time in the game, each claimed by video for a red
// envelope. While open it follows the on-line time once a second.
#include <cstdint>
#include <string>
#include <vector>

#include "config/ConfigApi.h"
#include "core/CoreApi.h"
#include "platform/Tween.h"
#include "ui/UiApi.h"

class SignItem;
class OnLineItem;

class SignPanel : public UIBase {
public:
    static constexpr const char* kLogTime = "StartLogTime";
    static constexpr const char* kTooEarlyTip = "未达到领取奖励时间";

    pb::Button* closeBt = nullptr;
    pb::Transform* sign = nullptr;
    float hbFill = 0;
    pb::Button* btnSign = nullptr;
    std::vector<pb::Button*> btnsSign;  // seven slots, each carrying a SignItem
    pb::Transform* online = nullptr;
    std::vector<OnLineItem*> lineItem;  // thresholds 1 to 4
    std::vector<pb::Image*> pre;        // bars 1-2, 2-3, 3-4
    pb::Button* zaiBt = nullptr;        // the on-line claim

    void DeclareFields(FieldBinder& b) override;
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Show() override;
    void Hide() override;

    void Sign();
    void GetOnlineBag();
    void UpdateUI();
    void UpdateZhiBtn();
    void ChangeJinPreOne();
    void ChangeJinPre();
    void StartLogTime();

    SignItem* Slot(size_t i) const;
    // Whether the claim button's pulse runs.
    bool zaiPulsing() const { return zaiPulse_.IsActive(); }

private:
    // The OnlineConfig row of a key, or null (logged).
    static const OnlineConfig* Row(int key);
    void Bar(size_t i, int from, int to);
    pb::Tween zaiPulse_;
    // The game screen's refresh (a new day among others) redraws the panel while it is shown.
    EventCallback onRefresh_;
};

// One day slot of the sign-in, on its button.
class SignItem : public pb::Component, public Bindable {
public:
    pb::Text* dayText = nullptr;
    pb::Text* moneyText = nullptr;
    pb::GameObject* nogetBg = nullptr;
    pb::GameObject* getBg = nullptr;
    pb::GameObject* gotBg = nullptr;
    pb::GameObject* hb = nullptr;
    int32_t index = 0;

    void DeclareFields(FieldBinder& b) override;
    void RefrshUI(int i);
    void InitUI();
    pb::Button* button() const { return gameObject()->GetComponent<pb::Button>(); }
};

// One on-line threshold.
class OnLineItem : public pb::Component, public Bindable {
public:
    pb::GameObject* lig1 = nullptr;  // reached
    pb::GameObject* lig = nullptr;   // kept hidden
    pb::GameObject* bg = nullptr;    // not reached
    pb::GameObject* get = nullptr;   // claimed
    pb::Text* timeTF = nullptr;
    pb::Text* numTF = nullptr;
    int32_t type = 0;  // OnlineConfig key
    OnlineConfig o;

    void DeclareFields(FieldBinder& b) override;
    void Init();
    // The claimable mark: the item's second child.
    pb::GameObject* claimable() const;
};
