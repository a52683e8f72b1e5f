/*
 * Makes the start button hide this panel; the game state read there only chooses the log text.
 */
#include "rewards/MainPanel.h"

#include "maze/MazeApi.h"
#include "platform/Log.h"

void MainPanel::Start() {
    if (!startBtn) return;
    startBtn->onClick.AddListener([this] {
        bool paused = BattelManger::Instance().gameState() == GameStates::Paused;
        pb::log::Info("{}", paused ? "恢复游戏" : "开始游戏");
        Hide();
    });
}
