/*
 * Carries a withdrawal from button press to host answer. PayoutGate::Begin hands out a press and
 * blocks the button, Withdraw or LoginThenWithdraw sends the request, and the answer settles the
 * press, which frees the button through the gate's callback. The host callbacks share ownership of
 * the press, so it survives its panel. Each path that ends without a payout must settle the press,
 * or the gate would go on refusing new ones.
 */
#include "withdrawal/Payout.h"

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "platform/Log.h"
#include "withdrawal/PanelUtil.h"
#include "withdrawal/WithdrawalApi.h"

// The flag is set before the callback runs because Refresh asks waiting(), which must already be
// false. Repeated calls do nothing.
void PayoutPress::Settle() {
    if (settled) return;
    settled = true;
    if (auto fn = std::move(onSettled_)) fn();
}

void PayoutGate::ShowOn(pb::Button* button) {
    button_ = button;
    // The label is saved before Refresh, which may replace it with the waiting text.
    if (auto* label = button ? button->gameObject()->GetComponentInChildren<pb::Text>(true) : nullptr)
        readyLabel_ = label->text;
    Refresh();
}

void PayoutGate::Refresh() {
    if (!button_) return;
    const bool busy = waiting();
    button_->interactable = !busy;
    if (auto* label = button_->gameObject()->GetComponentInChildren<pb::Text>(true))
        label->text = busy ? kWaitingLabel : readyLabel_;
}

std::shared_ptr<PayoutPress> PayoutGate::Begin() {
    if (waiting()) {
        pb::log::Warn("{}: a withdrawal is still waiting for its answer; press ignored", what_);
        return nullptr;
    }
    current_ = std::make_shared<PayoutPress>();
    // The press can outlive the gate, so this is touched only while the weak token still locks.
    current_->onSettled_ = [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock()) Refresh();
    };
    Refresh();
    return current_;
}

namespace payout {

void Withdraw(const std::shared_ptr<PayoutPress>& press, const std::string& key, Done onSuccess) {
    // An earlier request for this key still waits: its answer goes to its own press, and this
    // one asks for nothing.
    if (WeChat_AndroidHelps::IsPending("wxTixian", key)) {
        pb::log::Warn("withdrawal {}: an earlier request still waits for its answer; not asked again", key);
        press->Settle();
        return;
    }
    // The press lives in the callbacks; the gate only watches it.
    WeChatContral::Instance().Withdraw(
        key,
        [press, key, onSuccess](bool ok) {
            if (!ok) {
                press->Settle();
                wd::Tip(kFailedTip);
                WithdrawalEvents::Get().payoutSettled.Emit(key, false);
                return;
            }
            if (press->isSuc) {
                pb::log::Warn("withdrawal {}: a second success answer for one press; counted once", key);
                return;
            }
            // Marked before anything else runs, so a repeated success answer is caught above. The
            // event goes out last, when onSuccess has already updated the record for its
            // listeners.
            press->isSuc = true;
            press->Settle();
            if (onSuccess) onSuccess();
            WithdrawalEvents::Get().payoutSettled.Emit(key, true);
        },
        [press, key] {
            press->Settle();
            wd::Tip(kNoAnswerTip);
            WithdrawalEvents::Get().payoutSettled.Emit(key, false);
        });
}

void LoginThenWithdraw(const std::shared_ptr<PayoutPress>& press, const std::string& key,
                       std::function<bool()> stillDue, Done onSuccess) {
    if (GameData::Instance().PlayerInfo().weXingLogin) {
        Withdraw(press, key, std::move(onSuccess));
        return;
    }
    WeChatContral::Instance().Login([press, key, stillDue, onSuccess](bool ok) {
        if (!ok) {
            press->Settle();  // silent: the button can be pressed again
            return;
        }
        GameData::Instance().SetWeiXingLogin();
        // The record may have changed during the login. An empty stillDue means no such check is
        // made.
        if (stillDue && !stillDue()) {
            pb::log::Warn("withdrawal {}: no longer due after the login; not requested", key);
            press->Settle();
            return;
        }
        Withdraw(press, key, onSuccess);
    });
}

}  // namespace payout
