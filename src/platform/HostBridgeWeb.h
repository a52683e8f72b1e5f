#pragma once
// The browser page's host bridge (HostBridgeWeb.cpp; only the browser build has it).
#include <cstddef>
#include <cstdint>
#include <functional>

namespace pb::host::web {

// While `hold` answers true (a save made this frame is still on its way to IndexedDB), host calls
// wait, in order, so that no request reaches the host before the record that made it is kept.
// "hasRewardVideo" answers at once: it asks, it moves nothing.
void SetHoldCalls(std::function<bool()> hold);
// Sends up to `count` of the waiting calls, oldest first (the record they follow is kept, or
// cannot be).
void ReleaseHeldCalls(size_t count = SIZE_MAX);
// How many calls wait.
size_t HeldCalls();

}  // namespace pb::host::web
