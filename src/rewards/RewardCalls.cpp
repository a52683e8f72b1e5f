/*
 * Gives the reward panels their shared texts, tweens and panel opening. The tweens started here
 * write into text and image pointers passed in by the caller, so KeptSequence and ShowFillProgress
 * tie theirs to a game object. CountingLabel pairs the real text with an overlay child: Attach has
 * to come before Set, which does nothing without a text, and Set and Show move the alpha between 0
 * and its stored value so that only one of the two is seen.
 */
#include "rewards/RewardCalls.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/CoreApi.h"
#include "maze/MazeApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "ui/UiApi.h"
#include "util/UtilApi.h"

namespace rewards {
namespace {
struct State {
    int nextLevels = 0;
};
State& S() { return LazyInstance<State>::Instance(); }
}  // namespace

void NextLevel() {
    ++S().nextLevels;
    BattelManger::Instance().NextLevel();
}

// Looks for the instance first, so asking before any advance answers 0 without creating the state.
int NextLevelCount() { return LazyInstance<State>::HasInstance() ? S().nextLevels : 0; }

void PlaySound(const std::string& entry) {
    if (UiImports::Get().playSound) UiImports::Get().playSound(entry);
}

float Round2(float v) { return static_cast<float>(std::round(static_cast<double>(v) * 100.0) / 100.0); }

// Non-finite input becomes "0.00", and a tiny negative such as -0.004, which formats as "-0.00",
// loses its sign.
std::string F2(float v) {
    if (!std::isfinite(v)) return "0.00";
    std::string s = fmt::format("{:.2f}", v);
    return s == "-0.00" ? "0.00" : s;
}

pb::Sequence KeptSequence(pb::GameObject* owner) {
    pb::Sequence seq = pb::engine().tweens().CreateSequence();
    seq.SetAutoKill(false).SetTarget(owner);
    return seq;
}

void AppendCount(pb::Sequence& seq, float to, pb::Text* out, float factor) {
    // Getter and setter share this value, which has to outlive the call because the tween runs
    // later. Rounding comes before the factor: 1.237 with factor 2 ends as 1.24 * 2 = "2.48", not
    // "2.47".
    auto v = std::make_shared<float>(0.f);
    seq.Append(pb::engine().tweens().To([v] { return *v; },
                                        [v, out, factor](float x) {
                                            *v = x;
                                            if (out) out->text = F2(factor * Round2(x));
                                        },
                                        to, 0.8f));
}

void ShowFillProgress(pb::Image* fill, pb::Text* label, pb::Text* goal) {
    const auto& p = GameData::Instance().PlayerInfo();
    const auto& unlock = StaticData::Instance().unlockDic;
    if (auto it = unlock.find(p.cashFillIndex); it != unlock.end()) {
        if (goal) goal->text = numtext::Shortest(it->second.fillNum);
    } else {
        pb::log::Error("table error: UnlockLevelConfig has no line {}", p.cashFillIndex);
    }
    if (!fill) return;
    // The record holds a percentage and the image a fraction, so 45 gives a target of 0.45. The
    // label reads the record on each update, so it shows the final percentage while the bar is
    // still moving.
    pb::engine()
        .tweens()
        .ToFill([fill] { return fill->fillAmount(); }, [fill](float v) { fill->SetFillAmount(v); }, p.hBFill * 0.01f,
                0.5f)
        .SetDelay(0.5f)
        .SetTarget(fill->gameObject())
        .OnUpdate([label] {
            if (label) label->text = F2(GameData::Instance().PlayerInfo().hBFill) + "%";
        });
}

// The tween's callbacks capture this, so it has to stop before the members go.
CountingLabel::~CountingLabel() { tween_.Kill(); }

void CountingLabel::Attach(pb::Text* text, std::function<std::string(float)> format) {
    text_ = text;
    format_ = std::move(format);
    if (!text_) return;
    // Taken before a count can set the alpha to 0; Show puts this value back.
    alpha_ = text_->color.a;
    pb::GameObject* go = pb::engine().CreateObject("counting", &text_->transform());
    auto* rt = go->AddComponent<pb::RectTransform>();
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    shown_ = go->AddComponent<pb::Text>();
    shown_->fontSize = text_->fontSize;
    shown_->alignment = text_->alignment;
    shown_->color = text_->color;
}

void CountingLabel::Set(float value) {
    if (!text_) return;
    text_->text = format_(value);
    // Must be read before value_ changes. With a count from 10 to 20 standing at 14, Set(30) goes
    // on from 14, while Set(12) is a fall and ends the count.
    const std::optional<float> from = counting() ? std::optional<float>(drawn_) : value_;
    value_ = value;
    if (!from || !(value > *from) || !shown_) {
        Finish();
        return;
    }
    // A rise: count from what is on the screen now to the new amount.
    tween_.Kill();
    drawn_ = *from;
    text_->color.a = 0;
    shown_->text = format_(drawn_);
    tween_ = pb::engine()
                 .tweens()
                 .To([this] { return drawn_; },
                     [this](float x) {
                         drawn_ = x;
                         shown_->text = format_(x);
                     },
                     value, kSeconds)
                 .SetEase(pb::Ease::OutQuad)
                 .SetTarget(shown_->gameObject())
                 .OnComplete([this] { Show(); });
}

void CountingLabel::Finish() {
    tween_.Kill();
    Show();
}

void CountingLabel::Show() {
    if (text_) text_->color.a = alpha_;
    if (shown_) shown_->text.clear();
}

void ShowThroughManager(UIBase* panel) {
    if (!panel) return;
    auto& m = UIManager::Instance();
    std::string key = m.KeyOfPanel(panel);
    bool open = std::find(m.popUpList.begin(), m.popUpList.end(), panel) != m.popUpList.end();
    // The manager is bypassed when it has no key for the panel, when its pop-up list already holds
    // it, or when a panel of another type is active. An active pop-up missing from the list still
    // goes through the manager.
    if (key.empty() || open || (panel->type != UIType::PopUp && panel->gameObject()->activeSelf())) {
        panel->Show();
        return;
    }
    m.Show(key);
}

}  // namespace rewards
