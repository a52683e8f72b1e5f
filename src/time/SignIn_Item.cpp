/*
 * Ties one day button to the shared manager. A press only writes the button's Index to ClickIndex;
 * the subscriptions made in Awake turn the manager's values into calls of the state hooks.
 */
#include "time/SignIn_Item.h"

#include <fmt/format.h>

#include "platform/Log.h"
#include "time/SignInItemMgr.h"

void SignIn_Item::ClickBtn() { SignInItemMgr::Instance().ClickIndex.SetValue(Index); }

void SignIn_Item::Awake() {
    auto& mgr = SignInItemMgr::Instance();
    mgr.ClickIndex
        .Subscribe([this](const int32_t& v) {
            if (v == Index) State_Click();
            else State_NoClick();
        })
        .AddTo(this);
    mgr.TodayIsHadSign
        .Subscribe([this](const bool& s) {
            const int32_t today = SignInItemMgr::Instance().TodaySignIndex;
            // With today at place 3 and unsigned, buttons 1 and 2 are shown as signed and 3 onward
            // as unsigned.
            if (Index < today || (Index == today && s)) State_HadSignin();
            else State_NoSignin();
        })
        .AddTo(this);
    mgr.IsShowSignReward
        .Subscribe([this](const bool& r) {
            if (r) TodayReward(SignInItemMgr::Instance().TodaySignIndex);
        })
        .AddTo(this);
    MStart();
}

void SignIn_Item::MStart() {
    if (IndexText) *IndexText = fmt::format("第{}天", Index);
}

void SignIn_Item::State_NoSignin() { pb::log::Info("第{}天:未签到", Index); }
void SignIn_Item::State_HadSignin() { pb::log::Info("第{}天:已签到", Index); }
