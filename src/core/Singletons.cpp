/*
 * Collects the singleton shapes' reset callbacks and runs them on demand.
 */
#include "core/Singletons.h"

#include <vector>

namespace singletons {
namespace {
std::mutex g_mu;
// Built on first call, so registering during static initialisation works.
std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> r;
    return r;
}
}  // namespace

void RegisterReset(void (*reset)()) {
    std::lock_guard lk(g_mu);
    Resets().push_back(reset);
}

void ResetAll() {
    std::vector<void (*)()> copy;
    {
        // Copied so callbacks run unlocked; one calling RegisterReset would otherwise deadlock.
        std::lock_guard lk(g_mu);
        copy = Resets();
    }
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) (*it)();
}
}  // namespace singletons
