#pragma once
// What the interface panels need from the rest of the game, as replaceable functions. The
// defaults keep the panels usable on their own (flags kept here, ads and host calls do nothing);
// the game wires the ledger, the ad layer, the level flow and the sound settings at start.
#include <functional>
#include <string>

#include "platform/Resources.h"

struct UiSeams {
    UiSeams();
    UiSeams(const UiSeams&) = delete;
    UiSeams& operator=(const UiSeams&) = delete;

    // Player record (the ledger).
    std::function<std::string()> androidID;
    std::function<bool()> isPlayYX, isPlayYY, isShock;
    std::function<void(const std::string& key, bool on)> setPanel;  // GameData.SetPanel: "YX", "YY", "Shock"
    std::function<void(int)> addSkipPaper, addPhonePieceis;

    // Ad layer.
    std::function<void(std::function<void()> success)> getAndroidID;  // asks the host
    std::function<void(const std::string& position)> showIntAd;
    std::function<void()> hideBanner, showBanner, hideMessageAd;
    std::function<void(const std::string& position)> showMessageAdWithDP;

    // Level flow: the default WeChat face and nickname.
    std::function<pb::Sprite()> defaultTx;
    std::function<std::string()> defaulNike;

    // Sound entries and quitting.
    std::function<void(const std::string&)> playSound, stopSound;
    std::function<void()> quit;

    // What the defaults keep.
    struct Local {
        bool yx = true, yy = true, shock = true;
        int skipPaper = 0, phonePieces = 0;
        std::string androidID;
    } local;
};

// The seams of this game world (fresh with each test's world); named apart from the core
// ledger's Seams() so both can live in one program.
UiSeams& PanelSeams();
