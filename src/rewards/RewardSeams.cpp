#include "rewards/RewardSeams.h"

#include "core/Singletons.h"
#include "maze/BattelManger.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "ui/UIManager.h"

using namespace pb;

namespace {
// Stands in for a reward panel: the player takes the reward and the panel's close moves on.
// In the next frame, so the room is not rebuilt inside the win check that signalled it.
void NextLevelNextFrame(const char* what) {
    ++Rewards().defaultRewards;
    log::Info("{}: no panel in this build; next level", what);
    engine().AddFrameWait(1, [] {
        if (!BattelManger::HasInstance()) return;
        auto& bm = BattelManger::Instance();
        // Only the win that asked moves on; a skip or restart meanwhile has its own level.
        if (bm.gameState() == GameStates::GameOver) bm.NextLevel();
    });
}
}  // namespace

RewardSeams::RewardSeams() {
    showHBPanel = [](OpenHBPanelType, const std::string& kind, const std::string& source) {
        if (source == "过关") NextLevelNextFrame("HBPanel");
        else log::Info("HBPanel {} {}: no panel in this build", kind, source);
    };
    showSuperHb = [] { NextLevelNextFrame("SuperHbPanel"); };
    openQipao = [] {};
    closeQiPao = [] {};
    showLimitPanel = [] { log::Info("LimitPanel: no panel in this build"); };
    showInitBagPanel = [] { log::Info("InitBagPanel: no panel in this build"); };
    updateQuickIceBag = [] {};
    showPanel = [](const std::string& cls) {
        if (UIManager::Instance().Find(cls)) UIManager::Instance().Show(cls);
        else log::Info("{}: no panel in this build", cls);
    };
}

RewardSeams& Rewards() { return LazyInstance<RewardSeams>::Instance(); }
