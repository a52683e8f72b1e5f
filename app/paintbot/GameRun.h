#pragma once
// One run of the game: sets up the data folder, log, clock and seed, makes the engine and the
// scene, drives the frames (headless or in a window) and tears everything down.
#include <memory>

#include <nlohmann/json.hpp>

#include "GameOptions.h"
#include "platform/Engine.h"

class GameRun {
public:
    explicit GameRun(GameOptions opts);
    ~GameRun();

    // Prepares everything up to the first frame; false (with a message) when the game cannot start.
    bool Start();
    // Headless: runs frames as the options say; returns the exit code.
    int RunHeadless();
    // In a window until it is closed or the game quits; returns the exit code.
    int RunWindowed();
    // Renders one frame offscreen and writes it as PNG; false with the reason on stderr.
    bool WriteScreenshot(const std::string& path);
    // The same, answering the reason (empty when written).
    std::string RenderScreenshot(const std::string& path);
    // The snapshot of --dump-state.
    nlohmann::json DumpState() const;
    bool WriteDump(const std::string& target) const;

    pb::Engine& engine() { return *engine_; }
    const GameOptions& options() const { return opts_; }

private:
    GameOptions opts_;
    std::unique_ptr<pb::Engine> engine_;
    bool started_ = false;
};
