/*
 * Sends HTTP GETs and turns a reply, an error or a time-out into one callback. GetWWW wraps each
 * request in a shared Pending; outside the waiting mode the network answer and a timer both lead
 * to Finish, and whichever arrives first marks the request done. A weak link to the current
 * session object is checked before delivery, so replacing that object in ResetForTests silences
 * requests still out.
 */
#include "time/MWebRequest.h"

#include <memory>

#include "core/CoreApi.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

namespace {
// Requests of an earlier session (a test's engine that is gone) must not answer into this one.
std::shared_ptr<int>& Session() {
    static auto s = std::make_shared<int>(0);
    return s;
}

// A body or error for the log: one line, bounded.
std::string ShownText(const std::string& text) {
    std::string out;
    for (unsigned char c : text.substr(0, 200)) out.push_back(c >= 0x20 && c != 0x7f ? static_cast<char>(c) : '?');
    if (text.size() > 200) out += "...";
    return out;
}

struct Pending {
    MWebRequest::Callback callback;
    std::string url;
    uint64_t timer = 0;
    bool done = false;
};

void Finish(const std::shared_ptr<Pending>& p, const pb::http::Response& r) {
    if (p->done) {
        pb::log::Info("web request {}: answer after its time-out dropped", ShownText(p->url));
        return;
    }
    p->done = true;
    if (p->timer)
        if (auto* e = pb::Engine::Current()) e->CancelTimer(p->timer);
    // The callback is moved out, so what it captured is released when Finish returns, even if a
    // late reply still holds p.
    auto cb = std::move(p->callback);
    if (!r.ok) {
        std::string error = r.error.empty() ? "request failed" : r.error;
        pb::log::Error("web request {}: {}", ShownText(p->url), error);
        if (cb) cb(error, false);
        return;
    }
    pb::log::Debug("web request {}: {}", ShownText(p->url), ShownText(r.body));
    if (cb) cb(r.body, true);
}
}  // namespace

void MWebRequest::AutoInit() {
    static bool registered = (singletons::RegisterReset(&MWebRequest::ResetForTests), true);
    (void)registered;
    // The flag alone is not enough: OnDestroy clears Instance when the object goes, and the next
    // call then builds a new one.
    if (mIsInited && Instance) return;
    mIsInited = true;
    auto* go = pb::engine().CreateObject("MWebRequest");
    go->dontDestroyOnLoad = true;
    go->AddComponent<MWebRequest>();
}

void MWebRequest::Awake() {
    if (!Instance) Instance = this;
}

void MWebRequest::OnDestroy() {
    // A spare component that goes away must not clear the pointer to the active one.
    if (Instance == this) Instance = nullptr;
}

void MWebRequest::GetWWW(const std::string& url, Callback callback, const Limits& limits) {
    auto p = std::make_shared<Pending>();
    p->callback = std::move(callback);
    p->url = url;
    pb::http::Options o;
    o.connectTimeoutMs = limits.timeoutMs;
    o.readTimeoutMs = limits.timeoutMs;
    o.maxBodyBytes = limits.maxBodyBytes;
    // Kept weak: a strong link would hold the old session alive, and its answers would still get
    // through after a reset.
    std::weak_ptr<int> session = Session();

    if (mWaitInFrame) {
        pb::http::Response r = pb::http::GetSync(url, o);
        pb::mainthread::Post([p, r, session] {
            if (!session.expired()) Finish(p, r);
        });
        return;
    }
    // A server that trickles bytes keeps each read alive; the whole request is bounded here.
    p->timer = engine().AddTimer(
        static_cast<float>(limits.timeoutMs) / 1000.f, 0,
        [p, session, ms = limits.timeoutMs] {
            if (session.expired() || p->done) return;
            // This timer is already firing; with 0 here Finish does not try to cancel it.
            p->timer = 0;
            pb::http::Response r;
            r.error = "no answer within " + std::to_string(ms) + " ms";
            Finish(p, r);
        },
        true, this);
    pb::http::Get(url, o, [p, session](const pb::http::Response& r) {
        if (!session.expired()) Finish(p, r);
    });
}

void MWebRequest::ResetForTests() {
    Instance = nullptr;
    mIsInited = false;
    mWaitInFrame = false;
    Session() = std::make_shared<int>(0);
}
