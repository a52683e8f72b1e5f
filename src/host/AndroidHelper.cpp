/*
 * Turns named text messages from the host into calls on the AndroidControl singleton. Create makes
 * the object, Awake registers a receiver under that object's name, and Receive looks each message
 * up in two tables, one for handlers without text and one for handlers with it. The handlers only
 * forward. OnDestroy ends the registration.
 */
#include "host/AndroidHelper.h"

#include <string_view>

#include "host/AndroidControl.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/Log.h"

namespace {
AndroidControl& Control() { return AndroidControl::Instance(); }
}  // namespace

AndroidHelper* AndroidHelper::Create() {
    pb::GameObject* go = pb::Engine::Get().CreateObject(kObjectName);
    go->dontDestroyOnLoad = true;
    return go->AddComponent<AndroidHelper>();
}

void AndroidHelper::Awake() {
    // Set here as well as in Create, so a component added to some other object also survives scene
    // changes.
    gameObject()->dontDestroyOnLoad = true;
    // The receiver captures this, so the registration must not outlive the component; OnDestroy
    // relies on the id kept here to end it.
    receiverId_ = pb::host::RegisterReceiver(gameObject()->name,
                                             [this](const std::string& m, const std::string& t) { Receive(m, t); });
}

void AndroidHelper::OnDestroy() {
    pb::host::UnregisterReceiver(receiverId_);
    receiverId_ = 0;
}

// Names must match exactly, including case. "CallBackGetAndroid" matches none of the first table,
// then the second entry of the other one, and its handler gets the text.
void AndroidHelper::Receive(const std::string& method, const std::string& text) {
    using NoArg = void (AndroidHelper::*)();
    using OneArg = void (AndroidHelper::*)(const std::string&);
    // Built once, on the first message. The names are views of string literals, which live as long
    // as the program; a view of a temporary string would dangle. A new host message needs an entry
    // in one of these tables.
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
    // These handlers get the text unchanged, even when empty: for the server message an empty text
    // is what selects the failure callback.
    static const std::pair<std::string_view, OneArg> kOneArg[] = {
        {"CallBackAdMessage", &AndroidHelper::CallBackAdMessage},
        {"CallBackGetAndroid", &AndroidHelper::CallBackGetAndroid},
        {"CallBackIndulgenceTime", &AndroidHelper::CallBackIndulgenceTime},
    };
    for (const auto& [name, fn] : kNoArg)
        if (name == method) {
            // Unexpected text is only logged; the handler still runs, so the answer is not lost.
            if (!text.empty()) pb::log::Warn("AndroidHelper.{}: ignoring the text it does not take", method);
            (this->*fn)();
            return;
        }
    for (const auto& [name, fn] : kOneArg)
        if (name == method) {
            (this->*fn)(text);
            return;
        }
    // An unknown name can be of any length, so it is shortened for the log.
    pb::log::Warn("AndroidHelper: no message {}; dropped", pb::host::Shorten(method));
}

void AndroidHelper::AdCompleteCallbackAdd() { Control().OnAdCompleteCallbackAdd(); }
void AndroidHelper::AdCompleteCallback() { Control().OnAdCompleteCallback(); }
void AndroidHelper::AdCompleteGameAwake() { Control().OnAdCompleteGameAwake(); }
void AndroidHelper::AdSkipCallback() { Control().OnAdSkipCallback(); }
void AndroidHelper::AdCloseCallback() { Control().OnAdCloseCallback(); }
void AndroidHelper::AdErrorCallback() { Control().OnAdErrorCallback(); }
void AndroidHelper::AdReadyCallback() { Control().OnAdReadyCallback(); }
void AndroidHelper::AdNoAdCallback() { Control().OnAdNoAdCallback(); }
void AndroidHelper::ADMessageCallBack() { Control().OnADMessageCallBack(); }
void AndroidHelper::CallBackAdMessage(const std::string& text) { Control().OnCallBackAdMessage(text); }
void AndroidHelper::CallBackGetAndroid(const std::string& text) { Control().OnCallBackGetAndroid(text); }
void AndroidHelper::CallBackIndulgenceTime(const std::string& text) { Control().OnCallBackIndulgenceTime(text); }
