#pragma once
// What other folders may use of the withdrawal panels.
#include <string>

#include "platform/Signal.h"

// Building the withdrawal panels into the interface.
#include "withdrawal/WithdrawalPanels.h"
// What the withdrawal panels need from outside (filled by app).
#include "withdrawal/WithdrawalImports.h"

// What the withdrawal panels tell whoever listens.
struct WithdrawalEvents {
    // A payout request was answered (or given up): the withdrawal key and whether it was paid.
    pb::Signal<const std::string&, bool> payoutSettled;

    static WithdrawalEvents& Get();
    // Drops every listener (a fresh game in one process).
    static void Reset();
};
