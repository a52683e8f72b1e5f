#include "time/GameClockOnTimeStamp.h"

#include <cmath>

#include "platform/DeviceClock.h"
#include "time/TimeExtension.h"

// ---- pace ----

bool SleepPace::WaitTick() {
    std::unique_lock lk(mu_);
    return !cv_.wait_for(lk, period_, [this] { return stop_; });
}

void SleepPace::Stop() {
    {
        std::lock_guard lk(mu_);
        stop_ = true;
    }
    cv_.notify_all();
}

// ---- run clock ----

GameClockOnTimeStamp::GameClockOnTimeStamp(std::unique_ptr<IRunClockPace> pace)
    : epoch_(TimeExtension::LocalEpoch()), pace_(std::move(pace)) {
    Init();
}

GameClockOnTimeStamp::~GameClockOnTimeStamp() {
    startSub_.Dispose();
    if (pace_) pace_->Stop();
    if (mClockThread.joinable()) mClockThread.join();
}

void GameClockOnTimeStamp::Init() {
    startSub_ = serverDataSuccess_.Subscribe([this](const bool& ok) {
        if (ok) StartAutoReckon();
    });
    GetDataFromServer();
}

void GameClockOnTimeStamp::GetDataFromServer() {
    if (!IsUseSystemTime_) return;
    // Kept to whole milliseconds, as the stamp holds it.
    double stamp = std::round((pb::clock::Now() - epoch_).TotalMilliseconds());
    serverDateTime_.SetValue(epoch_.AddMilliseconds(stamp));
    serverDataSuccess_.SetValue(true);
    serverDataFaild_.SetValue(false);
}

void GameClockOnTimeStamp::StartAutoReckon() {
    if (mClockThread.joinable()) return;
    // The start value is there before the thread runs, so the first read already has the time.
    nowTimeStamp_.store((serverDateTime_.Value() - epoch_).TotalMilliseconds(), std::memory_order_relaxed);
    unrix_.SetValue(nowTimeStamp_.load(std::memory_order_relaxed));
    if (!pace_) return;
    mClockThread = std::thread([this] {
        while (pace_->WaitTick()) Tick();
    });
}

void GameClockOnTimeStamp::Tick() {
    // A compare-exchange loop rather than fetch_add: not every standard library has the floating one.
    double v = nowTimeStamp_.load(std::memory_order_relaxed);
    while (!nowTimeStamp_.compare_exchange_weak(v, v + 1000.0, std::memory_order_relaxed)) {}
    unrix_.SetValue(v + 1000.0);
}
