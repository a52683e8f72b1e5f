/*
 * Loads panels on demand and moves them through their states as they are pushed and popped. A push
 * gets the panel from GetPanel, which looks in the mDic_panel cache before instantiating anything,
 * then appends it to the stack and calls OnEnter; a pop calls OnExit on the old top and OnSume on
 * the one beneath. The cache and the stack hold plain pointers to engine objects, so DestroyPanel
 * has to clear a panel from both.
 */
#include "ui/UIPanelManager.h"

#include <algorithm>

#include "core/CoreApi.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/UiCanvas.h"

using namespace pb;

// The canvas object survives scene loads because the cached panels hang under it. If it cannot be
// instantiated, mUIFrameCanvas stays null and GetPanel leaves new panels without that parent.
UIPanelManager::UIPanelManager() {
    GameObject* go = Resources::Instantiate(kCanvasPath);
    if (go) {
        go->name = "UIPanelCavas";
        go->dontDestroyOnLoad = true;
        if (auto* c = go->GetComponent<Canvas>()) {
            c->referenceResolution = {720, 1280};
            c->UpdateScale();
        }
        mUIFrameCanvas = &go->transform();
    }
    if (!mUIFrameCanvas) log::Error("UI框架启动异常....");
}

const std::map<PanelType, std::string>& UIPanelManager::mGetDic_PanelPath() {
    // The flag marks the table as built, so an empty table would not be built again on each call.
    if (!pathsBuilt_) {
        mDic_panelPath = BuildPanelPathTable();
        pathsBuilt_ = true;
    }
    return mDic_panelPath;
}

BasePanel* UIPanelManager::GetPanel(PanelType type) {
    if (auto it = mDic_panel.find(type); it != mDic_panel.end()) return it->second;
    auto& paths = mGetDic_PanelPath();
    auto p = paths.find(type);
    if (p == paths.end()) {
        log::Error("没有该面板{}路径", PanelTypeName(type));
        return nullptr;
    }
    GameObject* go = Resources::Instantiate(p->second);
    if (!go) return nullptr;
    if (mUIFrameCanvas) go->transform().SetParent(mUIFrameCanvas, false);
    auto* panel = go->GetComponent<BasePanel>();
    if (!panel) {
        log::Error("{} has no BasePanel", p->second);
        // The object was already created and placed under the canvas, so it is destroyed here or
        // it would stay there without a cache entry.
        engine().Destroy(go);
        return nullptr;
    }
    mDic_panel[type] = panel;
    return panel;
}

BasePanel* UIPanelManager::GetBasePanel(PanelType type) {
    auto it = mDic_panel.find(type);
    return it == mDic_panel.end() ? nullptr : it->second;
}

void UIPanelManager::PushPanel(PanelType type) {
    BasePanel* panel = GetPanel(type);
    if (!panel) {
        log::Error("面板{}无法打开", PanelTypeName(type));
        return;
    }
    if (!mPanelStack.empty()) {
        // Pushing the panel that is already on top changes nothing: it is neither paused nor
        // stacked twice.
        if (mPanelStack.back() == panel) return;
        mPanelStack.back()->OnPause();
    }
    log::Debug("进入面板:{}", panel->gameObject()->name);
    mPanelStack.push_back(panel);
    panel->OnEnter();
}

void UIPanelManager::PushPanel(PanelType type, bool isHidePeek) {
    if (!mPanelStack.empty() && isHidePeek) mPanelStack.back()->OnPause();
    BasePanel* panel = GetPanel(type);
    if (!panel) {
        log::Error("面板{}无法打开", PanelTypeName(type));
        return;
    }
    log::Debug("进入面板:{}", panel->gameObject()->name);
    // The covered panel is not paused in this case, so the new one is moved behind its siblings in
    // order.
    if (!isHidePeek) panel->transform().SetAsLastSibling();
    mPanelStack.push_back(panel);
    panel->OnEnter();
}

void UIPanelManager::PopPanel() {
    if (mPanelStack.empty()) return;
    BasePanel* top = mPanelStack.back();
    // A base panel stays on the stack: the exit panel is pushed over it instead, which also pauses
    // it.
    if (top->IsBasePanel) {
        PushPanel(PanelType::ExitGamePanel);
        return;
    }
    // Removed before OnExit runs, so code called from there already sees the stack without this
    // panel.
    mPanelStack.pop_back();
    top->OnExit();
    log::Info("退出面板:{}", top->gameObject()->name);
    if (!mPanelStack.empty()) {
        mPanelStack.back()->OnSume();
        log::Info("恢复面板:{}", mPanelStack.back()->gameObject()->name);
    }
}

void UIPanelManager::DestroyPanel(PanelType type) {
    auto it = mDic_panel.find(type);
    if (it == mDic_panel.end()) return;
    BasePanel* panel = it->second;
    // With the cache entry gone, the next GetPanel of this type instantiates a new object.
    mDic_panel.erase(it);
    log::Debug("UI框架_销毁面板:{}", PanelTypeName(type));
    // A destroyed panel must not stay on the stack, or the next pop would reach a dead object.
    std::erase(mPanelStack, panel);
    engine().Destroy(panel->gameObject());
}

void UIPanelManager::Init() { Instance().PushPanel(PanelType::MainPanel); }

void MUIRoot::Start() {
    UtilsInit::AutoRunInit();
    UIPanelManager::Instance().PushPanel(PanelType::MainPanel);
}
