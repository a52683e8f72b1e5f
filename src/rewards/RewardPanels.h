#pragma once
// Puts the red-envelope panels into the game: their components for the layouts, the panels
// built from assets/ui/ under the UI manager's roots, the quick red-envelope widget and the
// bubbles on the game screen, and the seams of the level flow, the game screen, the daily
// panels and the host's wake-up reward pointed at them.
#include <string>
#include <vector>

// The components the reward layouts name. Idempotent; before BuildUiScene when another layout
// names one of them.
void RegisterRewardComponents();

// After BuildUiScene (the UI manager has its roots and the game screen). Panels already
// registered are kept. Returns the layout errors, each naming its file; panels whose layout
// fails are left out and their seams keep their defaults, so play goes on. Idempotent.
std::vector<std::string> InstallRewardPanels();
