#pragma once
// The reward panels the level flow and the game screen open. Until those panels are in the game
// each default does the least that keeps play going: a level reward (ordinary or level-up) moves
// on to the next level in the next frame, as if the player had taken it and closed the panel;
// the bubbles, the starter bags, the limited-time panel and the quick red-envelope widget only
// log. The entry panels of the game screen open through the UI manager when the scene has them.
#include <functional>
#include <string>

// How the red-envelope panel opens.
enum class OpenHBPanelType : int { OnePanel = 0, TwoPanel = 1 };

struct RewardSeams {
    RewardSeams();
    RewardSeams(const RewardSeams&) = delete;
    RewardSeams& operator=(const RewardSeams&) = delete;

    // HBPanel.ShowPanel(type, kind, source).
    std::function<void(OpenHBPanelType type, const std::string& kind, const std::string& source)> showHBPanel;
    // UIManager.Show<SuperHbPanel>(): the level-up red envelope of every fifth level.
    std::function<void()> showSuperHb;
    // QPControl.OpenQipao() / CloseQiPao(): the floating bubbles.
    std::function<void()> openQipao, closeQiPao;
    // UIManager.Show<LimitPanel>(), UIManager.Show<InitBagPanel>().
    std::function<void()> showLimitPanel, showInitBagPanel;
    // QuickHbPanel.UpdateQuickIceBag(): the game screen's quick red-envelope widget.
    std::function<void()> updateQuickIceBag;
    // An entry panel of the game screen by class name (SignPanel, LottryPanel, ...).
    std::function<void(const std::string& panelClass)> showPanel;

    // How often the defaults stood in for a reward panel (tests and the dump).
    int defaultRewards = 0;
};

RewardSeams& Rewards();
