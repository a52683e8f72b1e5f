#pragma once
// The one run clock of the process, made on first use.
#include <functional>
#include <memory>

#include "time/GameClockOnTimeStamp.h"

class GameClock2 {
public:
    // The one run clock, made on first use.
    static IGameClockOnTimestamp& GameClock();
    // Called once the first scene has loaded: makes the run clock.
    static void AutoRun();
    // How the run clock made next is paced: a maker of paces (tests), or empty for a clock that
    // only moves through Tick() (headless runs). By default it sleeps on its own thread.
    static void UsePace(std::function<std::unique_ptr<IRunClockPace>()> makePace);
    static void UseThreadPace();
    // The run clock when it is stepped by hand; null when it runs on a thread or is not made.
    static GameClockOnTimeStamp* Stepped();
    // Drops the run clock (joins its thread) and restores the default pace.
    static void ResetForTests();
};
