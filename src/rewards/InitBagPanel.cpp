#include "rewards/InitBagPanel.h"

#include "core/Const.h"
#include "core/GameData.h"
#include "host/AnalyticsEvents.h"
#include "platform/Log.h"
#include "rewards/InitBagItem.h"

void InitBagPanel::DeclareFields(FieldBinder& b) {
    b.Bind("skipBtn", skipBtn);
    b.BindList("btns", btns);
}

void InitBagPanel::Start() {
    if (!listener_) {
        listener_ = MakeEventCallback([this](const std::any& o) { UpdateUI(o); });
        EventSystem::Register(Const::UpdateInitBagItem, listener_);
    }
    if (skipBtn) skipBtn->onClick.AddListener([this] { Hide(); });
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void InitBagPanel::OnDestroy() {
    if (listener_) EventSystem::Cancel(Const::UpdateInitBagItem, listener_);
    listener_.reset();
}

void InitBagPanel::Show() {
    GameData::Instance().SaveMai(std::string(umeng::fp_hb_show), "");
    UpdateUI({});
    UIBase::Show();
}

void InitBagPanel::UpdateUI(const std::any&) {
    if (btns.size() > PlayerInfo{}.isClickInit.size())
        pb::log::Error("InitBagPanel has {} bags; the record keeps {}", btns.size(), PlayerInfo{}.isClickInit.size());
    for (size_t i = 0; i < btns.size(); ++i)
        if (btns[i]) btns[i]->UpdateItem(static_cast<int32_t>(i));
}

void InitBagPanel::Hide() { UIBase::Hide(); }
