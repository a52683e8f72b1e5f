#pragma once
// Small shared pieces of the reward panels: the level flow's next level, sounds, the two-decimal
// money texts and showing a panel through the UI manager's pop-up bookkeeping.
#include <functional>
#include <optional>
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

// A label that shows a rise of its amount by counting up to it, over `kSeconds`. The text
// itself always holds the true amount (what the state dump, the tests and every reader see);
// while a count runs that text is drawn fully transparent and a child label in the same place,
// which nothing reads, shows the running amount. A fall, or the first amount, shows at once.
class CountingLabel {
public:
    static constexpr float kSeconds = 0.5f;
    CountingLabel() = default;
    CountingLabel(const CountingLabel&) = delete;
    CountingLabel& operator=(const CountingLabel&) = delete;
    ~CountingLabel();
    // `format` writes an amount as the label shows it.
    void Attach(pb::Text* text, std::function<std::string(float)> format);
    void Set(float value);
    bool counting() const { return tween_.IsPlaying(); }
    // Stops a count: the true text is drawn again.
    void Finish();
    pb::Text* text() const { return text_; }
    // The child label drawn while a count runs (empty text otherwise).
    pb::Text* shown() const { return shown_; }

private:
    void Show();

    pb::Text* text_ = nullptr;
    pb::Text* shown_ = nullptr;
    std::function<std::string(float)> format_;
    std::optional<float> value_;
    float drawn_ = 0;
    float alpha_ = 1;
    pb::Tween tween_;
};

// Shows a panel through the UI manager once (a pop-up pauses the game screen); a panel already
// open is only shown again.
void ShowThroughManager(UIBase* panel);

}  // namespace rewards
