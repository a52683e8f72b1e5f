#include "withdrawal/Payout.h"

#include "core/GameData.h"
#include "host/WeChatContral.h"
#include "host/WeChat_AndroidHelps.h"
#include "platform/Log.h"

std::shared_ptr<PayoutPress> PayoutGate::Begin() {
    if (waiting()) {
        pb::log::Warn("{}: a withdrawal is still waiting for its answer; press ignored", what_);
        return nullptr;
    }
    current_ = std::make_shared<PayoutPress>();
    return current_;
}

namespace payout {

void Withdraw(const std::shared_ptr<PayoutPress>& press, const std::string& key, Done onSuccess, Done onFailure) {
    // An earlier request for this key still waits: its answer goes to its own press, and this
    // one asks for nothing.
    if (WeChat_AndroidHelps::IsPending("wxTixian", key)) {
        pb::log::Warn("withdrawal {}: an earlier request still waits for its answer; not asked again", key);
        press->settled = true;
        return;
    }
    // The press lives in the callback; the gate only watches it.
    WeChatContral::Instance().Withdraw(key, [press, key, onSuccess, onFailure](bool ok) {
        if (!ok) {
            press->settled = true;
            if (onFailure) onFailure();
            return;
        }
        if (press->isSuc) {
            pb::log::Warn("withdrawal {}: a second success answer for one press; counted once", key);
            return;
        }
        press->isSuc = true;
        press->settled = true;
        if (onSuccess) onSuccess();
    });
}

void LoginThenWithdraw(const std::shared_ptr<PayoutPress>& press, const std::string& key,
                       std::function<bool()> stillDue, Done onSuccess, Done onFailure) {
    if (GameData::Instance().PlayerInfo().weXingLogin) {
        Withdraw(press, key, std::move(onSuccess), std::move(onFailure));
        return;
    }
    WeChatContral::Instance().Login([press, key, stillDue, onSuccess, onFailure](bool ok) {
        if (!ok) {
            press->settled = true;  // silent: the button can be pressed again
            return;
        }
        GameData::Instance().SetWeiXingLogin();
        if (stillDue && !stillDue()) {
            pb::log::Warn("withdrawal {}: no longer due after the login; not requested", key);
            press->settled = true;
            return;
        }
        Withdraw(press, key, onSuccess, onFailure);
    });
}

}  // namespace payout
