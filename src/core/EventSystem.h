#pragma once
// The game's message bus: panels and ledger operations tell each other to refresh by id.
// Delivery is synchronous; an id can be switched to queue its messages until released.
#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// A listener. Identity is the shared object, so the same listener can be found and removed again.
using EventCallback = std::shared_ptr<std::function<void(const std::any&)>>;
inline EventCallback MakeEventCallback(std::function<void(const std::any&)> fn) {
    return std::make_shared<std::function<void(const std::any&)>>(std::move(fn));
}
using BroadcastListener = std::shared_ptr<std::function<void(int32_t, const std::any&)>>;

struct EventObject {
    std::vector<EventCallback> callback;
    bool isCache = false;
    std::deque<std::any> cacheQueue;
};

class EventSystem {
public:
    static constexpr const char* LOG_CALLBACK_NULL = "Event callback {0} is null.";
    static constexpr const char* LOG_GET = "Can't find out event callback:{0}.";

    static void Register(int32_t id, const EventCallback& cb);
    static void Cancel(int32_t id, const EventCallback& cb);
    static void Clear(int32_t id);
    static void SetCache(int32_t id, bool isCache);
    static bool HasEvent(int32_t id);
    static void Broadcast(int32_t id, const std::any& msg = {});

    // Listeners told of every broadcast before delivery.
    static void AddBroadcastListener(const BroadcastListener& l);
    static void RemoveBroadcastListener(const BroadcastListener& l);

    // Drops every entry and listener (a fresh game in tests).
    static void ResetForTests();

private:
    static void Deliver(EventObject& entry, const std::any& msg);
    static std::map<int32_t, EventObject>& Map();
    static std::vector<BroadcastListener>& Global();
};
