#pragma once
// The scene object "WeChat_AndroidHelps" that receives the host's two WeChat answers. Every
// WeChat call that expects an answer is kept as a pending request, oldest first; each answer
// (complete or failure) goes to the oldest one and settles it. So a late answer to one call can
// never run the actions of a later call, a repeated answer finds nothing to run, and nothing is
// reported paid twice.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "platform/Object.h"

class WeChat_AndroidHelps : public pb::Component {
public:
    using Callback = std::function<void(const std::string&)>;

    struct Request {
        std::string method;
        std::string key;  // the payout key of a withdrawal
        Callback complete;
        Callback fail;
    };

    static constexpr const char* kObjectName = "WeChat_AndroidHelps";
    // Beyond this many unanswered calls the oldest is given up (logged): a host that stopped
    // answering cannot make the list grow without end.
    static constexpr size_t kMaxPending = 32;

    // The component, set when it is created.
    static inline WeChat_AndroidHelps* Instance = nullptr;

    // The start-up function: a new object "WeChat_AndroidHelps" with the component, kept across
    // scene changes.
    static WeChat_AndroidHelps* Create();

    void Awake() override;
    void OnDestroy() override;

    // Host messages.
    void OnCompleteCallback(const std::string& text);
    void OnFaildCallback(const std::string& text);

    // A call that waits for an answer.
    static void Expect(Request request);
    // Settles the oldest pending request with this answer; false (logged) when none waits.
    static bool Answer(bool complete, const std::string& text);
    static const std::deque<Request>& Pending();
    static bool IsPending(const std::string& method, const std::string& key = {});

private:
    int receiverId_ = 0;
};
