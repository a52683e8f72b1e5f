#pragma once
// The command line of the game, parsed once at start.
#include <optional>
#include <string>

#include "platform/DateTime.h"

struct GameOptions {
    bool headless = false;
    std::string dataDir;
    std::string assetsDir;
    std::string tablesFile;
    int frames = -1;  // headless: stop after this many frames (-1: until quit or the script ends)
    std::string scriptFile;
    std::string host = "none";
    std::string timeServer;
    std::optional<pb::DateTime> now;
    uint64_t seed = 1;
    std::string dumpState;
    std::string screenshot;
    std::string logFile;
    bool dev = false;  // development run: the panels' test controls are shown and answer
};

// Parses argv; on --help or --version prints and returns the exit code in `exitCode`.
// Returns nothing when the program should stop (with exitCode set).
std::optional<GameOptions> ParseGameOptions(int argc, char** argv, int& exitCode);

// Exit code of a start refused for bad input (an option's value, a missing assets folder).
inline constexpr int kBadStartInput = 2;

// Empty when the assets folder the run will use (--assets, else the default) holds the game's
// assets; otherwise the one line that says why not, naming the folder and the path looked at.
std::string AssetsFolderProblem(const GameOptions& o);
