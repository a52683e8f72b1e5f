#include "rewards/WinPanel.h"

#include "maze/MazeApi.h"

void WinPanel::Start() {
    if (!nextBtn) return;
    nextBtn->onClick.AddListener([this] {
        // Hidden first: a second tap in the same frame finds the button gone.
        Hide();
        BattelManger::Instance().NextLevel();
    });
}
