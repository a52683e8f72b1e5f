#pragma once
// Small shared pieces of the reward panels: the level flow's next level, sounds, the two-decimal
// money texts and showing a panel through the UI manager's pop-up bookkeeping.
#include <functional>
#include <string>

#include "platform/Tween.h"
#include "platform/UiWidgets.h"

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

// The counting animations of a red envelope's second page.
// A sequence that stays when it finishes, killed with `owner`.
pb::Sequence KeptSequence(pb::GameObject* owner);
// Appends to `seq` a count from 0 to `to` over 0.8 s; each step writes `factor` times the value
// rounded to two decimals into `out`, with two decimals.
void AppendCount(pb::Sequence& seq, float to, pb::Text* out, float factor = 1.f);
// The withdrawal bar: `goal` shows the target of the record's unlock line; after 0.5 s `fill`
// fills towards the record's progress in 0.5 s, `label` following with the percentage.
void ShowFillProgress(pb::Image* fill, pb::Text* label, pb::Text* goal);

// Shows a panel through the UI manager once (a pop-up pauses the game screen); a panel already
// open is only shown again.
void ShowThroughManager(UIBase* panel);

}  // namespace rewards
