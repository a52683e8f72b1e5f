#include "rewards/IcePanel.h"

#include "core/CoreApi.h"
#include "host/HostApi.h"

void IcePanel::Start() {
    StartOnce();
    // The click sound goes on the buttons shown now, as when the panel first starts.
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void IcePanel::StartOnce() {
    if (startedOnce_) return;
    startedOnce_ = true;
    if (exitBtn) exitBtn->onClick.AddListener([this] { Hide(); });
}

void IcePanel::Show() {
    StartOnce();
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
