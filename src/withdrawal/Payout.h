#pragma once
// The one road a payout takes from a withdraw button to the host, shared by the tier, new-player
// and pocket-money panels. Each press gets its own state: the first success answer counts, any
// later one for the same press is ignored, a failure leaves the button ready for another try.
// While a press waits for its answer the same button sends nothing more, so one press can never
// become two payouts.
#include <functional>
#include <memory>
#include <string>

struct PayoutPress {
    bool isSuc = false;    // a success answer has been counted
    bool settled = false;  // answered (or given up); the button is free again
};

class PayoutGate {
public:
    explicit PayoutGate(std::string what) : what_(std::move(what)) {}
    // A new press, or null (logged) while the last press still waits for its answer.
    std::shared_ptr<PayoutPress> Begin();
    bool waiting() const { return current_ && !current_->settled; }
    // Forgets a press whose answer never came (the panel was opened again): the next press may
    // ask again. A late answer still reaches the old press and counts at most once.
    void Release() { current_.reset(); }

private:
    std::string what_;
    std::shared_ptr<PayoutPress> current_;
};

namespace payout {

using Done = std::function<void()>;

// WeChatContral.Withdraw(key) for press: onSuccess runs for the first success answer only,
// onFailure for a failure answer; either settles the press.
void Withdraw(const std::shared_ptr<PayoutPress>& press, const std::string& key, Done onSuccess, Done onFailure);

// Logs in to WeChat first when the record has no login yet (a failed login settles the press
// silently), then Withdraw. stillDue is asked again after the login answer: a payout that is no
// longer due by then is not requested.
void LoginThenWithdraw(const std::shared_ptr<PayoutPress>& press, const std::string& key,
                       std::function<bool()> stillDue, Done onSuccess, Done onFailure);

}  // namespace payout
