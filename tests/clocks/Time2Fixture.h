#pragma once
// The game world of the time tests: the run clock stepped by hand (unless a test asks for its
// thread), the clock seams installed, quick saves, and every HTTP request ended at teardown.
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "Wire.h"
#include "core/Singletons.h"
#include "platform/DeviceClock.h"
#include "platform/FileIO.h"
#include "platform/Http.h"
#include "support/GameFixture.h"
#include "time/GameClock.h"
#include "time/TimeServices.h"

class Time2Test : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        RestartDeviceClock(StartTime());
        pb::fs::SetDurable(false);
        GameClock2::UsePace({});
        InstallLocalClock();
        WireCoreClocks();
    }
    void TearDown() override {
        pb::http::Shutdown();
        StopTimeServices();
        GameFixture::TearDown();
        pb::fs::SetDurable(true);
    }

    // The device clock's frame pace counts from the frame time last reported, which is the
    // previous engine's; a new engine starts its frames at 0, so count from 0.
    static void RestartDeviceClock(const pb::DateTime& start) {
        pb::clock::OnFrame(0);
        pb::clock::SetStart(start, pb::clock::Pace::Frames);
    }
    static GameClockOnTimeStamp& RunClock() {
        (void)GameClock2::GameClock();
        return *GameClock2::Stepped();
    }
    static void TickSeconds(int n) {
        for (int i = 0; i < n; ++i) RunClock().Tick();
    }
    // A new start of the game after `seconds` on the device clock: every singleton, the run
    // clock and the shared records are dropped and read again from the stores.
    static void Restart(double seconds) {
        pb::clock::Advance(seconds);
        singletons::ResetAll();
        GameClock2::UsePace({});
        InstallLocalClock();
        WireCoreClocks();
    }
    // Frames paced by the wall clock (5 ms each), so that real-time waits and network answers
    // keep step; until pred holds or maxSeconds pass. True when pred held.
    bool RunRealtimeUntil(const std::function<bool()>& pred, double maxSeconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
        while (std::chrono::steady_clock::now() < until) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            engine().Frame(0.005f);
        }
        return pred();
    }
};
