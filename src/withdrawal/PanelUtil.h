#pragma once
// Small helpers the withdrawal panels share: showing and hiding widgets that may be missing,
// children by index, the tip and the amount texts.
#include <functional>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "core/CoreApi.h"
#include "platform/Object.h"

namespace pb {
class Button;
}

namespace wd {

// The shared player record.
PlayerInfo& Record();

template <typename T>
void SetShown(T* w, bool on) {
    if (w) w->gameObject()->SetActive(on);
}
inline void SetShown(pb::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
inline void SetShown(pb::Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}
template <typename T>
bool IsShown(T* w) {
    return w && w->gameObject()->activeSelf();
}

// Child i of t, or null (logged) when the layout has no such child.
pb::GameObject* ChildAt(pb::Transform* t, int i);

// A panel's test control: bound to action in a development run, otherwise hidden and bound to
// nothing, so a tap on its place reaches whatever lies below.
void BindTestControl(pb::Button* button, std::function<void()> action);

// BattelManger.ShowTip.
void Tip(const std::string& text);
// CashRecordPanel.ShowPanel(amount), when the panel is registered.
void ShowRecord(float amount);

// Fixed-point with two places ("F2").
inline std::string F2(float v) { return fmt::format("{:.2f}", v); }

}  // namespace wd

namespace wd {
// A host answer may come after its panel is gone: the action runs only while the owner lives.
class AliveToken {
public:
    template <typename F>
    auto Guard(F fn) const {
        return [w = std::weak_ptr<int>(token_), fn = std::move(fn)](auto&&... args) {
            if (w.lock()) fn(std::forward<decltype(args)>(args)...);
        };
    }

    std::weak_ptr<int> Weak() const { return token_; }

private:
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};
}  // namespace wd
