#pragma once
// What the withdrawal panels need from outside: the level flow's one-line tip, the privacy pages
// and the lottery panel. Only the composition root (app) and tests assign these; until then each
// default only logs, so the panels run on their own in tests and tools.
#include <functional>
#include <string>

struct WithdrawalImports {
    // BattelManger.ShowTip(text): the one floating tip of the game.
    std::function<void(const std::string& text)> showTip;
    // YinSiPage.ShowText(type): 0 the user agreement (YSXY), 1 the privacy policy (YSZC).
    std::function<void(int type)> showPrivacy;
    // Opens the lottery panel (LottryPanel), the go button of a wheel task.
    std::function<void()> openLottery;
    // The panels' test controls (progress with no play and no video) are shown and answer only
    // in a development run (--dev); a player's game hides them. Read when a panel is created.
    bool testControls = false;

    WithdrawalImports();
    static WithdrawalImports& Get();
    // Back to the logging defaults.
    static void Reset();
};
