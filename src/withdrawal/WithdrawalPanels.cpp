/*
 * Makes the component types known, builds each panel from its layout and enters the results in the
 * UI manager. BuildPanels does the first step itself; RegisterWithManager is a separate call that
 * takes its result.
 */
#include "withdrawal/WithdrawalPanels.h"

#include "platform/Log.h"
#include "ui/UiApi.h"
#include "withdrawal/CashInfoPanel.h"
#include "withdrawal/CashPanel.h"
#include "withdrawal/NewPeopleCashPanel.h"
#include "withdrawal/YaSuiPanel.h"

namespace withdrawal {

void RegisterComponents() {
    UiComponents::Register<CashPanel>();
    UiComponents::Register<CashItem>();
    UiComponents::Register<NewPeopleCashPanel>();
    UiComponents::Register<NewpeopleItem>();
    UiComponents::Register<YaSuiPanel>();
    UiComponents::Register<YaSuiItem>();
    UiComponents::Register<CashInfoPanel>();
    UiComponents::Register<CashRecordPanel>();
    UiLayout::RegisterTemplate(YaSuiItem::kTemplate, kYaSuiItemLayout);
}

std::vector<UIBase*> BuildPanels(pb::Transform* parent) {
    RegisterComponents();
    std::vector<UIBase*> out;
    for (const char* file : kPanelLayouts) {
        LayoutResult r = UiLayout::Build(file, parent);
        // The layout's component must be a UIBase. A failed panel is skipped, so the list can be
        // shorter than kPanelLayouts and its positions need not match.
        auto* ui = dynamic_cast<UIBase*>(r.component);
        if (!r.ok() || !ui) {
            pb::log::Error("{}: the panel is not built", file);
            continue;
        }
        out.push_back(ui);
    }
    return out;
}

// A taken name does not stop the loop: the remaining panels are still registered.
bool RegisterWithManager(const std::vector<UIBase*>& panels) {
    bool ok = true;
    for (UIBase* ui : panels) {
        if (UIManager::Instance().Register(ui->ClassName(), ui)) continue;
        pb::log::Error("{} is registered already", ui->ClassName());
        ok = false;
    }
    return ok;
}

}  // namespace withdrawal
