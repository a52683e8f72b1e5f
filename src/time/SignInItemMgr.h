#pragma once
// The sign-in calendar run as seven days for a row of day buttons, with the values they watch.
#include <cstdint>

#include "platform/Reactive.h"
#include "time/SignIn.h"

// A seven-day calendar for day buttons, with the values they watch.
class SignInItemMgr {
public:
    static SignInItemMgr& Instance();
    SignInItemMgr();
    void Init() {}

    pb::ReactiveProperty<int32_t> ClickIndex{0};
    pb::ReactiveProperty<int32_t> UpdateSignItem{0};
    int32_t TodaySignIndex = 0;
    pb::ReactiveProperty<bool> TodayIsHadSign{false};
    pb::ReactiveProperty<bool> IsShowSignReward{false};
    SignIn mSignin{true, 7};

private:
    void mInit();
    void OnPress(int32_t v);
    pb::Subscription press_;
};
