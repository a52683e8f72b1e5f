/*
 * Owns the one set of core signals, built on first use; Reset empties the listener lists but keeps
 * the object, so references to it stay valid.
 */
#include "core/CoreEvents.h"

CoreEvents& CoreEvents::Get() {
    static CoreEvents events;
    return events;
}

void CoreEvents::Reset() {
    auto& e = Get();
    e.recordChanged.Clear();
    e.dayRolledOver.Clear();
}
