#pragma once
// The options of a headless test run of the whole game: its data folder, the source assets and
// the tests' usual first morning (2026-03-01 09:00) unless a start moment is given.
#include <filesystem>
#include <optional>

#include "GameOptions.h"

namespace testing_support {

inline GameOptions HeadlessOptions(const std::filesystem::path& dataDir,
                                   std::optional<pb::DateTime> now = pb::DateTime::Make(2026, 3, 1, 9, 0, 0)) {
    GameOptions o;
    o.headless = true;
    o.dataDir = dataDir.string();
    o.assetsDir = PAINTBOT_TEST_ASSETS;
    o.now = now;
    return o;
}

}  // namespace testing_support
