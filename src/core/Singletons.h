#pragma once
// The singleton shapes the game's services are built on. Every shape can be emptied by
// ResetSingletons(), which the test fixture calls so that each test boots a fresh game.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace singletons {
// Called by each shape the first time it creates its instance.
void RegisterReset(void (*reset)());
// Empties every shape's instance, newest first.
void ResetAll();
}  // namespace singletons

// Created on first read of Instance() under a lock, then Init() is called. Depose() empties it.
template <typename T>
class Singleton {
public:
    static T& Instance() {
        T* p = instance_.load(std::memory_order_acquire);
        if (!p) {
            std::lock_guard lk(objLock_);
            p = instance_.load(std::memory_order_relaxed);
            if (!p) {
                p = new T();
                instance_.store(p, std::memory_order_release);
                registerOnce();
                static_cast<Singleton<T>*>(p)->Init();
            }
        }
        return *p;
    }
    static bool HasInstance() { return instance_.load() != nullptr; }
    static void Depose() {
        std::lock_guard lk(objLock_);
        delete instance_.exchange(nullptr);
    }
    virtual ~Singleton() = default;

protected:
    Singleton() = default;
    virtual void Init() {}

private:
    static void registerOnce() {
        static bool done = (singletons::RegisterReset(&Depose), true);
        (void)done;
    }
    static inline std::atomic<T*> instance_{nullptr};
    static inline std::mutex objLock_;
};

// Created once, on first touch, never replaced during a run (tests reset it between games).
template <typename T>
class Singleton2 {
public:
    static T& Instance() {
        static std::once_flag reg;
        if (!instance_) {
            instance_ = std::make_unique<T>();
            std::call_once(reg, [] { singletons::RegisterReset(&ResetForTests); });
        }
        return *instance_;
    }
    static void ResetForTests() { instance_.reset(); }

protected:
    Singleton2() = default;

private:
    static inline std::unique_ptr<T> instance_;
};

// As Singleton<T>, tested again under the lock, without Init().
template <typename T>
class ControlsBase {
public:
    static T& Instance() {
        T* p = instance_.load(std::memory_order_acquire);
        if (!p) {
            std::lock_guard lk(objLock_);
            p = instance_.load(std::memory_order_relaxed);
            if (!p) {
                p = new T();
                instance_.store(p, std::memory_order_release);
                static bool done = (singletons::RegisterReset(&Depose), true);
                (void)done;
            }
        }
        return *p;
    }
    static bool HasInstance() { return instance_.load() != nullptr; }
    static void Depose() {
        std::lock_guard lk(objLock_);
        delete instance_.exchange(nullptr);
    }
    virtual ~ControlsBase() = default;

protected:
    ControlsBase() = default;

private:
    static inline std::atomic<T*> instance_{nullptr};
    static inline std::mutex objLock_;
};

// A plain object made on first use, main thread only (UIManager, WeChatContral, ...).
template <typename T>
class LazyInstance {
public:
    static T& Instance() {
        if (!instance_) {
            instance_ = std::make_unique<T>();
            static bool done = (singletons::RegisterReset(&ResetForTests), true);
            (void)done;
        }
        return *instance_;
    }
    static bool HasInstance() { return instance_ != nullptr; }
    static void ResetForTests() { instance_.reset(); }

private:
    static inline std::unique_ptr<T> instance_;
};
