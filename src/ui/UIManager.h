#pragma once
// The one UI manager: panels registered by class name, one current normal panel, the open
// pop-ups (the first pauses the normal panel, closing the last resumes it), click sounds and
// the conversions between world, screen and canvas positions.
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/CoreApi.h"
#include "platform/UiCamera.h"
#include "platform/UiCanvas.h"
#include "ui/UIBase.h"

class UIManager {
public:
    static constexpr const char* kClickSound = "点击所有按钮";

    static UIManager& Instance() { return LazyInstance<UIManager>::Instance(); }

    template <typename T>
    static std::string KeyOf() {
        return DemangledName(typeid(T));
    }

    const std::map<std::string, UIBase*>& allUIs() const { return m_AllUIs; }
    void SetAllUIs(std::map<std::string, UIBase*> m) { m_AllUIs = std::move(m); }
    // False (nothing changed) when the key is taken.
    bool Register(const std::string& key, UIBase* ui);

    template <typename T>
    void Show() {
        Show(KeyOf<T>());
    }
    void Show(const std::string& key);
    // Loads the panel from a resource when it is not registered; no normal or pop-up bookkeeping.
    template <typename T>
    void Show(const std::string& uiPath, UIType type) {
        ShowLoaded(KeyOf<T>(), uiPath, type);
    }
    void ShowLoaded(const std::string& key, const std::string& uiPath, UIType type);
    void Hide(UIBase* uIBase);
    // Lists a registered pop-up that is shown, once, pausing the normal panel if it is the first;
    // a panel that opens itself (not through Show) is listed too, so every pop-up on screen is.
    void ListPopUp(UIBase* ui);

    template <typename T>
    T* GetBase() {
        return dynamic_cast<T*>(GetBase(KeyOf<T>()));
    }
    // Logs an error for an unregistered key.
    UIBase* GetBase(const std::string& key);
    // No error when missing.
    UIBase* Find(const std::string& key) const;
    // The key a panel is registered under, or empty.
    std::string KeyOfPanel(const UIBase* ui) const;

    template <typename T>
    void Refresh() {
        if (UIBase* b = GetBase(KeyOf<T>())) b->Refresh();
    }
    template <typename T>
    void Destroy() {
        Destroy(KeyOf<T>());
    }
    void Destroy(const std::string& key);

    // The root panels of a type hang under.
    pb::Transform* RootOf(UIType type) const;

    // Every button active under thisT gets a click listener playing the click sound.
    void ButtonAddSound(pb::Transform* thisT);

    pb::Vector2 WorldToCanvas(pb::Vector3 pos) const;
    pb::Vector2 UIToScreenPoint(pb::Vector2 position) const;
    pb::Vector3 ScreenToWorldPoint(pb::Vector3 position) const;
    pb::Vector3 UIToWorldPoint(pb::Vector2 position) const;

    UIBase* currentNormalUI = nullptr;
    std::vector<UIBase*> popUpList;
    pb::Transform* root = nullptr;
    pb::Transform* fixedRoot = nullptr;
    pb::Transform* normalRoot = nullptr;
    pb::Transform* popupRoot = nullptr;
    pb::Camera* uiCamera = nullptr;
    pb::Canvas* canvas = nullptr;

private:
    void Anchor(UIBase* ui);
    pb::Vector2 CanvasSize() const;
    std::map<std::string, UIBase*> m_AllUIs;
};

// Registers the panels of the scene, hands the manager its roots and shows the loading panel.
// Build it inactive, fill its fields, then activate it: registration runs when it wakes.
class UIRoot : public pb::Component {
public:
    std::vector<UIBase*> m_AllUIs;
    pb::Transform* root = nullptr;
    pb::Transform* normalRoot = nullptr;
    pb::Transform* fixedRoot = nullptr;
    pb::Transform* popupRoot = nullptr;
    pb::Camera* uiCamera = nullptr;
    pb::Canvas* canvas = nullptr;

    void Awake() override { InitUiManager(); }
    // False when registration stopped at a panel whose key was taken.
    bool InitUiManager();
    // The key of a text form: the piece between the first "(" and the next ")".
    static std::string KeyFromTextForm(const std::string& text);
};
