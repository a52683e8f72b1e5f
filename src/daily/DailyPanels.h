#pragma once
// Puts the daily panels into the game's interface: registers their components and item
// templates, builds the sign-in, daily-task and lottery panels from their layouts under the UI
// manager's roots and registers them by class, places the withdrawal notices on the withdrawal
// panel and the marquee on the game screen when those panels are registered. What the daily
// panels ask of the rest of the game (the award pop-up, the tip) is pointed by the composition
// root (app). Run it once the UI root has registered the scene's panels; running it again
// changes nothing.
#include <string>
#include <vector>

// Components and templates only (layout tests need no roots). Idempotent.
void RegisterDailyUi();

struct DailyPanelsResult {
    std::vector<std::string> errors;  // each names its file (and node or field)
    bool ok() const { return errors.empty(); }
};

DailyPanelsResult InstallDailyPanels();
