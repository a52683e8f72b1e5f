/*
 * Forwards the panels' ad and analytics calls to AndroidControl, mostly behind the isShowAd
 * switch. Requests that expect an answer store their callbacks there first; without a host,
 * several of them are then answered from here, so the answer has to follow the hand-over. With the
 * switch off a rewarded video completes at once, whereas interstitial and server-message requests
 * end without running a callback.
 */
#include "host/AdControl.h"

#include <vector>

#include "core/CoreApi.h"
#include "host/AnalyticsEvents.h"
#include "host/UmengUtill.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "util/UtilApi.h"

namespace {
AndroidControl& AC() { return AndroidControl::Instance(); }
bool Hostless() { return !pb::host::HasHost(); }
}  // namespace

bool AdControl::ShowRwAd(const std::string& position, Callback complete, Callback close, Callback fail) {
    // With the switch off the reward is paid without a video, and true tells the caller that the
    // request was accepted.
    if (!isShowAd) {
        if (complete) complete();
        return true;
    }
    // A second tap while the host plays the first video would replace the completion it is to
    // run and ask for a second video: it is ignored until the first one is answered.
    if (AC().VideoPending()) {
        pb::log::Info("rewarded video {} ignored: {} still waits for the host's answer", position, AC().pendingVideo());
        return false;
    }
    AC().ShowRwAd(position, std::move(complete), std::move(close), std::move(fail));
    if (Hostless()) AC().OnAdCompleteCallbackAdd();  // as if watched through
    return true;
}

void AdControl::ShowIntAd(const std::string& position, Callback succ, Callback /*fail*/) {
    if (!isShowAd) return;
    AC().ShowIntAd(position, std::move(succ));
    if (Hostless()) AC().OnAdCompleteCallback();
}

// For "3#2", level 2 is too early, level 6 is 3 past the first and not due, and level 7 is 4 past
// it and due. A further part, as in "3#2#9", changes nothing.
std::optional<bool> AdControl::InterstitialDue(const std::string& answer, int32_t level) {
    auto hash = answer.find('#');
    if (hash == std::string::npos) return std::nullopt;
    std::string_view rest = std::string_view(answer).substr(hash + 1);
    rest = rest.substr(0, rest.find('#'));  // parts after the second are not used
    auto first = numtext::ReadInt(std::string_view(answer).substr(0, hash));
    auto every = numtext::ReadInt(rest);
    if (!first || !every) return std::nullopt;
    int64_t since = int64_t(level) - *first;
    if (since < 0) return false;
    // Has to come before the remainder, which is undefined for a zero interval.
    if (*every <= 0) return true;
    return since % *every == 0;
}

void AdControl::Parameter(const std::string& position, Callback succ) {
    if (!isShowAd) return;
    // Wrapping succ gives the branches below something they can call even when the caller passed
    // no callback.
    Callback result = [succ] {
        if (succ) succ();
    };
    GetServerMessage(
        position,
        [position, result] {
            // The level is read when the answer arrives, not when it was requested.
            auto due = InterstitialDue(AC().serverMessage, GameData::Instance().PlayerInfo().Level);
            // An unreadable answer skips the interstitial and lets the game go on, whereas a
            // failed request, handled by the last callback, shows one without consulting the rule.
            if (!due) {
                pb::log::Error("胜利插屏异常: {}", pb::host::Shorten(AC().serverMessage));
                result();
            } else if (!*due) {
                result();
            } else {
                Instance().ShowIntAd(position, result);
            }
        },
        [position, result] { Instance().ShowIntAd(position, result); });
}

void AdControl::GetServerMessage(const std::string& position, Callback succ, Callback fail) {
    if (!isShowAd) return;
    AC().GetServerMessage(position, std::move(succ), std::move(fail));
    // Without a host the answer is an empty message, so the caller's continuation still runs.
    if (Hostless()) AC().OnCallBackAdMessage({});
}

void AdControl::ShowSplash() {
    if (isShowAd) AC().ShowSplash();
}
void AdControl::MoNiKiaping() {
    if (isShowAd) AC().MoNiSplash();
}
void AdControl::ShowBanner() {
    if (isShowAd) AC().ShowBanner();
}
void AdControl::HideBanner() {
    if (isShowAd) AC().HideBanner();
}
void AdControl::ShowMessageAdWithDP(const std::string& position, Callback callback, int32_t x, int32_t y) {
    if (isShowAd) AC().ShowMessageAdWithDP(position, std::move(callback), x, y);
}
void AdControl::HideMessageAd() {
    if (isShowAd) AC().HideMessageAd();
}
void AdControl::SetMessageAdSize(int32_t width, int32_t height) {
    if (isShowAd) AC().SetMessageAdSize(width, height);
}

// Not tied to the ad switch. Without a host the ready callback is the one that gets answered.
void AdControl::IsCacheAd(Callback ready, Callback noAd) {
    AC().IsCacheAd(std::move(ready), std::move(noAd));
    if (Hostless()) AC().OnAdReadyCallback();
}

void AdControl::GetAndroidID(Callback succ, Callback /*fail*/) {
    if (isShowAd) AC().GetAndroidID(std::move(succ));
}

void AdControl::GetIndulgenceTime(AndroidControl::IndulgenceTimeCallback callback) {
    AC().GetIndulgenceTime(std::move(callback));
}

// An unknown name is only warned about; it is still counted and sent. The local count also
// continues while the ad switch is off, because only SendEvent checks the switch.
void AdControl::UMStatistics(std::string_view nameText, std::string_view labelText) {
    std::string name(nameText), label(labelText);
    if (!IsAnalyticsEvent(name))
        pb::log::Warn("analytics event \"{}\" is not one of the game's events", pb::host::Shorten(name));
    // An empty label selects the forms without a value, so the host is not sent a blank one.
    if (label.empty()) {
        UmengUtill::SaveUmeng(name);
        SendEvent(name);
    } else {
        UmengUtill::SaveUmeng(name, label);
        SendEvent(name, label);
    }
}

void AdControl::SendEvent(const std::string& id) {
    if (isShowAd) AC().SendEvent(id);
}
void AdControl::SendEvent(const std::string& id, const std::string& value) {
    if (isShowAd) AC().SendEvent(id, value);
}
