#pragma once
// Work handed to the main thread from other threads (HTTP completions, host answers). The frame
// loop drains the queue at the start of every frame, before anything else runs.
#include <functional>

namespace pb::mainthread {

// Thread-safe; the function runs on the main thread at the start of the next frame.
void Post(std::function<void()> fn);
// Runs every queued function in the order posted; returns how many ran. Main thread only.
int Drain();
// Drops everything queued (test fixture teardown).
void Clear();

}  // namespace pb::mainthread
