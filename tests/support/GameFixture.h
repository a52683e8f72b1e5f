#pragma once
// A fresh game world per test: a temporary data folder, a fixed device clock that runs with the
// frames, a new engine, empty singletons and a cleared log capture.
#include <memory>

#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "platform/Engine.h"
#include "support/TempDir.h"

namespace testing_support {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The device clock's start for every test: a Monday morning.
    static pb::DateTime StartTime() { return pb::DateTime::Make(2026, 1, 5, 10, 0, 0); }

    pb::Engine& engine() { return *engine_; }
    const std::filesystem::path& dataDir() const { return dir_->path(); }
    void Frames(int n) { engine_->RunFrames(n); }
    void Seconds(float s) { engine_->RunFrames(static_cast<int>(s * 60.f + 0.5f)); }

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<pb::Engine> engine_;
};

// Resets every process-wide thing a game keeps (used by the fixture; public for other fixtures).
void ResetGameWorld();

}  // namespace testing_support
