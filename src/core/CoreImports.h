#pragma once
// What the ledger needs from outside core: the game's two clocks, the device's clock, the
// progress report to the WeChat layer and the analytics send. The composition root fills these
// in; until then each answers with a safe default (every clock reads `fixedTime`, the reports are
// dropped), so the ledger can run on its own in tests and tools.
#include <functional>
#include <optional>
#include <string>

#include "platform/DateTime.h"

struct CoreImports {
    // What the default clocks answer; settable so a run without the real clocks stays repeatable.
    pb::DateTime fixedTime = pb::DateTime::Make(2021, 3, 7, 12, 0, 0);

    // GameClock.GetGameTime: the run clock.
    std::function<pb::DateTime()> runClock;
    // GameClock.GetGameTime1: the server clock; nothing until the server time has arrived.
    std::function<std::optional<pb::DateTime>()> serverClock;
    // The device's local date and time.
    std::function<pb::DateTime()> localClock;
    // WeChatContral.PushCoins(gateLevel, hongbaoKey, progress): the withdrawal progress report.
    std::function<void(int gateLevel, const std::string& hongbaoKey, float progress)> pushCoins;
    // AdControl.UMStatistics(name, parameter): tally and send one analytics event.
    std::function<void(const std::string& name, const std::string& parameter)> umStatistics;

    // The one set of the run.
    static CoreImports& Get();
    // Back to the defaults (tests, and a fresh start of the game in one process).
    static void Reset();
};
