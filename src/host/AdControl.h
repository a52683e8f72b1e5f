#pragma once
// The ad facade the panels call: rewarded videos (the only gate through which a reward is
// paid), interstitials with the host-tuned rule after a level, the splash, the banner, the
// message advertisement, the device identifier, the play-time figure and analytics. While the
// ad switch is off, requests are not passed on; without a host some are answered at once so the
// whole game plays on a desktop.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/CoreApi.h"
#include "host/AndroidControl.h"

class AdControl : public ControlsBase<AdControl> {
public:
    using Callback = AndroidControl::Callback;

    // The ad switch: on from construction; nothing in the game clears it.
    bool isShowAd = true;

    // Nothing calls these; the ad-state record they would set up is read by nothing.
    void Init() {}
    void InitEventListener() {}
    void RemoveEventListener() {}
    void Vibrate() {}

    // complete pays the reward: it runs only when the video was watched through. One video is
    // asked for at a time: while one waits for the host's answer, another request is ignored
    // (logged), so a double tap sends one request. Returns false for an ignored request, whose
    // callbacks never run (a caller that numbers its requests takes the number back).
    bool ShowRwAd(const std::string& position, Callback complete, Callback close = {}, Callback fail = {});
    // A rewarded video waits for the host's answer: a new request now would be ignored.
    bool RewardedVideoPending() const { return isShowAd && AndroidControl::Instance().VideoPending(); }
    void ShowIntAd(const std::string& position, Callback succ = {}, Callback fail = {});
    // The interstitial rule after a level; succ runs when no interstitial is due or once it is done.
    void Parameter(const std::string& position, Callback succ = {});
    void GetServerMessage(const std::string& position, Callback succ, Callback fail);
    void ShowSplash();
    void MoNiKiaping();
    void ShowBanner();
    void HideBanner();
    void ShowMessageAdWithDP(const std::string& position, Callback callback, int32_t x, int32_t y);
    void HideMessageAd();
    void SetMessageAdSize(int32_t width, int32_t height);
    void IsCacheAd(Callback ready, Callback noAd);
    void GetAndroidID(Callback succ, Callback fail = {});
    void GetIndulgenceTime(AndroidControl::IndulgenceTimeCallback callback);

    // Analytics: counts the event locally, then sends it to the host.
    void UMStatistics(std::string_view name, std::string_view label = {});
    void SendEvent(const std::string& id);
    void SendEvent(const std::string& id, const std::string& value);

    // Whether an interstitial is due at level for the host's "first#every" answer; nothing when
    // the answer cannot be read. An interval of zero or less means every level from first on.
    static std::optional<bool> InterstitialDue(const std::string& answer, int32_t level);
};
