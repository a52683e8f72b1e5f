/*
 * Gives the interface working defaults: flags and counters live in `local`, sounds and quitting go
 * to the engine, and ad calls do nothing. Get creates the shared set on first use and Reset drops
 * it, so a reference from an earlier Get must not be kept across a Reset, and replaced functions
 * have to be wired again.
 */
#include "ui/UiImports.h"

#include "platform/Engine.h"

// Several lambdas capture `this`, so a copied set would still read and write the first one's
// `local`.
UiImports::UiImports() {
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
    addPhonePieces = [this](int n) { local.phonePieces += n; };
    // The success callback is dropped without being called.
    getAndroidID = [](std::function<void()>) {};
    showIntAd = [](const std::string&) {};
    hideBanner = [] {};
    showBanner = [] {};
    hideMessageAd = [] {};
    showMessageAdWithDP = [](const std::string&) {};
    defaultAvatar = [] { return pb::Sprite{}; };
    defaultNickname = [] { return std::string(); };
    playSound = [](const std::string& e) { pb::engine().audio().Play(e); };
    stopSound = [](const std::string& e) { pb::engine().audio().Stop(e); };
    quit = [] { pb::engine().Quit(); };
}

namespace {
std::unique_ptr<UiImports>& Current() {
    static std::unique_ptr<UiImports> imports;
    return imports;
}
}  // namespace

UiImports& UiImports::Get() {
    auto& p = Current();
    if (!p) p = std::make_unique<UiImports>();
    return *p;
}

void UiImports::Reset() { Current().reset(); }
