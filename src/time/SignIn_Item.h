#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Object.h"

// One day button. A concrete button overrides the state hooks.
class SignIn_Item : public pb::Component {
public:
    explicit SignIn_Item(int32_t index = 1, std::optional<std::string> indexText = std::nullopt)
        : Index(index), IndexText(std::move(indexText)) {}
    int32_t Index = 1;
    // The day caption; absent on buttons without one.
    std::optional<std::string> IndexText;

    // What pressing the button does (the button widget calls it).
    void ClickBtn();

    void Awake() override;
    virtual void MStart();
    virtual void State_NoSignin();
    virtual void State_HadSignin();
    virtual void State_Click() {}
    virtual void State_NoClick() {}
    virtual void TodayReward(int32_t signIndex) {}
};
