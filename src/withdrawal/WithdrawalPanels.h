#pragma once
// Putting the withdrawal panels into a scene: their components and the pocket-money slot
// template are made known to the layout builder, and the five panels are built from
// assets/ui/<Panel>.json.
#include <string>
#include <vector>

#include "platform/Object.h"

class UIBase;

namespace withdrawal {

inline constexpr const char* kPanelLayouts[] = {"ui/CashPanel.json", "ui/NewPeopleCashPanel.json", "ui/YaSuiPanel.json",
                                                "ui/CashInfoPanel.json", "ui/CashRecordPanel.json"};
inline constexpr const char* kYaSuiItemLayout = "ui/Perfabs/Item/YaSuiItem.json";

// CashPanel, CashItem, NewPeopleCashPanel, NewpeopleItem, YaSuiPanel, YaSuiItem, CashInfoPanel,
// CashRecordPanel for the layouts, and the template "Perfabs/Item/YaSuiItem". Safe to repeat.
void RegisterComponents();

// Builds the five panels under parent (inactive, as UIRoot expects them) and returns them; a
// layout that fails is logged with its file and left out.
std::vector<UIBase*> BuildPanels(pb::Transform* parent);

// Registers panels with the UI manager under their class names; false when a name was taken.
bool RegisterWithManager(const std::vector<UIBase*>& panels);

}  // namespace withdrawal
