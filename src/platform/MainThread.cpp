/*
 * Keeps a locked queue of tasks that any thread may add to and that Drain runs in order on its
 * caller's thread.
 */
#include "platform/MainThread.h"

#include <deque>
#include <mutex>

#include "platform/Log.h"

namespace pb::mainthread {
namespace {
std::mutex g_mu;
std::deque<std::function<void()>> g_queue;
}  // namespace

void Post(std::function<void()> fn) {
    std::lock_guard lk(g_mu);
    g_queue.push_back(std::move(fn));
}

int Drain() {
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lk(g_mu);
        // Swapped out so tasks run without the lock; one that posts again waits for the next
        // Drain.
        work.swap(g_queue);
    }
    int n = 0;
    for (auto& fn : work) {
        try {
            if (fn) fn();
        } catch (const std::exception& e) {
            log::Error("main-thread task failed: {}", e.what());
        }
        ++n;
    }
    return n;
}

void Clear() {
    std::lock_guard lk(g_mu);
    g_queue.clear();
}
}  // namespace pb::mainthread
