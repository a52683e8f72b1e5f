/*
 * Keeps one shared set of replaceable callbacks whose defaults merely log each request, so callers
 * work without a real UI; Reset assigns new defaults into the same object, leaving references from
 * Get valid.
 */
#include "withdrawal/WithdrawalSeams.h"

#include "core/Singletons.h"
#include "platform/Log.h"

namespace {
WithdrawalSeams Defaults() {
    WithdrawalSeams s;
    s.showTip = [](const std::string& text) { pb::log::Info("tip: {}", text); };
    s.showPrivacy = [](int type) { pb::log::Info("privacy page {} asked for; no page wired", type); };
    s.openLottery = [] { pb::log::Info("lottery panel asked for; no panel wired"); };
    return s;
}
struct Holder {
    WithdrawalSeams seams = Defaults();
};
}  // namespace

WithdrawalSeams& WithdrawalSeams::Get() { return LazyInstance<Holder>::Instance().seams; }
void WithdrawalSeams::Reset() { Get() = Defaults(); }
