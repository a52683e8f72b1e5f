/*
 * Holds the panels' outside hooks and their event hub as two process-wide objects, created on
 * first use.
 */
#include "withdrawal/WithdrawalImports.h"

#include "platform/Log.h"
#include "withdrawal/WithdrawalApi.h"

WithdrawalImports::WithdrawalImports() {
    showTip = [](const std::string& text) { pb::log::Info("tip: {}", text); };
    showPrivacy = [](int type) { pb::log::Info("privacy page {} asked for; no page wired", type); };
    openLottery = [] { pb::log::Info("lottery panel asked for; no panel wired"); };
}

WithdrawalImports& WithdrawalImports::Get() {
    static WithdrawalImports imports;
    return imports;
}

// Assigns into the existing object, so references from Get() stay valid. Assigned hooks are
// dropped and testControls returns to false.
void WithdrawalImports::Reset() { Get() = WithdrawalImports{}; }

WithdrawalEvents& WithdrawalEvents::Get() {
    static WithdrawalEvents events;
    return events;
}

void WithdrawalEvents::Reset() { Get().payoutSettled.Clear(); }
