/*
 * Wires the exit dialog's two buttons in Start and requests the exit advertisement each time Show
 * runs.
 */
#include "ui/ExitPanel.h"

#include "core/CoreApi.h"
#include "ui/UiImports.h"

void ExitPanel::Start() {
    if (sureBtn) sureBtn->onClick.AddListener([] { UiImports::Get().quit(); });
    if (closeBtn) closeBtn->onClick.AddListener([this] { Hide(); });
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void ExitPanel::Show() {
    UIBase::Show();
    UiImports::Get().showIntAd("exit_game");
}
