#pragma once
// What happens in core that other parts of the game may listen to.
#include "platform/Signal.h"

struct CoreEvents {
    // A ledger change to the player record (it is marked for the end-of-frame save).
    pb::Signal<> recordChanged;
    // The day roll-over ran: the day's counters and rewards were renewed for a later day.
    pb::Signal<> dayRolledOver;

    // The one set of the run.
    static CoreEvents& Get();
    // Drops every listener (tests, and a fresh start of the game in one process).
    static void Reset();
};
