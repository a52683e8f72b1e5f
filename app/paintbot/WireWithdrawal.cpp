// The withdrawal panels in the running game: their components and slot template for the layouts,
// and what they need from the level flow, the privacy page and the lottery panel.
#include "GameRun.h"
#include "GameWiring.h"
#include "Wire.h"
#include "maze/MazeApi.h"
#include "ui/UiApi.h"
#include "withdrawal/WithdrawalApi.h"

void WireWithdrawal(GameRun& run) {
    withdrawal::RegisterComponents();
    auto& w = WithdrawalImports::Get();
    w.showTip = [](const std::string& text) { BattelManger::Instance().ShowTip(text); };
    w.showPrivacy = [](int type) {
        if (auto* page = UIManager::Instance().GetBase<YinSiPage>()) {
            UIManager::Instance().Show<YinSiPage>();
            page->ShowText(type == 0 ? ShowType::YSXY : ShowType::YSZC);
        }
    };
    w.openLottery = [] { UIManager::Instance().Show("LottryPanel"); };
    w.testControls = run.options().dev;
}
