/*
 * Gives each test a clean world and clears it away afterwards. SetUp resets process state, sets
 * the folders, clock and random seed, and only then builds the engine. TearDown works backwards,
 * with the temporary folder removed last.
 */
#include "support/GameFixture.h"

#include "GameWiring.h"
#include "core/CoreImports.h"
#include "core/EventSystem.h"
#include "core/Singletons.h"
#include "daily/DailyApi.h"
#include "host/HostImports.h"
#include "maze/MazeApi.h"
#include "platform/DeviceClock.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "time/GameClock.h"

namespace testing_support {

void ResetGameWorld() { ResetProcessWorld(); }

void GameFixture::SetUp() {
    ResetGameWorld();
    pb::log::ClearCaptured();
    dir_ = std::make_unique<TempDir>();
    pb::paths::SetDataDir(dir_->path());
    pb::paths::SetAssetsDir(PAINTBOT_TEST_ASSETS);
    pb::clock::SetStart(StartTime(), pb::clock::Pace::Frames);
    pb::random::Seed(1234);
    engine_ = std::make_unique<pb::Engine>();
    // Set again so that a test's first frame starts from StartTime() even if building the engine
    // moved the clock.
    pb::clock::SetStart(StartTime(), pb::clock::Pace::Frames);
}

void GameFixture::TearDown() {
    engine_.reset();
    ResetGameWorld();
    pb::clock::UseSystem();
    dir_.reset();
}

}  // namespace testing_support
