/*
 * Keeps two kinds of listeners: those registered for one id and global ones told of each
 * broadcast. Broadcast calls the global ones first, then looks the id up and either queues the
 * message or hands it to Deliver; SetCache(id, false) later sends the queue through the same
 * Deliver. An entry stays in the map until ResetForTests, so Cancel and Clear leave it empty
 * rather than gone. Nothing here locks, so calls must come from one thread.
 */
#include "core/EventSystem.h"

#include <algorithm>

#include "core/Singletons.h"
#include "platform/Log.h"

namespace {
std::string Fill(const char* pattern, int32_t id) {
    std::string s(pattern);
    auto p = s.find("{0}");
    if (p != std::string::npos) s.replace(p, 3, std::to_string(id));
    return s;
}
bool Empty(const EventCallback& cb) { return !cb || !*cb; }

struct Bus {
    std::map<int32_t, EventObject> map;
    std::vector<BroadcastListener> global;
};
}  // namespace

static Bus& TheBus() { return LazyInstance<Bus>::Instance(); }

std::map<int32_t, EventObject>& EventSystem::Map() { return TheBus().map; }
std::vector<BroadcastListener>& EventSystem::Global() { return TheBus().global; }

void EventSystem::Register(int32_t id, const EventCallback& cb) {
    if (Empty(cb)) {
        pb::log::Error("{}", Fill(LOG_CALLBACK_NULL, id));
        return;
    }
    auto& m = Map();
    auto it = m.find(id);
    if (it != m.end()) {
        auto& list = it->second.callback;
        // Registering the same shared object again moves it to the end of the list, so it is
        // called once per message and after the others.
        list.erase(std::remove(list.begin(), list.end(), cb), list.end());
        list.push_back(cb);
    } else {
        m[id].callback.push_back(cb);
    }
}

void EventSystem::Cancel(int32_t id, const EventCallback& cb) {
    if (Empty(cb)) {
        pb::log::Error("{}", Fill(LOG_CALLBACK_NULL, id));
        return;
    }
    auto& m = Map();
    auto it = m.find(id);
    if (it == m.end()) return;
    auto& list = it->second.callback;
    auto pos = std::find(list.begin(), list.end(), cb);
    if (pos != list.end()) list.erase(pos);
}

void EventSystem::Clear(int32_t id) {
    auto& m = Map();
    auto it = m.find(id);
    if (it != m.end()) it->second.callback.clear();
}

// Creates the entry if the id is new, so messages can be queued before a listener exists.
// Releasing sends the queue oldest first, but drops it when nobody is registered at that moment:
// listeners must register before the release.
void EventSystem::SetCache(int32_t id, bool isCache) {
    EventObject& e = Map()[id];
    e.isCache = isCache;
    if (isCache) return;
    if (e.callback.empty()) {
        e.cacheQueue.clear();
        return;
    }
    while (!e.cacheQueue.empty()) {
        std::any msg = std::move(e.cacheQueue.front());
        // The message leaves the queue before delivery, so a listener that releases the same id
        // again does not receive it twice.
        e.cacheQueue.pop_front();
        Deliver(e, msg);
    }
}

// True for an id that was ever registered or passed to SetCache, even if its listener list is
// empty now.
bool EventSystem::HasEvent(int32_t id) { return Map().count(id) != 0; }

void EventSystem::Deliver(EventObject& entry, const std::any& msg) {
    // A listener may register or cancel others while it runs: deliver to the list as it was.
    auto listeners = entry.callback;
    // The copied list also holds a reference to each listener, so one that cancels itself is not
    // destroyed while it runs. A listener cancelled by an earlier one still gets this message.
    for (const auto& cb : listeners)
        if (cb && *cb) (*cb)(msg);
}

void EventSystem::Broadcast(int32_t id, const std::any& msg) {
    if (!Global().empty()) {
        // Copied because a global listener may add or remove listeners, which would invalidate the
        // iterators of the live vector.
        auto copy = Global();
        for (const auto& l : copy)
            if (l && *l) (*l)(id, msg);
    }
    auto& m = Map();
    auto it = m.find(id);
    // An id without an entry is only logged; an entry whose listeners have all been cancelled
    // passes silently.
    if (it == m.end()) {
        pb::log::Info("{}", Fill(LOG_GET, id));
        return;
    }
    if (it->second.isCache) {
        it->second.cacheQueue.push_back(msg);
        return;
    }
    if (!it->second.callback.empty()) Deliver(it->second, msg);
}

// Unlike Register, this does not look for duplicates: a listener added twice is called twice, and
// RemoveBroadcastListener takes out both.
void EventSystem::AddBroadcastListener(const BroadcastListener& l) {
    if (l) Global().push_back(l);
}

void EventSystem::RemoveBroadcastListener(const BroadcastListener& l) {
    auto& g = Global();
    g.erase(std::remove(g.begin(), g.end(), l), g.end());
}

void EventSystem::ResetForTests() { LazyInstance<Bus>::ResetForTests(); }
