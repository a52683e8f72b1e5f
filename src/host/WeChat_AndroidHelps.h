#pragma once
// The scene object "WeChat_AndroidHelps" that receives the host's two WeChat answers, and the
// line every WeChat call that expects an answer waits in.
//
// The host's answers name no call, so the line lets one call out at a time: a call goes to the
// host only once the one before it has been answered or given up, and an answer settles the call
// that is out, whatever its method. The rules:
//  - a call the host leaves unanswered for kAnswerTimeoutSeconds of game time is given up: it
//    counts as failed (its no-answer action runs, or else its failure action with an empty text);
//  - its answer may still come. For kLateAnswerSeconds after a give-up no other call goes out, and
//    the first answer in that time is taken as the late one and dropped; then the line goes on;
//  - after every answer the line waits kQuietSeconds before the next call goes out, and an answer
//    in that time is taken as a repeat of the last one and dropped;
//  - an answer with no call out is logged and dropped.
// So a late or repeated answer cannot settle the call after it unless it comes later than these
// windows. Without a host the game answers each call itself at once and none of the waits apply.
#include <cstddef>
#include <cstdint>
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
        // Runs instead of fail when the call is given up for want of an answer (optional).
        std::function<void()> noAnswer;
        // Makes the host call when the call's turn comes (without a host: answers it at once).
        std::function<void()> send;
        // A newer call of the same method and key takes this one's place while it still waits
        // to go out (a progress report only the latest of which matters).
        bool latestOnly = false;
    };

    static constexpr const char* kObjectName = "WeChat_AndroidHelps";
    static constexpr float kAnswerTimeoutSeconds = 20.f;
    static constexpr float kLateAnswerSeconds = 20.f;
    static constexpr float kQuietSeconds = 0.5f;
    // Beyond this many calls in the line the oldest one still waiting to go out is given up (its
    // failure action runs): a host that stopped answering cannot make the line grow without end.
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

    // A call that waits for an answer joins the line; it goes out now when the line is free.
    static void Expect(Request request);
    // Settles the call that is out with this answer; false (logged, dropped) when none is out.
    static bool Answer(bool complete, const std::string& text);
    // Every call not yet settled, in line order; the first is out when InFlight() says so.
    static const std::deque<Request>& Pending();
    // The call sent to the host and waiting for its answer, or null.
    static const Request* InFlight();
    // A call was given up and its late answer may still come.
    static bool LateAnswerExpected();
    static bool IsPending(const std::string& method, const std::string& key = {});

private:
    int receiverId_ = 0;
};
