#include "host/AndroidHelper.h"

#include <string_view>

#include "host/AndroidControl.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/Log.h"

namespace {
AndroidControl& AC() { return AndroidControl::Instance(); }
}  // namespace

AndroidHelper* AndroidHelper::Create() {
    pb::GameObject* go = pb::Engine::Get().CreateObject(kObjectName);
    go->dontDestroyOnLoad = true;
    return go->AddComponent<AndroidHelper>();
}

void AndroidHelper::Awake() {
    gameObject()->dontDestroyOnLoad = true;
    receiverId_ = pb::host::RegisterReceiver(gameObject()->name,
                                             [this](const std::string& m, const std::string& t) { Receive(m, t); });
}

void AndroidHelper::OnDestroy() {
    pb::host::UnregisterReceiver(receiverId_);
    receiverId_ = 0;
}

void AndroidHelper::Receive(const std::string& method, const std::string& text) {
    using NoArg = void (AndroidHelper::*)();
    using OneArg = void (AndroidHelper::*)(const std::string&);
    static const std::pair<std::string_view, NoArg> kNoArg[] = {
        {"AdCompleteCallbackAdd", &AndroidHelper::AdCompleteCallbackAdd},
        {"AdCompleteCallback", &AndroidHelper::AdCompleteCallback},
        {"AdCompleteGameAwake", &AndroidHelper::AdCompleteGameAwake},
        {"AdSkipCallback", &AndroidHelper::AdSkipCallback},
        {"AdCloseCallback", &AndroidHelper::AdCloseCallback},
        {"AdErrorCallback", &AndroidHelper::AdErrorCallback},
        {"AdReadyCallback", &AndroidHelper::AdReadyCallback},
        {"AdNoAdCallback", &AndroidHelper::AdNoAdCallback},
        {"ADMessageCallBack", &AndroidHelper::ADMessageCallBack},
    };
    static const std::pair<std::string_view, OneArg> kOneArg[] = {
        {"CallBackAdMessage", &AndroidHelper::CallBackAdMessage},
        {"CallBackGetAndroid", &AndroidHelper::CallBackGetAndroid},
        {"CallBackIndulgenceTime", &AndroidHelper::CallBackIndulgenceTime},
    };
    for (const auto& [name, fn] : kNoArg)
        if (name == method) {
            if (!text.empty()) pb::log::Warn("AndroidHelper.{}: ignoring the text it does not take", method);
            (this->*fn)();
            return;
        }
    for (const auto& [name, fn] : kOneArg)
        if (name == method) {
            (this->*fn)(text);
            return;
        }
    pb::log::Warn("AndroidHelper: no message {}; dropped", pb::host::Shorten(method));
}

void AndroidHelper::AdCompleteCallbackAdd() { AC().OnAdCompleteCallbackAdd(); }
void AndroidHelper::AdCompleteCallback() { AC().OnAdCompleteCallback(); }
void AndroidHelper::AdCompleteGameAwake() { AC().OnAdCompleteGameAwake(); }
void AndroidHelper::AdSkipCallback() { AC().OnAdSkipCallback(); }
void AndroidHelper::AdCloseCallback() { AC().OnAdCloseCallback(); }
void AndroidHelper::AdErrorCallback() { AC().OnAdErrorCallback(); }
void AndroidHelper::AdReadyCallback() { AC().OnAdReadyCallback(); }
void AndroidHelper::AdNoAdCallback() { AC().OnAdNoAdCallback(); }
void AndroidHelper::ADMessageCallBack() { AC().OnADMessageCallBack(); }
void AndroidHelper::CallBackAdMessage(const std::string& text) { AC().OnCallBackAdMessage(text); }
void AndroidHelper::CallBackGetAndroid(const std::string& text) { AC().OnCallBackGetAndroid(text); }
void AndroidHelper::CallBackIndulgenceTime(const std::string& text) { AC().OnCallBackIndulgenceTime(text); }
