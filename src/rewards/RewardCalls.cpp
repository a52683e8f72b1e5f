#include "rewards/RewardCalls.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/Singletons.h"
#include "maze/BattelManger.h"
#include "platform/Log.h"
#include "ui/UIManager.h"
#include "ui/UiSeams.h"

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

int NextLevelCount() { return LazyInstance<State>::HasInstance() ? S().nextLevels : 0; }

void PlaySound(const std::string& entry) {
    if (PanelSeams().playSound) PanelSeams().playSound(entry);
}

float Round2(float v) { return static_cast<float>(std::round(static_cast<double>(v) * 100.0) / 100.0); }

std::string F2(float v) {
    if (!std::isfinite(v)) return "0.00";
    std::string s = fmt::format("{:.2f}", v);
    return s == "-0.00" ? "0.00" : s;
}

void ShowThroughManager(UIBase* panel) {
    if (!panel) return;
    auto& m = UIManager::Instance();
    std::string key = m.KeyOfPanel(panel);
    bool open = std::find(m.popUpList.begin(), m.popUpList.end(), panel) != m.popUpList.end();
    if (key.empty() || open || (panel->type != UIType::PopUp && panel->gameObject()->activeSelf())) {
        panel->Show();
        return;
    }
    m.Show(key);
}

}  // namespace rewards
