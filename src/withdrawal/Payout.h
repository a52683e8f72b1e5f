#pragma once
// The one road a payout takes from a withdraw button to the host, shared by the tier, new-player
// and pocket-money panels. Each press gets its own state: the first success answer counts, any
// later one for the same press is ignored, a failure or a host that never answers leaves the
// button ready for another try. While a press waits for its answer the button shows it (not
// pressable, label kWaitingLabel) and sends nothing more, so one press can never become two
// payouts. Every press ends: the WeChat line gives up a call the host leaves unanswered.
#include <functional>
#include <memory>
#include <string>

#include "platform/UiWidgets.h"

struct PayoutPress {
    bool isSuc = false;    // a success answer has been counted
    bool settled = false;  // answered (or given up); the button is free again
    // Marks the press settled and lets its gate show the button ready again.
    void Settle();

private:
    friend class PayoutGate;
    std::function<void()> onSettled_;
};

class PayoutGate {
public:
    static constexpr const char* kWaitingLabel = "提现中...";

    explicit PayoutGate(std::string what) : what_(std::move(what)) {}
    // The button that shows this gate's waiting state (its label is kept for when it is ready).
    void ShowOn(pb::Button* button);
    // A new press, or null (logged) while the last press still waits for its answer.
    std::shared_ptr<PayoutPress> Begin();
    bool waiting() const { return current_ && !current_->settled; }

private:
    void Refresh();

    std::string what_;
    std::shared_ptr<PayoutPress> current_;
    pb::Button* button_ = nullptr;
    std::string readyLabel_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // a press may end after its panel
};

namespace payout {

using Done = std::function<void()>;

inline constexpr const char* kFailedTip = "提现失败";
inline constexpr const char* kNoAnswerTip = "提现超时，请稍后再试";

// WeChatContral.Withdraw(key) for press: onSuccess runs for the first success answer only; a
// failure answer shows kFailedTip, no answer at all kNoAnswerTip; each settles the press.
void Withdraw(const std::shared_ptr<PayoutPress>& press, const std::string& key, Done onSuccess);

// Logs in to WeChat first when the record has no login yet (a failed login settles the press
// silently), then Withdraw. stillDue is asked again after the login answer: a payout that is no
// longer due by then is not requested.
void LoginThenWithdraw(const std::shared_ptr<PayoutPress>& press, const std::string& key,
                       std::function<bool()> stillDue, Done onSuccess);

}  // namespace payout
