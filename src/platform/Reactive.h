#pragma once
// Observable values and the timers of the reactive style: a new subscriber is called at once with
// the current value; setting a different value notifies the subscribers in order; an equal value
// notifies nobody. A subscription ends when disposed or when the component it is added to goes.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Engine.h"

namespace pb {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> dispose)
        : dispose_(std::make_shared<std::function<void()>>(std::move(dispose))) {}
    void Dispose() {
        if (dispose_ && *dispose_) {
            auto f = std::move(*dispose_);
            *dispose_ = nullptr;
            f();
        }
    }
    bool active() const { return dispose_ && *dispose_; }
    // Ends the subscription when the component is destroyed.
    Subscription& AddTo(Component* owner) {
        if (owner) {
            auto d = dispose_;
            owner->OnRemoved([d] {
                if (d && *d) {
                    auto f = std::move(*d);
                    *d = nullptr;
                    f();
                }
            });
        }
        return *this;
    }

private:
    std::shared_ptr<std::function<void()>> dispose_;
};

template <typename T>
class ReactiveProperty {
public:
    ReactiveProperty() = default;
    explicit ReactiveProperty(T v) : state_(std::make_shared<State>()) { state_->value = std::move(v); }
    ReactiveProperty(const ReactiveProperty&) = delete;
    ReactiveProperty& operator=(const ReactiveProperty&) = delete;

    const T& Value() const { return st().value; }
    void SetValue(T v) {
        if (st().value == v) return;
        st().value = std::move(v);
        Notify();
    }
    void SetValueAndForceNotify(T v) {
        st().value = std::move(v);
        Notify();
    }
    Subscription Subscribe(std::function<void(const T&)> fn) {
        auto& s = st();
        uint64_t id = ++s.nextId;
        s.subs.push_back({id, fn});
        std::weak_ptr<State> w = state_;
        Subscription sub([w, id] {
            if (auto p = w.lock()) {
                for (auto& e : p->subs)
                    if (e.id == id) e.fn = nullptr;
            }
        });
        if (fn) fn(s.value);
        return sub;
    }
    size_t subscriberCount() const {
        size_t n = 0;
        for (auto& e : st().subs)
            if (e.fn) ++n;
        return n;
    }

private:
    struct Entry {
        uint64_t id;
        std::function<void(const T&)> fn;
    };
    struct State {
        T value{};
        std::vector<Entry> subs;
        uint64_t nextId = 0;
    };
    State& st() const {
        if (!state_) state_ = std::make_shared<State>();
        return *state_;
    }
    void Notify() {
        auto keep = state_;  // a subscriber may drop the property's owner
        auto copy = keep->subs;
        T v = keep->value;
        for (auto& e : copy)
            if (e.fn) e.fn(v);
        auto& subs = keep->subs;
        subs.erase(std::remove_if(subs.begin(), subs.end(), [](const Entry& e) { return !e.fn; }), subs.end());
    }
    mutable std::shared_ptr<State> state_;
};

namespace rx {
// One call after seconds of game time.
inline Subscription Timer(float seconds, std::function<void()> fn, Component* owner = nullptr) {
    auto& e = Engine::Get();
    uint64_t id = e.AddTimer(seconds, 0, std::move(fn), false, owner);
    Subscription s([id] {
        if (auto* cur = Engine::Current()) cur->CancelTimer(id);
    });
    if (owner) s.AddTo(owner);
    return s;
}
// A call every period seconds of game time, the n-th call (from 0) after (n + 1) periods.
inline Subscription Interval(float period, std::function<void(long)> fn, Component* owner = nullptr) {
    auto count = std::make_shared<long>(0);
    auto& e = Engine::Get();
    uint64_t id = e.AddTimer(
        period, period, [fn = std::move(fn), count] { fn((*count)++); }, false, owner);
    Subscription s([id] {
        if (auto* cur = Engine::Current()) cur->CancelTimer(id);
    });
    if (owner) s.AddTo(owner);
    return s;
}
}  // namespace rx

}  // namespace pb
