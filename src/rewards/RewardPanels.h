#pragma once
// Puts the red-envelope panels into the game: their components for the layouts, the panels
// built from assets/ui/ under the UI manager's roots, the quick red-envelope widget and the
// bubbles on the game screen. What the rest of the game asks of these panels is pointed at them by
// the composition root (app).
#include <string>
#include <vector>

// The components the reward layouts name. Idempotent; before BuildUiScene when another layout
// names one of them.
void RegisterRewardComponents();

// After BuildUiScene (the UI manager has its roots and the game screen). Panels already
// registered are kept. Returns the layout errors, each naming its file; panels whose layout
// fails are left out and what asks for them gets the stand-ins, so play goes on. Idempotent.
std::vector<std::string> InstallRewardPanels();
