#pragma once
// A typed event: "it happened", told to any number of listeners in the order they subscribed.
// A listener removed while the event is being told is not called any more, even in that Emit; one
// added then is told from the next Emit. So a listener may unsubscribe itself or another, or
// subscribe a new one. A subscription ends when disposed, when the
// component it is added to goes, or when the signal itself goes.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Reactive.h"

namespace pb {

template <typename... Args>
class Signal {
public:
    using Listener = std::function<void(const Args&...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Subscription Subscribe(Listener fn) {
        auto entry = std::make_shared<Entry>(Entry{nextId_++, std::move(fn)});
        entries_->push_back(entry);
        std::weak_ptr<std::vector<std::shared_ptr<Entry>>> list = entries_;
        return Subscription([list, id = entry->id] {
            auto l = list.lock();
            if (!l) return;
            for (auto it = l->begin(); it != l->end(); ++it) {
                if ((*it)->id == id) {
                    (*it)->fn = nullptr;
                    l->erase(it);
                    return;
                }
            }
        });
    }

    void Emit(const Args&... args) const {
        auto snapshot = *entries_;  // what was subscribed when the event happened
        for (const auto& e : snapshot)
            if (e->fn) e->fn(args...);
    }

    size_t ListenerCount() const { return entries_->size(); }
    // Drops every listener (a fresh game in one process).
    void Clear() {
        for (auto& e : *entries_) e->fn = nullptr;
        entries_->clear();
    }

private:
    struct Entry {
        uint64_t id;
        Listener fn;
    };
    std::shared_ptr<std::vector<std::shared_ptr<Entry>>> entries_ =
        std::make_shared<std::vector<std::shared_ptr<Entry>>>();
    uint64_t nextId_ = 1;
};

}  // namespace pb
