/*
 * Keeps the one current transport and the list of receivers, and carries messages both ways
 * between them. On the way out, Call hands a method and its arguments to the transport. On the way
 * in, Post queues a text for the main thread and Deliver looks up the receiver by name when that
 * text runs, so a receiver may come or go in between. EnsureDriver puts an object into the engine
 * whose per-frame Update advances the transport. These functions share the single State behind
 * S().
 */
#include "platform/Host.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>

#include "platform/Engine.h"
#include "platform/HostSim.h"
#include "platform/Log.h"
#include "platform/MainThread.h"

namespace pb {

// The held type picks the JSON type: int32_t 5 becomes an integer, 5.f a floating-point number and
// true a boolean.
nlohmann::json ToJson(const HostArg& a) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, a);
}

nlohmann::json ToJson(const HostCall& c) {
    nlohmann::json args = nlohmann::json::array();
    for (const auto& a : c.args) args.push_back(ToJson(a));
    return {{"method", c.method}, {"args", std::move(args)}};
}

// At the cap the oldest call is dropped before the new one is added, so the record keeps the
// latest 100000 calls.
void IHostTransport::Record(const std::string& method, const HostArgs& args) {
    if (calls_.size() >= kMaxRecordedCalls) calls_.pop_front();
    calls_.push_back({method, args});
}

// The call is recorded whether or not a result was set for its method.
bool ScriptHostTransport::Call(const std::string& method, const HostArgs& args) {
    Record(method, args);
    for (const auto& [m, v] : results_)
        if (m == method) return v;
    return false;
}

void ScriptHostTransport::PostAnswer(const std::string& object, const std::string& method, const std::string& text) {
    host::Post(object, method, text);
}

// Overwrites an entry that exists, so a method has at most one and Call can stop at the first
// match.
void ScriptHostTransport::SetResult(const std::string& method, bool value) {
    for (auto& [m, v] : results_)
        if (m == method) {
            v = value;
            return;
        }
    results_.emplace_back(method, value);
}

std::vector<HostCall> ScriptHostTransport::CallsOf(std::string_view method) const {
    std::vector<HostCall> out;
    for (const auto& c : Calls())
        if (c.method == method) out.push_back(c);
    return out;
}

namespace host {
namespace {

// Drives the transport once a frame; a hidden object that survives scene changes.
class HostDriver : public Component {
public:
    void Update() override { Transport().Update(engine().time().unscaledDeltaTime); }
};

struct State {
    std::mutex mu;  // Post may come from any thread; the rest is main-thread only
    std::shared_ptr<IHostTransport> transport = std::make_shared<NoHostTransport>();
    struct Entry {
        int id;
        std::string object;
        Receiver fn;
    };
    std::vector<Entry> receivers;
    int nextId = 1;
    // Only compared with the current engine, not dereferenced, so it may outlive the engine it
    // points to.
    const Engine* driverEngine = nullptr;
    uint64_t driverObject = 0;
};

// Never destroyed: receivers unregister from destroy hooks that may run during static teardown.
State& S() {
    static State* s = new State;
    return *s;
}

}  // namespace

// Without an engine this does nothing, and a later call tries again. The driver is looked up by
// id, so one that was destroyed or lost its component is replaced by a new one.
void EnsureDriver() {
    Engine* e = Engine::Current();
    if (!e) return;
    auto& s = S();
    if (s.driverEngine == e) {
        GameObject* go = e->FindById(s.driverObject);
        if (go && !go->destroyed() && go->GetComponent<HostDriver>()) return;
    }
    GameObject* go = e->CreateObject("HostDriver");
    go->hidden = true;
    go->dontDestroyOnLoad = true;
    go->AddComponent<HostDriver>();
    s.driverEngine = e;
    s.driverObject = go->id();
}

// A name may be registered more than once. Entries stay in order of registration, and Deliver
// searches from the back to find the latest.
int RegisterReceiver(const std::string& object, Receiver receiver) {
    auto& s = S();
    int id = s.nextId++;
    s.receivers.push_back({id, object, std::move(receiver)});
    return id;
}

// Removing the latest entry of a name lets the one before it receive again. An unknown id changes
// nothing.
void UnregisterReceiver(int id) {
    auto& r = S().receivers;
    r.erase(std::remove_if(r.begin(), r.end(), [id](const State::Entry& e) { return e.id == id; }), r.end());
}

bool HasReceiver(const std::string& object) {
    for (const auto& e : S().receivers)
        if (e.object == object) return true;
    return false;
}

void Post(std::string object, std::string method, std::string text) {
    mainthread::Post([a = HostAnswer{std::move(object), std::move(method), std::move(text)}] { Deliver(a); });
}

void Deliver(const HostAnswer& a) {
    if (a.text.size() > kMaxAnswerBytes) {
        log::Error("host answer {}.{} dropped: {} bytes is more than any answer can be", a.object, a.method,
                   a.text.size());
        return;
    }
    // The function is copied out of the list because a receiver may register or unregister while
    // it runs, which can move or destroy the list's own copy.
    Receiver fn;
    for (auto it = S().receivers.rbegin(); it != S().receivers.rend(); ++it)
        if (it->object == a.object) {
            fn = it->fn;
            break;
        }
    // Also reached when the matching entry holds an empty function.
    if (!fn) {
        log::Warn("host answer {}.{} dropped: no object of that name receives host messages", Shorten(a.object),
                  Shorten(a.method));
        return;
    }
    // An exception from a receiver ends here as a log line and does not reach the code that runs
    // the main-thread queue.
    try {
        fn(a.method, a.text);
    } catch (const std::exception& ex) {
        log::Error("host answer {}.{} failed: {}", a.object, Shorten(a.method), ex.what());
    } catch (...) {
        log::Error("host answer {}.{} failed", a.object, Shorten(a.method));
    }
}

void SetTransport(std::shared_ptr<IHostTransport> transport) {
    auto& s = S();
    {
        std::lock_guard lk(s.mu);
        // A null transport selects the one without a host, so S().transport is not null and the
        // accessors below need no check.
        s.transport = transport ? std::move(transport) : std::make_shared<NoHostTransport>();
    }
    log::Info("host transport: {}", s.transport->Name());
    EnsureDriver();
}

// The reference owns nothing and is good only until the transport is replaced; TransportPtr shares
// ownership.
IHostTransport& Transport() { return *S().transport; }
std::shared_ptr<IHostTransport> TransportPtr() { return S().transport; }
bool HasHost() { return S().transport->HasHost(); }

bool Call(const std::string& method, const HostArgs& args) {
    auto t = S().transport;  // a call may replace the transport (a test's host quitting)
    if (t->HasHost()) EnsureDriver();
    return t->Call(method, args);
}

nlohmann::json CallsJson() {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& c : Transport().Calls()) out.push_back(ToJson(c));
    return out;
}

#ifdef __EMSCRIPTEN__
// The browser page's host (window.paintbotHost), in HostBridgeWeb.cpp.
std::shared_ptr<IHostTransport> MakeWebTransport();
#endif

std::shared_ptr<IHostTransport> MakeTransport(std::string_view kind) {
    if (kind == "none") return std::make_shared<NoHostTransport>();
    if (kind == "script") return std::make_shared<ScriptHostTransport>();
    if (kind == "sim") return std::make_shared<SimHostTransport>();
#ifdef __EMSCRIPTEN__
    if (kind == "web") return MakeWebTransport();
#endif
    return nullptr;
}

// The cut steps back while it would fall inside a character. With max 4, "ab€c" (6 bytes) is first
// cut inside the three-byte "€", moves back to 2 and gives "ab…(6 bytes)". The result can be
// longer than max, since the note is added after the cut.
std::string Shorten(std::string_view text, size_t max) {
    if (text.size() <= max) return std::string(text);
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    return fmt::format("{}…({} bytes)", text.substr(0, cut), text.size());
}

// nextId is not reset, so an id from before the reset cannot unregister a receiver added after it.
void ResetForTests() {
    auto& s = S();
    std::lock_guard lk(s.mu);
    s.transport = std::make_shared<NoHostTransport>();
    s.receivers.clear();
    s.driverEngine = nullptr;
    s.driverObject = 0;
}

}  // namespace host
}  // namespace pb
