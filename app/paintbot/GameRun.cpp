#include "GameRun.h"

#include <fmt/format.h>

#include <fstream>
#include <iostream>

#include "GameWiring.h"
#include "core/Boot.h"
#include "platform/DeviceClock.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Random.h"

GameRun::GameRun(GameOptions opts) : opts_(std::move(opts)) {}

GameRun::~GameRun() {
    if (engine_) engine_->Shutdown();
    engine_.reset();
    pb::log::Shutdown();
}

bool GameRun::Start() {
    pb::paths::SetDataDir(opts_.dataDir.empty() ? pb::paths::DefaultDataDir() : std::filesystem::path(opts_.dataDir));
    if (!opts_.assetsDir.empty()) pb::paths::SetAssetsDir(opts_.assetsDir);
    if (!pb::fs::EnsureDir(pb::paths::DataDir())) {
        fmt::print(stderr, "paintbot: cannot use the data folder {}\n", pb::paths::DataDir().string());
        return false;
    }
    std::string logFile = opts_.logFile.empty() ? (pb::paths::DataDir() / "paintbot.log").string() : opts_.logFile;
    pb::log::Init(logFile, true);
    pb::log::Info("paintbot {} starting; data folder {}, assets {}", PAINTBOT_VERSION, pb::paths::DataDir().string(),
                  pb::paths::AssetsDir().string());
    pb::random::Seed(opts_.seed);
    // Headless runs keep the clock with the frames so that a run repeats exactly.
    auto pace = opts_.headless ? pb::clock::Pace::Frames : pb::clock::Pace::Wall;
    if (opts_.now) {
        pb::clock::SetStart(*opts_.now, pace);
    } else if (opts_.headless) {
        pb::clock::SetStart(pb::clock::SystemNow(), pace);
    }
    engine_ = std::make_unique<pb::Engine>();
    if (!WireGame(*this)) return false;
    Boot::BuildScene();
    started_ = true;
    return true;
}

int GameRun::RunHeadless() {
    int code = RunWiredHeadless(*this);
    if (!opts_.dumpState.empty() && !WriteDump(opts_.dumpState)) code = code ? code : 1;
    return code;
}

nlohmann::json GameRun::DumpState() const {
    nlohmann::json j = DumpWiredState(*this);
    j["frames"] = engine_ ? engine_->time().frameCount : 0;
    j["gameTime"] = engine_ ? engine_->time().time : 0.f;
    j["logErrors"] = pb::log::ErrorCount();
    return j;
}

bool GameRun::WriteDump(const std::string& target) const {
    std::string text = DumpState().dump(2);
    if (target == "-") {
        std::cout << text << std::endl;
        return true;
    }
    if (!pb::fs::WriteFileAtomic(target, text + "\n")) {
        fmt::print(stderr, "paintbot: cannot write the state dump to {}\n", target);
        return false;
    }
    return true;
}
