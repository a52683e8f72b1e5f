#pragma once
// The starter bags offered on the game screen while fewer than ten have been opened.
#include <vector>

#include "core/CoreApi.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"

class InitBagItem;

class InitBagPanel : public UIBase {
public:
    pb::Button* skipBtn = nullptr;
    std::vector<InitBagItem*> btns;

    void DeclareFields(FieldBinder& b) override;
    void Start() override;
    void OnDestroy() override;

    void Show() override;
    void UpdateUI(const std::any& o);
    void Hide() override;

private:
    // Start's work (its own and its bags'), once, also from the first showing.
    void StartOnce();
    bool startedOnce_ = false;
    EventCallback listener_;
};
