#pragma once
// What the game screen and the reward panels need from outside. Only the composition root (app)
// and tests assign these. Until the panels are in the game the starter bags only log and the quick
// red-envelope widget does nothing; the entry panels of the game screen open through the UI
// manager when the scene has them.
#include <functional>
#include <string>

struct RewardsImports {
    // An entry panel of the game screen by class name (SignPanel, LottryPanel, ...).
    std::function<void(const std::string& panelClass)> showPanel;
    // UIManager.Show<InitBagPanel>(): the starter bags.
    std::function<void()> showInitBagPanel;
    // QuickHbPanel.UpdateQuickIceBag(): the game screen's quick red-envelope widget.
    std::function<void()> updateQuickIceBag;

    RewardsImports();
    static RewardsImports& Get();
    // Back to the defaults.
    static void Reset();
};
