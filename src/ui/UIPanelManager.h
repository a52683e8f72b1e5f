#pragma once
// The panel-stack framework: panels by PanelType, loaded on first use from their resource paths
// under one canvas of their own, shown through a stack (a push covers the top, a pop uncovers it).
#include <map>
#include <string>
#include <vector>

#include "core/CoreApi.h"
#include "ui/BasePanel.h"
#include "ui/PanelType.h"

class UIPanelManager {
public:
    static constexpr const char* kCanvasPath = "UIPanel/UIPanelCavas";

    UIPanelManager();
    static UIPanelManager& Instance() { return LazyInstance<UIPanelManager>::Instance(); }

    pb::Transform* mUIFrameCanvas = nullptr;
    std::map<PanelType, BasePanel*> mDic_panel;

    const std::map<PanelType, std::string>& mGetDic_PanelPath();
    std::vector<BasePanel*>& GetPanelStakc() { return mPanelStack; }  // back = top

    void PushPanel(PanelType type);
    void PushPanel(PanelType type, bool isHidePeek);
    template <typename T>
    T* PushPanel2(PanelType type) {
        PushPanel(type);
        BasePanel* p = GetBasePanel(type);
        return p ? p->gameObject()->GetComponent<T>() : nullptr;
    }
    void PopPanel();
    BasePanel* GetPeekPanel() const { return mPanelStack.empty() ? nullptr : mPanelStack.back(); }
    BasePanel* GetBasePanel(PanelType type);
    void DestroyPanel(PanelType type);
    static void Init();

    // The registered panel, or a newly loaded one; null (and an error) when it cannot be had.
    BasePanel* GetPanel(PanelType type);

private:
    std::map<PanelType, std::string> mDic_panelPath;
    bool pathsBuilt_ = false;
    std::vector<BasePanel*> mPanelStack;
};

// Starts the run-state listeners and the run-time clock, then pushes the main panel.
class MUIRoot : public pb::Component {
public:
    bool IsActiveEnemy = false;  // not used
    float GameRunSpeed = 1;      // not used
    void Start() override;
};
