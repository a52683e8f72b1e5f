#include "GameOptions.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

std::optional<GameOptions> ParseGameOptions(int argc, char** argv, int& exitCode) {
    GameOptions o;
    CLI::App app{"paintbot: slide the robot, paint every tile of the room."};
    app.set_version_flag("--version", std::string("paintbot ") + PAINTBOT_VERSION);
    app.add_flag("--headless", o.headless, "Run without a window (automation, tests, benchmarks)");
    app.add_option("--data-dir", o.dataDir, "Player data folder (default $XDG_DATA_HOME/paintbot)");
    app.add_option("--assets", o.assetsDir, "Assets folder (levels, tables, layouts, texts)");
    app.add_option("--tables", o.tablesFile, "Configuration workbook to load instead of the shipped one");
    app.add_option("--frames", o.frames, "Headless: stop after N frames");
    app.add_option("--script", o.scriptFile, "Automation script to run (a file, or - for standard input)");
    app.add_option("--host", o.host, "Host transport: none, sim or script")->check(CLI::IsMember({"none", "sim", "script"}));
    app.add_option("--time-server", o.timeServer, "Time server URL (default: an embedded loopback server)");
    std::string now;
    app.add_option("--now", now, "Device clock at start, \"YYYY-MM-DD HH:MM:SS\" (local time)");
    app.add_option("--seed", o.seed, "Random seed");
    app.add_option("--dump-state", o.dumpState, "Write a JSON snapshot at the end (a file, or - for standard output)");
    app.add_option("--screenshot", o.screenshot, "Render the last frame to this PNG file");
    app.add_option("--log", o.logFile, "Log file (default: paintbot.log in the data folder)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        exitCode = app.exit(e);
        return std::nullopt;
    }
    if (!now.empty()) {
        o.now = pb::DateTime::Parse(now);
        if (!o.now) {
            fmt::print(stderr, "paintbot: --now wants \"YYYY-MM-DD HH:MM:SS\", got \"{}\"\n", now);
            exitCode = 2;
            return std::nullopt;
        }
    }
    return o;
}
