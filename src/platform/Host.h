#pragma once
// The seam to the host activity (ads, WeChat sign-in and payout, analytics, device services).
// The game calls host methods by name with typed arguments; the host answers later with a text
// message addressed to a named receiver object ("AndroidHelper", "WeChat_AndroidHelps"). Answers
// are queued to the main thread and delivered at the start of the next frame, never inside a
// call. Three transports: none (no host: the game answers its own requests), script (tests and
// automation post the answers and read the calls) and sim (the desktop player's host).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace pb {

using HostArg = std::variant<std::string, int32_t, float, bool>;
using HostArgs = std::vector<HostArg>;

struct HostCall {
    std::string method;
    HostArgs args;
    bool operator==(const HostCall&) const = default;
};

struct HostAnswer {
    std::string object;
    std::string method;
    std::string text;
};

nlohmann::json ToJson(const HostArg& a);
nlohmann::json ToJson(const HostCall& c);

class IHostTransport {
public:
    virtual ~IHostTransport() = default;
    // "none", "script" or "sim".
    virtual std::string_view Name() const = 0;
    // False when there is no host: requests are answered by the game itself.
    virtual bool HasHost() const = 0;
    // Calls a host method. The value is the call's own result for the methods that return one
    // ("hasRewardVideo"); false for the rest.
    virtual bool Call(const std::string& method, const HostArgs& args) = 0;
    // The calls made so far, oldest first (empty for transports that keep none).
    const std::deque<HostCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // Driven once a frame with the real seconds of that frame (the simulated host's clock).
    virtual void Update(float realDelta) {}

    // The record of calls is capped so a long session cannot grow it without end.
    static constexpr size_t kMaxRecordedCalls = 100000;

protected:
    void Record(const std::string& method, const HostArgs& args);

private:
    std::deque<HostCall> calls_;
};

// No host: nothing goes out, nothing comes back.
class NoHostTransport : public IHostTransport {
public:
    std::string_view Name() const override { return "none"; }
    bool HasHost() const override { return false; }
    bool Call(const std::string&, const HostArgs&) override { return false; }
};

// Records every call and answers only what the test or script posts.
class ScriptHostTransport : public IHostTransport {
public:
    std::string_view Name() const override { return "script"; }
    bool HasHost() const override { return true; }
    bool Call(const std::string& method, const HostArgs& args) override;
    // Queues an answer for the next frame, exactly as a host would.
    void PostAnswer(const std::string& object, const std::string& method, const std::string& text = {});
    // The result of calls that return one (default false).
    void SetResult(const std::string& method, bool value);
    // Calls of one method, oldest first.
    std::vector<HostCall> CallsOf(std::string_view method) const;

private:
    std::vector<std::pair<std::string, bool>> results_;
};

namespace host {

// The receiver objects the host addresses: the ad and device answers, and the WeChat answers.
inline constexpr const char* kAdReceiver = "AndroidHelper";
inline constexpr const char* kWeChatReceiver = "WeChat_AndroidHelps";

// Answers longer than this are dropped with a log line; no real answer comes near it.
inline constexpr size_t kMaxAnswerBytes = 64 * 1024;

using Receiver = std::function<void(const std::string& method, const std::string& text)>;

// The game's receiver objects register here by object name; the latest registration of a name
// receives. Returns an id for UnregisterReceiver.
int RegisterReceiver(const std::string& object, Receiver receiver);
void UnregisterReceiver(int id);
bool HasReceiver(const std::string& object);

// Thread-safe: queues an answer to the main thread; delivered at the start of the next frame.
void Post(std::string object, std::string method, std::string text = {});
// Main thread: hands one answer to its receiver now (what a queued answer does when it runs).
// Oversized answers and answers to unknown receivers are logged and dropped.
void Deliver(const HostAnswer& answer);

// The transport of this run (none until one is set).
void SetTransport(std::shared_ptr<IHostTransport> transport);
IHostTransport& Transport();
// Makes sure the current engine drives the transport once a frame (SetTransport and every call
// do it; a new engine needs it again).
void EnsureDriver();
std::shared_ptr<IHostTransport> TransportPtr();
bool HasHost();
// Calls the current transport (the one way the game reaches the host).
bool Call(const std::string& method, const HostArgs& args = {});
// The calls the transport recorded, as a JSON array of {method, args} ("hostCalls" of a dump).
nlohmann::json CallsJson();

// "none", "script" or "sim"; nothing for any other name.
std::shared_ptr<IHostTransport> MakeTransport(std::string_view kind);

// A text cut for a log line (answers can be long or hostile).
std::string Shorten(std::string_view text, size_t max = 200);

// Back to no host and no receivers (tests).
void ResetForTests();

}  // namespace host
}  // namespace pb
