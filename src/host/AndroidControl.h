#pragma once
// Makes the host calls and keeps the pending callbacks, one slot per kind of answer: a new
// request of a kind replaces that kind's slot, so only the latest requester hears the answer.
// The host's messages arrive through AndroidHelper and are handled by the On... operations.
#include <cstdint>
#include <functional>
#include <string>

#include "core/CoreApi.h"

// One pending answer: a callback or nothing. Every assignment is counted, so code that runs a
// slot can tell whether the slot was filled again meanwhile.
template <typename F>
class CallbackSlot {
public:
    CallbackSlot& operator=(F f) {
        fn_ = std::move(f);
        ++generation_;
        return *this;
    }
    CallbackSlot& operator=(std::nullptr_t) {
        fn_ = nullptr;
        ++generation_;
        return *this;
    }
    explicit operator bool() const { return static_cast<bool>(fn_); }
    const F& fn() const { return fn_; }
    uint64_t generation() const { return generation_; }

private:
    F fn_;
    uint64_t generation_ = 0;
};

class AndroidControl : public ControlsBase<AndroidControl> {
public:
    using Callback = std::function<void()>;
    using IndulgenceTimeCallback = std::function<void(const std::string&)>;

    using Slot = CallbackSlot<Callback>;

    // Slots.
    Slot AdCompleteCallbackForAdd;
    Slot AdCloseCallback;
    Slot AdErrorCallback;
    Slot AdSkipCallback;
    Slot AdCompleteCallback;
    Slot AdReadyCallback;
    Slot AdNoAdCallback;
    Slot AdSetServerMessageback;
    Slot AdSetServerMessagebackError;
    Slot AdMessageCallBack;
    Slot GetAndroidIDCallBack;
    CallbackSlot<IndulgenceTimeCallback> OnIndulgenceTimeCallback;

    std::string serverMessage;     // the last non-empty "GetExtraParams" answer
    std::string androidIDMessage;  // the last identifier received

    // Requests (each calls the host when there is one; the facade decides the hostless answer).
    void ShowRwAd(const std::string& position, Callback complete, Callback close, Callback fail);
    void ShowIntAd(const std::string& position, Callback succ);
    void GetServerMessage(const std::string& position, Callback succ, Callback fail);
    void ShowSplash();
    void MoNiSplash();
    void ShowBanner();
    void HideBanner();
    void ShowMessageAdWithDP(const std::string& position, Callback callback, int32_t x, int32_t y);
    void HideMessageAd();
    void SetMessageAdSize(int32_t width, int32_t height);
    void IsCacheAd(Callback ready, Callback noAd);
    void GetAndroidID(Callback succ);
    void GetIndulgenceTime(IndulgenceTimeCallback callback);
    void SendEvent(const std::string& id);
    void SendEvent(const std::string& id, const std::string& value);

    // Direct calls the game's own flows do not use.
    void IsHasRewardVideo(bool& has);
    void CallQuitFunc();
    void CallAndroidSkipMarketFunc(const std::string& name);
    void CallAndroidLevelStatisticsFunc(const std::string& id, const std::string& level);
    void CallAndroidEventStatisticsFunc(const std::string& id, const std::string& value);
    void SetExcString(const std::string& position);
    void CallAndroidFunc(const std::string& name, const std::string& para, Callback ready);
    void CallAndroidStartMissionFunc(const std::string& name, const std::string& para);
    void CallAndroidEndMissionFunc(const std::string& name, const std::string& para, bool isWin,
                                   const std::string& failPara);
    void CallAndroidUseToolsFunc(const std::string& name, const std::string& para);

    // Host messages.
    void OnAdCompleteCallbackAdd();
    void OnAdCompleteCallback();
    void OnAdCompleteGameAwake();
    void OnAdSkipCallback();
    void OnAdCloseCallback();
    void OnAdErrorCallback();
    void OnAdReadyCallback();
    void OnAdNoAdCallback();
    void OnADMessageCallBack();
    void OnCallBackAdMessage(const std::string& text);
    void OnCallBackGetAndroid(const std::string& text);
    void OnCallBackIndulgenceTime(const std::string& text);

    // Identifiers longer than this are no identifier (the record keeps its old one).
    static constexpr size_t kMaxAndroidIdLength = 128;

    // The rewarded video asked for and not yet answered. Its slot holds one completion, so one
    // request is out at a time: it ends with the host's answer (watched, closed, failed or
    // skipped), or, for a host that never answers, once the game has run this long without one.
    static constexpr double kVideoAnswerTimeoutSeconds = 90;
    bool VideoPending() const;
    const std::string& pendingVideo() const { return pendingVideo_; }

private:
    void VideoAnswered() { videoPending_ = false; }

    bool videoPending_ = false;
    std::string pendingVideo_;
    double videoAskedAt_ = 0;  // the engine's real time of the request

    // Runs a slot's callback and empties the slot, unless the callback itself put a new request
    // there (a reward flow asking again from its own completion keeps its request).
    // Returns whether a callback ran.
    static bool RunAndEmpty(Slot& slot);
};
