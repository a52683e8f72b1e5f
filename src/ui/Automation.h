#pragma once
// What the script runner and the state dump need from the rest of the game. Commands answer an
// empty text on success or the reason they failed. The game wires these at start; the defaults
// do what can be done without the other subsystems.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

struct AutomationSeams {
    AutomationSeams();
    AutomationSeams(const AutomationSeams&) = delete;
    AutomationSeams& operator=(const AutomationSeams&) = delete;

    // "left", "right", "up" or "down". Default: a touch drag across the screen's middle.
    std::function<std::string(const std::string& dir)> swipe;
    // Delivers a host message to a named object. Default: fails (no host transport).
    std::function<std::string(const std::string& object, const std::string& method, const std::string& text)> host;
    // Plays the current level's solution. Default: fails (no level).
    std::function<std::string()> solve;
    // Writes what the screen shows now as a PNG file. Default: fails (nothing draws this run).
    std::function<std::string(const std::string& path)> screenshot;

    // Parts of the state dump; null JSON or empty text where a subsystem is missing.
    std::function<nlohmann::json()> record;     // the player record as in the save file
    std::function<std::string()> state;         // the game state's name
    std::function<std::string()> tip;           // the last tip text
    std::function<nlohmann::json()> level;      // {"file", "width", "height", "remaining"}
    std::function<nlohmann::json()> analytics;  // the local tally
    std::function<nlohmann::json()> hostCalls;  // calls made to the scripted host
};

AutomationSeams& Automation();
