#pragma once
// The run clock: the device's time when it is made, then one second per second on a thread of
// its own (or stepped by the caller, in headless runs). Its stamp is written by that thread and
// read by the main thread, so it is one atomic 64-bit value.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/DateTime.h"
#include "platform/Reactive.h"

// Paces the run clock's thread: one WaitTick per second of the clock.
class IRunClockPace {
public:
    virtual ~IRunClockPace() = default;
    // Blocks until the next tick is due; false once Stop has been called.
    virtual bool WaitTick() = 0;
    virtual void Stop() = 0;
};

// The real pace: one second of sleep per tick, cut short by Stop.
class SleepPace : public IRunClockPace {
public:
    explicit SleepPace(std::chrono::milliseconds period = std::chrono::milliseconds(1000)) : period_(period) {}
    bool WaitTick() override;
    void Stop() override;

private:
    std::chrono::milliseconds period_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool stop_ = false;
};

// An observable value that another thread may publish: subscribing, reading and setting take one
// lock, and subscribers run on the thread that set the value.
template <typename T>
class SharedObservable {
public:
    explicit SharedObservable(T v = T{}) : s_(std::make_shared<State>(std::move(v))) {}
    T Value() const {
        std::lock_guard lk(s_->mu);
        return s_->prop.Value();
    }
    void SetValue(T v) {
        std::lock_guard lk(s_->mu);
        s_->prop.SetValue(std::move(v));
    }
    pb::Subscription Subscribe(std::function<void(const T&)> fn) {
        std::lock_guard lk(s_->mu);
        auto inner = std::make_shared<pb::Subscription>(s_->prop.Subscribe(std::move(fn)));
        std::weak_ptr<State> w = s_;
        return pb::Subscription([w, inner] {
            if (auto s = w.lock()) {
                std::lock_guard lk2(s->mu);
                inner->Dispose();
            }
        });
    }

private:
    struct State {
        explicit State(T v) : prop(std::move(v)) {}
        std::recursive_mutex mu;
        pb::ReactiveProperty<T> prop;
    };
    std::shared_ptr<State> s_;
};

class IGameClockOnTimestamp {
public:
    virtual ~IGameClockOnTimestamp() = default;
    virtual pb::DateTime NowTime() const = 0;
    virtual bool IsUseSystemTime() const = 0;
    // Whether the tick thread (mClockThread) is running.
    virtual bool HasClockThread() const = 0;
    virtual double NowTimeStamp() const = 0;
    virtual SharedObservable<double>& Unrix_NowTimeStamp() = 0;
    virtual pb::ReactiveProperty<pb::DateTime>& ServerDateTime() = 0;
    virtual pb::ReactiveProperty<bool>& ServerDataSuccess() = 0;
    virtual pb::ReactiveProperty<bool>& ServerDataFaild() = 0;
    virtual void Init() = 0;
    virtual void GetDataFromServer() = 0;
    virtual void StartAutoReckon() = 0;
};

class GameClockOnTimeStamp : public IGameClockOnTimestamp {
public:
    // With a pace the clock ticks on its own thread; without one it only moves through Tick()
    // (headless runs step it with the frames, tests step it by hand).
    explicit GameClockOnTimeStamp(std::unique_ptr<IRunClockPace> pace);
    ~GameClockOnTimeStamp() override;  // stops and joins the thread
    GameClockOnTimeStamp(const GameClockOnTimeStamp&) = delete;
    GameClockOnTimeStamp& operator=(const GameClockOnTimeStamp&) = delete;

    pb::DateTime NowTime() const override {
        return epoch_.AddMilliseconds(nowTimeStamp_.load(std::memory_order_relaxed));
    }
    bool IsUseSystemTime() const override { return IsUseSystemTime_; }
    bool HasClockThread() const override { return mClockThread.joinable(); }
    double NowTimeStamp() const override { return nowTimeStamp_.load(std::memory_order_relaxed); }
    SharedObservable<double>& Unrix_NowTimeStamp() override { return unrix_; }
    pb::ReactiveProperty<pb::DateTime>& ServerDateTime() override { return serverDateTime_; }
    pb::ReactiveProperty<bool>& ServerDataSuccess() override { return serverDataSuccess_; }
    pb::ReactiveProperty<bool>& ServerDataFaild() override { return serverDataFaild_; }

    void Init() override;
    void GetDataFromServer() override;
    void StartAutoReckon() override;

    // One second of the clock: what the thread does after each wait.
    void Tick();

private:
    bool IsUseSystemTime_ = true;
    pb::DateTime epoch_;  // the local epoch, taken once: reading the zone on every read is slow
    std::atomic<double> nowTimeStamp_{0};
    SharedObservable<double> unrix_;
    pb::ReactiveProperty<pb::DateTime> serverDateTime_;
    pb::ReactiveProperty<bool> serverDataSuccess_{false};
    pb::ReactiveProperty<bool> serverDataFaild_{false};
    std::unique_ptr<IRunClockPace> pace_;
    std::thread mClockThread;
    pb::Subscription startSub_;
};
