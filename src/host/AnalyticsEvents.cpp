/*
 * Looks a name up in kAnalyticsEvents by exact, case-sensitive comparison.
 */
#include "host/AnalyticsEvents.h"

bool IsAnalyticsEvent(std::string_view name) {
    for (const auto& e : kAnalyticsEvents)
        if (e.name == name) return true;
    return false;
}
