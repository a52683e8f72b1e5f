/*
 * Turns the command line into a GameOptions and refuses a start that could not work. CLI11 writes
 * the parsed values straight into the struct's fields, so the defaults declared there survive for
 * options not given. What the parser cannot judge is checked afterwards in order: the clock text,
 * the time server URL, then the assets folder on disk. The first failure prints one line to
 * stderr, sets exitCode and returns nothing, so exitCode is meaningful only when no options come
 * back.
 */
#include "GameOptions.h"

#include <filesystem>
#include <system_error>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "platform/Http.h"
#include "platform/Paths.h"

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
    app.add_option("--host", o.host, "Host transport: none, sim or script")
        ->check(CLI::IsMember({"none", "sim", "script"}));
    // The option's handle is kept because the string alone cannot tell an absent option from one
    // given an empty value.
    auto* timeServer = app.add_option("--time-server", o.timeServer,
                                      "Time server, an http:// URL (default: an embedded loopback server)");
    // Bound by reference like the fields, so it has to outlive app.parse; it becomes a DateTime
    // only after parsing.
    std::string now;
    app.add_option("--now", now, "Device clock at start, \"YYYY-MM-DD HH:MM:SS\" (local time)");
    app.add_option("--seed", o.seed, "Random seed");
    app.add_option("--dump-state", o.dumpState, "Write a JSON snapshot at the end (a file, or - for standard output)");
    app.add_option("--screenshot", o.screenshot, "Render the last frame to this PNG file");
    app.add_option("--log", o.logFile, "Log file (default: paintbot.log in the data folder)");
    app.add_flag("--dev", o.dev,
                 "Development run: show the test buttons (测试) of the withdrawal, new-player and pocket-money "
                 "panels, which fill progress without play or video; never in a player's game");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help and --version as exceptions too; exit() prints the fitting text and
        // gives 0 for those, nonzero for real errors.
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
    // A time server given by hand must be one the game can ask; an empty value is no default.
    if (timeServer->count() > 0) {
        std::string why;
        if (!pb::http::ParseUrl(o.timeServer, &why)) {
            fmt::print(stderr, "paintbot: --time-server wants an http://host[:port][/path] URL, got \"{}\" ({})\n",
                       o.timeServer.substr(0, 200), why);
            exitCode = kBadStartInput;
            return std::nullopt;
        }
    }
    // Last, since it reads the disk: --help and --version have already returned and work without
    // any assets.
    if (std::string problem = AssetsFolderProblem(o); !problem.empty()) {
        fmt::print(stderr, "{}\n", problem);
        exitCode = kBadStartInput;
        return std::nullopt;
    }
    return o;
}

std::string AssetsFolderProblem(const GameOptions& o) {
    namespace fs = std::filesystem;
    // An empty assetsDir counts as not given and selects the default folder.
    const bool given = !o.assetsDir.empty();
    const fs::path dir = given ? fs::path(o.assetsDir) : pb::paths::DefaultAssetsDir();
    std::error_code ec;
    // Makes a relative path absolute against the working directory, so the message shows where the
    // search really went. The error_code overloads here report failure through ec instead of
    // throwing.
    fs::path looked = fs::absolute(dir, ec);
    if (ec) looked = dir;
    const std::string which =
        given ? fmt::format("--assets \"{}\"", o.assetsDir.substr(0, 200)) : std::string("the default assets folder");
    auto problem = [&](const char* why) {
        return fmt::format("paintbot: {}: {} (looked at {})", which, why, looked.string());
    };
    if (!fs::exists(looked, ec)) return problem("no such folder");
    if (!fs::is_directory(looked, ec)) return problem("not a folder");
    // An iterator that fails to open also equals the end iterator, so ec tells an unreadable
    // folder from an empty one.
    if (fs::directory_iterator(looked, ec) == fs::directory_iterator())
        return problem(ec ? "cannot be read" : "the folder is empty");
    // The scene's layout is the one file without which the game shows nothing at all.
    if (!fs::is_regular_file(looked / "ui" / "game_scene.json", ec))
        return problem("no ui/game_scene.json in it, not the game's assets");
    return {};
}
