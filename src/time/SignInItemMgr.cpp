/*
 * Turns the press of a day button into a sign-in for today. On construction it asks the calendar
 * once for today's place and signed state, then listens to ClickIndex; a press that signs is
 * announced through the watched values.
 */
#include "time/SignInItemMgr.h"

#include "core/CoreApi.h"
#include "platform/Log.h"
#include "time/GameClock.h"

SignInItemMgr& SignInItemMgr::Instance() { return LazyInstance<SignInItemMgr>::Instance(); }

SignInItemMgr::SignInItemMgr() { mInit(); }

void SignInItemMgr::mInit() {
    const SignInfo& info = mSignin.GetSignInfo_order();
    pb::log::Info("签到信息:第{}天,是否签到:{}", info.SigninIndex, info.IsHadSingin ? "True" : "False");
    TodaySignIndex = info.SigninIndex;
    TodayIsHadSign.SetValue(info.IsHadSingin);
    press_ = ClickIndex.Subscribe([this](const int32_t& v) { OnPress(v); });
}

void SignInItemMgr::OnPress(int32_t v) {
    // ClickIndex starts at 0, which is no day's place.
    if (v == 0) return;
    const bool signedToday = TodayIsHadSign.Value();
    // Places before today's count as signed, because the order query puts today after the signed
    // days.
    if (v < TodaySignIndex || (v == TodaySignIndex && signedToday)) {
        pb::log::Info("{}当前按钮已经签到", v);
        return;
    }
    if (signedToday) return;  // a later day, with today already signed
    // Pressing today's or a later day's button signs today.
    pb::log::Info("{}本日没有签到->自动签到", v);
    mSignin.AddSignIn(GameClock::GetGameTime());
    TodayIsHadSign.SetValue(true);
    UpdateSignItem.SetValue(UpdateSignItem.Value() + 1);
    IsShowSignReward.SetValue(true);
}
