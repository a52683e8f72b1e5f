/*
 * Gives the withdrawal panels short, null-tolerant access to the player record, child widgets,
 * test controls, the tip and the record panel.
 */
#include "withdrawal/PanelUtil.h"

#include "core/CoreApi.h"
#include "platform/Log.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"
#include "withdrawal/CashInfoPanel.h"
#include "withdrawal/WithdrawalImports.h"

namespace wd {

// Returns a reference, so writing through it changes the shared record itself.
PlayerInfo& Record() { return GameData::Instance().PlayerInfo(); }

// A null t gives null without a log; a bad index is logged. With three children, index 3 is
// refused.
pb::GameObject* ChildAt(pb::Transform* t, int i) {
    if (!t) return nullptr;
    if (i < 0 || i >= t->childCount()) {
        pb::log::Error("{} has no child {}", t->gameObject()->name, i);
        return nullptr;
    }
    return t->GetChild(i)->gameObject();
}

void BindTestControl(pb::Button* button, std::function<void()> action) {
    if (!button) return;
    if (!WithdrawalImports::Get().testControls) {
        button->gameObject()->SetActive(false);
        return;
    }
    button->onClick.AddListener(std::move(action));
}

void Tip(const std::string& text) { WithdrawalImports::Get().showTip(text); }

void ShowRecord(float amount) {
    if (auto* p = UIManager::Instance().GetBase<CashRecordPanel>()) p->ShowPanel(amount);
}

}  // namespace wd
