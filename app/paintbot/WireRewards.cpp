// The game screen and the red-envelope panels: what they need from the rest of the game, and the
// host's wake-up reward pointed at the red-envelope panel.
#include "GameRun.h"
#include "Wire.h"
#include "WireImports.h"
#include "host/HostApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rewards/RewardsApi.h"
#include "ui/UiApi.h"

namespace {
template <typename T>
T* FoundPanel() {
    return dynamic_cast<T*>(UIManager::Instance().Find(UIManager::KeyOf<T>()));
}
}  // namespace

void WireRewardsImports() {
    auto& r = RewardsImports::Get();
    r.showInitBagPanel = [] {
        if (FoundPanel<InitBagPanel>()) UIManager::Instance().Show<InitBagPanel>();
        else RewardsImports{}.showInitBagPanel();
    };
    r.updateQuickIceBag = [] {
        if (auto* q = pb::engine().FindObjectOfType<QuickHbPanel>(true)) q->UpdateQuickIceBag();
    };

    // The host's import: the wake-up reward opens the red-envelope panel.
    HostImports::Get().openWakeUpRedEnvelope = [] {
        if (auto* p = FoundPanel<HBPanel>()) p->Open(OpenHBPanelType::OnePanel, HBPanel::kSurprise, HBPanel::kWakeUp);
        else pb::log::Warn("wake-up red envelope: no panel to open it");
    };
}

void WireRewards(GameRun&) { WireRewardsImports(); }
