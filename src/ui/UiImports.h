#pragma once
// What the interface needs from the rest of the game, as replaceable functions: the panels' view
// of the record, the ad layer, the level flow and the sound, and (in `automation`) what the
// script runner and the state dump need. The defaults keep the panels usable on their own (flags
// kept here, ads and host calls do nothing); the composition root wires the rest at start.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Resources.h"

struct UiImports {
    UiImports();
    UiImports(const UiImports&) = delete;
    UiImports& operator=(const UiImports&) = delete;

    // Player record (the ledger).
    std::function<std::string()> androidID;
    std::function<bool()> isPlayYX, isPlayYY, isShock;
    std::function<void(const std::string& key, bool on)> setPanel;  // GameData.SetPanel: "YX", "YY", "Shock"
    std::function<void(int)> addSkipPaper, addPhonePieces;

    // Ad layer.
    std::function<void(std::function<void()> success)> getAndroidID;  // asks the host
    std::function<void(const std::string& position)> showIntAd;
    std::function<void()> hideBanner, showBanner, hideMessageAd;
    std::function<void(const std::string& position)> showMessageAdWithDP;

    // Level flow: the default WeChat face and nickname.
    std::function<pb::Sprite()> defaultAvatar;
    std::function<std::string()> defaultNickname;

    // Sound entries and quitting.
    std::function<void(const std::string&)> playSound, stopSound;
    std::function<void()> quit;

    // What the defaults keep.
    struct Local {
        bool yx = true, yy = true, shock = true;
        int skipPaper = 0, phonePieces = 0;
        std::string androidID;
    } local;

    // What the script runner and the state dump need. Commands answer an empty text on success
    // or the reason they failed; the defaults (ScriptRunner.cpp) do what can be done without the
    // other subsystems.
    struct Automation {
        Automation();
        Automation(const Automation&) = delete;
        Automation& operator=(const Automation&) = delete;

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
    } automation;

    // The one set of the run.
    static UiImports& Get();
    // Back to the defaults (tests, and a fresh start of the game in one process).
    static void Reset();
};
