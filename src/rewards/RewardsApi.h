#pragma once
// What other folders may use of the reward panels.

// The game screen.
#include "rewards/GamePanel.h"
// The red-envelope panels and widgets the rest of the game opens.
#include "rewards/HBPanel.h"
#include "rewards/InitBagPanel.h"
#include "rewards/LimitPanel.h"
#include "rewards/QPControl.h"
#include "rewards/QuickHbPanel.h"
#include "rewards/SuperHbPanel.h"
// Building the reward panels into the interface.
#include "rewards/RewardPanels.h"
// What the game screen and the reward panels need from outside (filled by app).
#include "rewards/RewardsImports.h"
