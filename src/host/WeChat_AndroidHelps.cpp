#include "host/WeChat_AndroidHelps.h"

#include "core/CoreApi.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/Log.h"

namespace {
using Request = WeChat_AndroidHelps::Request;

// A game-time timer of the engine running now; dropped with the line or when replaced.
struct LineTimer {
    pb::Engine* engine = nullptr;
    uint64_t id = 0;
    void Cancel() {
        if (engine && engine == pb::Engine::Current()) engine->CancelTimer(id);
        engine = nullptr;
    }
    void Start(float seconds, std::function<void()> fn) {
        Cancel();
        engine = pb::Engine::Current();
        if (engine) id = engine->AddTimer(seconds, 0, std::move(fn));
    }
};

struct Line {
    std::deque<Request> list;  // the front is out when sent is set
    bool sent = false;
    uint64_t seq = 0;  // number of the call out; a timer for another number is stale
    LineTimer timeout;
    LineTimer wake;  // the end of the quiet period
    double quietUntil = 0;
    bool lateExpected = false;
    // Which line a timer belongs to: one started before the line was made anew does nothing.
    uint64_t generation = NextGeneration();
    static uint64_t NextGeneration() {
        static uint64_t n = 0;
        return ++n;
    }
};
Line& L() { return LazyInstance<Line>::Instance(); }

double Now() {
    pb::Engine* e = pb::Engine::Current();
    return e ? e->time().time : 0.0;
}

void Pump();

// No call goes out before `seconds` from now.
void BeQuiet(float seconds) {
    Line& l = L();
    l.quietUntil = Now() + seconds;
    const uint64_t seq = l.seq, gen = l.generation;
    l.wake.Start(seconds, [seq, gen] {
        Line& line = L();
        if (line.generation != gen || line.seq != seq || line.sent) return;
        if (line.lateExpected) {
            pb::log::Warn("WeChat: the late answer never came; the next call goes");
            line.lateExpected = false;
        }
        line.quietUntil = 0;
        Pump();
    });
}

bool Quiet() { return pb::Engine::Current() && Now() < L().quietUntil; }

void GiveUp(uint64_t gen, uint64_t seq) {
    Line& l = L();
    if (l.generation != gen || !l.sent || l.seq != seq || l.list.empty()) return;
    Request r = std::move(l.list.front());
    l.list.pop_front();
    l.sent = false;
    pb::log::Warn("WeChat: {} had no answer in {} s; counted as failed", r.method,
                  WeChat_AndroidHelps::kAnswerTimeoutSeconds);
    l.lateExpected = true;
    BeQuiet(WeChat_AndroidHelps::kLateAnswerSeconds);
    if (r.noAnswer) r.noAnswer();
    else if (r.fail) r.fail({});
    Pump();
}

// Sends the next call when the line is free. A call answered at once (no host) lets the next go
// in the same loop; a call made by an action joins the back of the line.
void Pump() {
    Line& l = L();
    while (!l.sent && !l.list.empty()) {
        const bool host = pb::host::HasHost();
        if (host && (Quiet() || l.lateExpected)) break;  // the wake timer pumps again
        l.sent = true;
        const uint64_t seq = ++l.seq;
        if (host)
            l.timeout.Start(WeChat_AndroidHelps::kAnswerTimeoutSeconds,
                            [gen = l.generation, seq] { GiveUp(gen, seq); });
        auto send = l.list.front().send;  // the call may be settled while it is sent
        if (send) send();
    }
}
}  // namespace

WeChat_AndroidHelps* WeChat_AndroidHelps::Create() {
    pb::log::Debug("WeChat_AndroidHelps2:");
    pb::GameObject* go = pb::Engine::Get().CreateObject(kObjectName);
    go->dontDestroyOnLoad = true;
    return go->AddComponent<WeChat_AndroidHelps>();
}

void WeChat_AndroidHelps::Awake() {
    pb::log::Debug("WeChat_AndroidHelps1:");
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
    pb::log::Debug("安卓回调:{}", pb::host::Shorten(text));
    Answer(true, text);
}

void WeChat_AndroidHelps::OnFaildCallback(const std::string& text) {
    pb::log::Debug("安卓回调:{}", pb::host::Shorten(text));
    Answer(false, text);
}

void WeChat_AndroidHelps::Expect(Request request) {
    Line& l = L();
    if (request.latestOnly) {
        for (auto it = l.list.begin() + (l.sent ? 1 : 0); it != l.list.end(); ++it) {
            if (it->latestOnly && it->method == request.method && it->key == request.key) {
                pb::log::Info("WeChat: {} {} still waiting; the newer one takes its place", request.method,
                              request.key);
                *it = std::move(request);
                return;
            }
        }
    }
    if (l.list.size() >= kMaxPending) {
        // The oldest call still waiting to go out; the one out keeps its turn.
        auto oldest = l.list.begin() + (l.sent ? 1 : 0);
        if (oldest != l.list.end()) {
            Request r = std::move(*oldest);
            l.list.erase(oldest);
            pb::log::Warn("WeChat: {} waited behind {} calls; given up", r.method, kMaxPending);
            if (r.fail) r.fail({});
        }
    }
    l.list.push_back(std::move(request));
    Pump();
}

bool WeChat_AndroidHelps::Answer(bool complete, const std::string& text) {
    Line& l = L();
    const char* kind = complete ? "complete" : "failure";
    if (!l.sent || l.list.empty()) {
        if (l.lateExpected) {
            pb::log::Warn("WeChat: {} answer taken as the late answer of the call given up; dropped", kind);
            l.lateExpected = false;
            BeQuiet(kQuietSeconds);  // it may come twice too
        } else if (Quiet()) {
            pb::log::Warn("WeChat: {} answer right after the last one, taken as its repeat; dropped", kind);
        } else {
            pb::log::Warn("WeChat: {} answer with no call waiting for it; dropped", kind);
        }
        return false;
    }
    Request r = std::move(l.list.front());
    l.list.pop_front();  // settled before its action runs: the action may make the next call
    l.sent = false;
    l.timeout.Cancel();
    if (pb::host::HasHost()) BeQuiet(kQuietSeconds);
    const Callback& fn = complete ? r.complete : r.fail;
    if (fn) fn(text);
    Pump();
    return true;
}

const std::deque<WeChat_AndroidHelps::Request>& WeChat_AndroidHelps::Pending() { return L().list; }

const WeChat_AndroidHelps::Request* WeChat_AndroidHelps::InFlight() {
    Line& l = L();
    return l.sent && !l.list.empty() ? &l.list.front() : nullptr;
}

bool WeChat_AndroidHelps::LateAnswerExpected() { return L().lateExpected; }

bool WeChat_AndroidHelps::IsPending(const std::string& method, const std::string& key) {
    for (const auto& r : L().list)
        if (r.method == method && r.key == key) return true;
    return false;
}
