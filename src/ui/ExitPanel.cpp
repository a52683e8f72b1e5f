#include "ui/ExitPanel.h"

#include "core/Const.h"
#include "core/EventSystem.h"
#include "ui/UiSeams.h"

void ExitPanel::Start() {
    if (sureBtn) sureBtn->onClick.AddListener([] { PanelSeams().quit(); });
    if (closeBtn) closeBtn->onClick.AddListener([this] { Hide(); });
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void ExitPanel::Show() {
    UIBase::Show();
    PanelSeams().showIntAd("exit_game");
}
