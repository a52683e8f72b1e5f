#include "rewards/IcePanel.h"

#include "core/Const.h"
#include "core/EventSystem.h"
#include "host/AdControl.h"

void IcePanel::Start() {
    if (exitBtn) exitBtn->onClick.AddListener([this] { Hide(); });
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void IcePanel::Show() {
    AdControl::Instance().HideBanner();
    AdControl::Instance().ShowMessageAdWithDP("msg", {}, -1, -1);
    UIBase::Show();
}

void IcePanel::Hide() {
    if (!gameObject()->activeSelf()) return;
    AdControl::Instance().HideMessageAd();
    AdControl::Instance().ShowBanner();
    UIBase::Hide();
}
