#include "ui/UIBase.h"

#include "core/CoreApi.h"
#include "platform/UiWidgets.h"
#include "ui/UIManager.h"

const char* UITypeName(UIType t) {
    switch (t) {
        case UIType::Normal: return "Normal";
        case UIType::Fixed: return "Fixed";
        case UIType::PopUp: return "PopUp";
        case UIType::None: return "None";
    }
    return "?";
}

void UIBase::Show() {
    // A pop-up that opens is drawn over the ones already open (and takes the touches first);
    // one shown again while open keeps its place.
    if (type == UIType::PopUp && !gameObject()->activeSelf()) transform().SetAsLastSibling();
    if (type == UIType::PopUp) {
        // Its pop in and out, drawn.
        auto* m = gameObject()->GetComponent<pb::PanelMotion>();
        if (!m) m = gameObject()->AddComponent<pb::PanelMotion>();
        if (!gameObject()->activeSelf()) m->NoteHidden();  // a panel never shown starts closed
        m->NoteShown();
    }
    gameObject()->SetActive(true);
    if (type == UIType::PopUp) UIManager::Instance().ListPopUp(this);
}
void UIBase::Hide() { UIManager::Instance().Hide(this); }

std::string UIBase::ClassName() const { return DemangledName(typeid(*this)); }
std::string UIBase::ToString() const { return gameObject()->name + " (" + ClassName() + ")"; }
