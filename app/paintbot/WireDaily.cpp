// Sign-in, daily tasks, the lottery wheel and the broadcasts: what they need from the rest of the game.
#include "GameRun.h"
#include "Wire.h"
#include "WireImports.h"
#include "core/CoreApi.h"
#include "daily/DailyApi.h"
#include "maze/MazeApi.h"
#include "platform/Log.h"
#include "rewards/RewardsApi.h"
#include "ui/UiApi.h"

namespace {
HBPanel* Envelope() { return dynamic_cast<HBPanel*>(UIManager::Instance().Find(UIManager::KeyOf<HBPanel>())); }
PopPanel* Pop() { return dynamic_cast<PopPanel*>(UIManager::Instance().Find("PopPanel")); }
}  // namespace

void WireDailyImports() {
    auto& d = DailyImports::Get();
    d.showTwoPanelHB = [](const std::string& kind, const std::string& source) {
        if (auto* p = Envelope()) p->Open(OpenHBPanelType::TwoPanel, kind, source);
        else DailyImports{}.showTwoPanelHB(kind, source);
    };
    d.showPaidHB = [](const std::string& kind, const std::string& source, float hb, float hbFill) {
        if (auto* p = Envelope()) p->ShowPaid(kind, source, hb, hbFill);
        else DailyImports{}.showPaidHB(kind, source, hb, hbFill);
    };
    // The level flow's one floating tip, once the flow is in the scene.
    d.showTip = [](const std::string& text) {
        if (BattelManger::HasInstance()) BattelManger::Instance().ShowTip(text);
        else pb::log::Info("tip: {}", text);
    };
    d.showPop = [](DailyImports::PopAward type, int32_t n) {
        if (auto* pop = Pop()) {
            pop->ShowPop(static_cast<AwardType>(type), n);
            return;
        }
        // Without the pop-up the award is still granted.
        if (type == DailyImports::PopAward::skipPaper) GameData::Instance().AddSkipPaper(n);
        else GameData::Instance().AddPhonePieceis(n);
    };
    d.showGrantedPop = [](DailyImports::PopAward type, int32_t n) {
        if (auto* pop = Pop()) pop->ShowPop(static_cast<AwardType>(type), n, false);
        else DailyImports{}.showGrantedPop(type, n);
    };
}

void WireDaily(GameRun&) { WireDailyImports(); }
