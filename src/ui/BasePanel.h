#pragma once
// The base of the panel-stack framework's panels: a canvas group for showing and hiding, and
// the content "Main" that pops in (back-out) on enter and resume and shrinks away (back-in) on
// pause and exit. The panel object needs children "Main" and "BGMask".
#include <any>

#include "platform/UiWidgets.h"

class BasePanel : public pb::Component {
public:
    static constexpr pb::Vector3 ShowScale{1.1f, 1.1f, 1.1f};  // not used
    static constexpr float EnterTime = 0.2f;                   // not used
    static constexpr float EnterResTime = 0.1f;                // not used

    std::any mData;
    pb::CanvasGroup* mCanvasGroup = nullptr;
    bool IsBasePanel = false;
    bool BasePanelIsBeHide = false;
    pb::Transform* Main = nullptr;
    float mAniTime = 0.3f;

    void Awake() override;
    void OnDestroy() override { Destroy(); }

    virtual void MAwake();
    virtual void OnEnter();
    virtual void OnEnter(std::any data);
    virtual void OnExit();
    virtual void OnPause();
    virtual void OnSume();
    virtual void Destroy();

protected:
    void ShowGroup();
    // A covered bottom panel stays visible unless BasePanelIsBeHide.
    void HidePanel();
    void ScaleMain(float to, bool backOut, std::function<void()> done = {});
};
