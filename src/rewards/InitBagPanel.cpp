/*
 * Gives each bag its place in the btns list as its index in the player record, and redraws the
 * bags when shown and on each UpdateInitBagItem event.
 */
#include "rewards/InitBagPanel.h"

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "platform/Log.h"
#include "rewards/InitBagItem.h"

void InitBagPanel::DeclareFields(FieldBinder& b) {
    b.Bind("skipBtn", skipBtn);
    b.BindList("btns", btns);
}

void InitBagPanel::Start() {
    StartOnce();
    // The click sound goes on the buttons shown now, as when the panel first starts.
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void InitBagPanel::StartOnce() {
    if (startedOnce_) return;
    startedOnce_ = true;
    for (InitBagItem* item : btns)
        if (item) item->StartOnce();
    // The callback is kept in a member because OnDestroy must cancel the same one; it captures
    // this and must not stay registered after the panel is gone.
    if (!listener_) {
        listener_ = MakeEventCallback([this](const std::any& o) { UpdateUI(o); });
        EventSystem::Register(Const::UpdateInitBagItem, listener_);
    }
    if (skipBtn) skipBtn->onClick.AddListener([this] { Hide(); });
}

void InitBagPanel::OnDestroy() {
    if (listener_) EventSystem::Cancel(Const::UpdateInitBagItem, listener_);
    listener_.reset();
}

void InitBagPanel::Show() {
    StartOnce();
    GameData::Instance().SaveMai(std::string(umeng::fp_hb_show), "");
    // Drawn before the panel appears, so it opens with the record's current state.
    UpdateUI({});
    UIBase::Show();
}

void InitBagPanel::UpdateUI(const std::any&) {
    // Surplus bags are only logged here; UpdateItem refuses each of them.
    if (btns.size() > PlayerInfo{}.isClickInit.size())
        pb::log::Error("InitBagPanel has {} bags; the record keeps {}", btns.size(), PlayerInfo{}.isClickInit.size());
    for (size_t i = 0; i < btns.size(); ++i)
        if (btns[i]) btns[i]->UpdateItem(static_cast<int32_t>(i));
}

void InitBagPanel::Hide() { UIBase::Hide(); }
