/*
 * Fills every seam with a default so that panels work before the game replaces any. The flag and
 * counter defaults share the state in local, while sound and quitting go to the engine. These
 * lambdas capture this, so a copied object's functions would still act on the original.
 */
#include "ui/UiSeams.h"

#include "core/Singletons.h"
#include "platform/Engine.h"

UiSeams::UiSeams() {
    androidID = [this] { return local.androidID; };
    isPlayYX = [this] { return local.yx; };
    isPlayYY = [this] { return local.yy; };
    isShock = [this] { return local.shock; };
    setPanel = [this](const std::string& key, bool on) {
        if (key == "YX") local.yx = on;
        else if (key == "YY") local.yy = on;
        else if (key == "Shock") local.shock = on;
    };
    addSkipPaper = [this](int n) { local.skipPaper += n; };
    addPhonePieceis = [this](int n) { local.phonePieces += n; };
    // The success callback is dropped uncalled, so callers cannot count on it running.
    getAndroidID = [](std::function<void()>) {};
    showIntAd = [](const std::string&) {};
    hideBanner = [] {};
    showBanner = [] {};
    hideMessageAd = [] {};
    showMessageAdWithDP = [](const std::string&) {};
    defaultTx = [] { return pb::Sprite{}; };
    defaulNike = [] { return std::string(); };
    playSound = [](const std::string& e) { pb::engine().audio().Play(e); };
    stopSound = [](const std::string& e) { pb::engine().audio().Stop(e); };
    quit = [] { pb::engine().Quit(); };
}

UiSeams& PanelSeams() { return LazyInstance<UiSeams>::Instance(); }
