#include "host/WeChat_AndroidHelps.h"

#include "core/Singletons.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/Log.h"

namespace {
struct PendingRequests {
    std::deque<WeChat_AndroidHelps::Request> list;
};
std::deque<WeChat_AndroidHelps::Request>& List() { return LazyInstance<PendingRequests>::Instance().list; }
}  // namespace

WeChat_AndroidHelps* WeChat_AndroidHelps::Create() {
    pb::log::Info("WeChat_AndroidHelps2:");
    pb::GameObject* go = pb::Engine::Get().CreateObject(kObjectName);
    go->dontDestroyOnLoad = true;
    return go->AddComponent<WeChat_AndroidHelps>();
}

void WeChat_AndroidHelps::Awake() {
    pb::log::Info("WeChat_AndroidHelps1:");
    Instance = this;
    receiverId_ = pb::host::RegisterReceiver(gameObject()->name, [this](const std::string& m, const std::string& t) {
        if (m == "OnCompleteCallback") OnCompleteCallback(t);
        else if (m == "OnFaildCallback") OnFaildCallback(t);
        else pb::log::Warn("WeChat_AndroidHelps: no message {}; dropped", pb::host::Shorten(m));
    });
}

void WeChat_AndroidHelps::OnDestroy() {
    pb::host::UnregisterReceiver(receiverId_);
    if (Instance == this) Instance = nullptr;
}

void WeChat_AndroidHelps::OnCompleteCallback(const std::string& text) {
    pb::log::Info("安卓回调:{}", pb::host::Shorten(text));
    Answer(true, text);
}

void WeChat_AndroidHelps::OnFaildCallback(const std::string& text) {
    pb::log::Info("安卓回调:{}", pb::host::Shorten(text));
    Answer(false, text);
}

void WeChat_AndroidHelps::Expect(Request request) {
    auto& l = List();
    if (l.size() >= kMaxPending) {
        pb::log::Warn("WeChat: {} was never answered; given up", l.front().method);
        l.pop_front();
    }
    l.push_back(std::move(request));
}

bool WeChat_AndroidHelps::Answer(bool complete, const std::string& text) {
    auto& l = List();
    if (l.empty()) {
        pb::log::Warn("WeChat: {} answer with no call waiting for it; dropped", complete ? "complete" : "failure");
        return false;
    }
    Request r = std::move(l.front());
    l.pop_front();  // settled before its action runs: the action may make the next call
    const Callback& fn = complete ? r.complete : r.fail;
    if (fn) fn(text);
    return true;
}

const std::deque<WeChat_AndroidHelps::Request>& WeChat_AndroidHelps::Pending() { return List(); }

bool WeChat_AndroidHelps::IsPending(const std::string& method, const std::string& key) {
    for (const auto& r : List())
        if (r.method == method && r.key == key) return true;
    return false;
}
