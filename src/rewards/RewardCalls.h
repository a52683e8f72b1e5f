#pragma once
// Small shared pieces of the reward panels: the level flow's next level, sounds, the two-decimal
// money texts and showing a panel through the UI manager's pop-up bookkeeping.
#include <functional>
#include <string>

class UIBase;

namespace rewards {

// BattelManger.NextLevel(); counted, so a test sees each advance.
void NextLevel();
// How often the reward panels started the next level in this game world.
int NextLevelCount();

void PlaySound(const std::string& entry);

// Rounded to two decimals, as the counting animations write.
float Round2(float v);
// Two decimals ("1.50").
std::string F2(float v);

// Shows a panel through the UI manager once (a pop-up pauses the game screen); a panel already
// open is only shown again.
void ShowThroughManager(UIBase* panel);

}  // namespace rewards
