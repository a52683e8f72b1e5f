/*
 * Keeps one shared set of clock and reporting hooks, whose default clocks read fixedTime through
 * Seams() when called, so changing that field moves all three clocks together.
 */
#include "core/GameSeams.h"

namespace {
GameSeams MakeDefaults() {
    GameSeams s;
    s.runClock = [] { return Seams().fixedTime; };
    s.serverClock = []() -> std::optional<pb::DateTime> { return Seams().fixedTime; };
    s.localClock = [] { return Seams().fixedTime; };
    s.pushCoins = [](int, const std::string&, float) {};
    s.umStatistics = [](const std::string&, const std::string&) {};
    return s;
}
}  // namespace

GameSeams& Seams() {
    static GameSeams seams = MakeDefaults();
    return seams;
}

void ResetGameSeams() { Seams() = MakeDefaults(); }
