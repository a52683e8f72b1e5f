#include "maze/MazeImports.h"

#include "maze/BattelManger.h"
#include "maze/FlowGridLevel.h"
#include "maze/MazeApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "time/TimeApi.h"

using namespace pb;

namespace {
// Stands in for a reward panel: the player takes the reward and the panel's close moves on.
// In the next frame, so the room is not rebuilt inside the win check that signalled it.
void NextLevelNextFrame(const char* what) {
    ++MazeImports::Get().rewardPanels.defaultRewards;
    log::Info("{}: no panel in this build; next level", what);
    engine().AddFrameWait(1, [] {
        if (!BattelManger::HasInstance()) return;
        auto& bm = BattelManger::Instance();
        // Only the win that asked moves on; a skip or restart meanwhile has its own level.
        if (bm.gameState() == GameStates::GameOver) bm.NextLevel();
    });
}
}  // namespace

MazeRoom::MazeRoom() { flowgrid::FillRoom(*this); }

MazeRewardPanels::MazeRewardPanels() {
    showHBPanel = [](OpenHBPanelType, const std::string& kind, const std::string& source) {
        if (source == "过关") NextLevelNextFrame("HBPanel");
        else log::Info("HBPanel {} {}: no panel in this build", kind, source);
    };
    showSuperHb = [] { NextLevelNextFrame("SuperHbPanel"); };
    openQipao = [] {};
    closeQiPao = [] {};
    showLimitPanel = [] { log::Info("LimitPanel: no panel in this build"); };
}

MazeImports::MazeImports() {
    startServerClockAndRollOver = [] { StartServerClockAndDayRollOver(); };
    playSound = [](const std::string& e) { engine().audio().Play(e); };
}

MazeImports& MazeImports::Get() {
    static MazeImports imports;
    return imports;
}

void MazeImports::Reset() { Get() = MazeImports{}; }

MazeEvents& MazeEvents::Get() {
    static MazeEvents events;
    return events;
}

void MazeEvents::Reset() { Get().levelWon.Clear(); }
