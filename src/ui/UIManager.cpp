/*
 * Decides which panels are on screen: a map from class name to panel, one current normal panel and
 * a list of open pop-ups. InitUiManager registers and hides the scene's panels, hands over the
 * roots and shows the first one; Show, Hide and ShowLoaded then work on the same map. Control runs
 * both ways: Show calls the panel's own Show, whose base version calls ListPopUp again, and the
 * base Hide of a panel ends in Hide here. The conversions at the end use canvas positions measured
 * from the canvas centre.
 */
#include "ui/UIManager.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/UiWidgets.h"
#include "ui/UiImports.h"

using namespace pb;

bool UIManager::Register(const std::string& key, UIBase* ui) {
    // A null panel is refused like a taken key, and the first registration stays.
    if (!ui || m_AllUIs.count(key)) return false;
    m_AllUIs[key] = ui;
    return true;
}

UIBase* UIManager::Find(const std::string& key) const {
    auto it = m_AllUIs.find(key);
    return it == m_AllUIs.end() ? nullptr : it->second;
}

std::string UIManager::KeyOfPanel(const UIBase* ui) const {
    for (auto& [k, v] : m_AllUIs)
        if (v == ui) return k;
    return {};
}

UIBase* UIManager::GetBase(const std::string& key) {
    UIBase* b = Find(key);
    if (!b) log::Error("{}  此UI不存在，请仔细查看。", key);
    return b;
}

void UIManager::Show(const std::string& key) {
    UIBase* ui = Find(key);
    if (!ui) {
        log::Error("{}  此UI不存在，请仔细查看。", key);
        return;
    }
    // Listing comes before ui->Show(), so the normal panel is paused before the pop-up's object is
    // active; the second ListPopUp call, from UIBase::Show, finds the entry and returns.
    if (ui->type == UIType::PopUp) {
        ListPopUp(ui);
    } else if (ui->type == UIType::Normal) {
        // The old panel is hidden before the new one is shown, so showing the current normal panel
        // again hides it and then reopens it.
        if (currentNormalUI) currentNormalUI->Hide();
        currentNormalUI = ui;
    }
    ui->Show();
    ui->Refresh();
}

void UIManager::ListPopUp(UIBase* ui) {
    // A pop-up that is open already is shown again, not listed again: one close must take it
    // off, or the game screen would stay paused behind nothing.
    if (!ui || ui->type != UIType::PopUp) return;
    if (std::find(popUpList.begin(), popUpList.end(), ui) != popUpList.end()) return;
    if (KeyOfPanel(ui).empty()) return;  // not one of the manager's panels
    // Tested before the push, so only the first pop-up pauses. With A then B opened, A pauses and
    // B does not; closing A leaves B listed, and closing B resumes.
    if (popUpList.empty() && currentNormalUI) currentNormalUI->OnPause();
    popUpList.push_back(ui);
}

void UIManager::Hide(UIBase* ui) {
    if (!ui) return;
    if (ui->type == UIType::PopUp) {
        auto it = std::find(popUpList.begin(), popUpList.end(), ui);
        if (it != popUpList.end()) popUpList.erase(it);
        if (popUpList.empty() && currentNormalUI) currentNormalUI->OnResume();
    }
    // Noted only while the object is still active, so hiding a closed panel again records nothing.
    if (auto* m = ui->gameObject()->GetComponent<pb::PanelMotion>(); m && ui->gameObject()->activeSelf())
        m->NoteHidden();
    ui->gameObject()->SetActive(false);
}

Transform* UIManager::RootOf(UIType type) const {
    switch (type) {
        case UIType::Normal: return normalRoot;
        case UIType::Fixed: return fixedRoot;
        case UIType::PopUp: return popupRoot;
        case UIType::None: return root;
    }
    return root;
}

void UIManager::Anchor(UIBase* ui) {
    Transform* parent = RootOf(ui->type);
    Transform& t = ui->transform();
    // The local placement is read before the reparenting and written back after it, so the panel
    // keeps its layout values under the new root whatever SetParent does to them.
    auto* rt = RectOf(&t);
    Vector2 ap = rt ? rt->anchoredPosition() : Vector2{};
    Vector2 sd = rt ? rt->sizeDelta() : Vector2{};
    Vector3 lp = t.localPosition(), ls = t.localScale();
    t.SetParent(parent, true);
    if (rt) {
        rt->SetAnchoredPosition(ap);
        rt->SetSizeDelta(sd);
    } else {
        t.SetLocalPosition(lp);
    }
    t.SetLocalScale(ls);
}

void UIManager::ShowLoaded(const std::string& key, const std::string& uiPath, UIType type) {
    UIBase* ui = Find(key);
    if (!ui) {
        GameObject* go = Resources::Instantiate(uiPath);
        if (!go) return;
        // The instance must carry a component whose class name equals the key; without one it is
        // destroyed again.
        for (auto& c : go->components())
            if (auto* b = dynamic_cast<UIBase*>(c.get()); b && b->ClassName() == key) ui = b;
        if (!ui) {
            log::Error("{} has no panel of class {}", uiPath, key);
            engine().Destroy(go);
            return;
        }
        Anchor(ui);
        // Registered before ui->Show(), because ListPopUp ignores a panel that has no key.
        // currentNormalUI is left as it was.
        m_AllUIs[key] = ui;
    }
    ui->Show();
    ui->Refresh();
}

void UIManager::Destroy(const std::string& key) {
    UIBase* ui = Find(key);
    if (!ui) {
        log::Error("{}  此UI不存在，请仔细查看。", key);
        return;
    }
    m_AllUIs.erase(key);
    // Nothing may keep pointing at a panel that is gone.
    std::erase(popUpList, ui);
    if (currentNormalUI == ui) currentNormalUI = nullptr;
    engine().Destroy(ui->gameObject());
}

void UIManager::ButtonAddSound(Transform* thisT) {
    if (!thisT) return;
    // The sound function is looked up at each click, so one wired after this call is still used.
    for (Button* b : thisT->gameObject()->GetComponentsInChildren<Button>(false))
        b->onClick.AddListener([] { UiImports::Get().playSound(kClickSound); });
}

Vector2 UIManager::CanvasSize() const {
    if (canvas) return canvas->size();
    log::Error("UI manager has no canvas");
    return {720, 1280};
}

Vector2 UIManager::WorldToCanvas(Vector3 pos) const {
    Camera* cam = Camera::main();
    if (!cam) {
        log::Error("no main camera for WorldToCanvas");
        return {};
    }
    Vector3 s = cam->WorldToScreenPoint(pos);
    Vector2 screen = engine().input().screenSize();
    Vector2 wh = CanvasSize();
    if (screen.x <= 0 || screen.y <= 0) return {};
    float hx = std::floor(screen.x / 2), hy = std::floor(screen.y / 2);
    // Screen pixels become an offset from the centre, scaled to the canvas. On a 1080x1920 screen
    // with a 720x1280 canvas, screen (810, 960) gives ((810 - 540) / 1080 * 720, 0) = (180, 0).
    return {(s.x - hx) / screen.x * wh.x, (s.y - hy) / screen.y * wh.y};
}

Vector2 UIManager::UIToScreenPoint(Vector2 p) const {
    Vector2 screen = engine().input().screenSize();
    Vector2 wh = CanvasSize();
    if (wh.x <= 0 || wh.y <= 0) return {};
    // The way back: with the same sizes, canvas (180, 0) gives ((0.25 + 0.5) * 1080, 0.5 * 1920) =
    // (810, 960).
    return {(p.x / wh.x + 0.5f) * screen.x, (p.y / wh.y + 0.5f) * screen.y};
}

Vector3 UIManager::ScreenToWorldPoint(Vector3 p) const {
    Camera* cam = Camera::main();
    if (!cam) {
        log::Error("no main camera for ScreenToWorldPoint");
        return {};
    }
    return cam->ScreenToWorldPoint(p);
}

Vector3 UIManager::UIToWorldPoint(Vector2 p) const {
    Vector2 s = UIToScreenPoint(p);
    return ScreenToWorldPoint({s.x, s.y, 0});
}

// ---- UIRoot ----

std::string UIRoot::KeyFromTextForm(const std::string& text) {
    // Split at every "(" and ")" and keep the second piece.
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == '(' || c == ')') pieces.emplace_back();
        else pieces.back() += c;
    }
    // "exit (SetPanel)" splits into "exit ", "SetPanel" and "", giving "SetPanel". The object's
    // name comes first in the text form, so parentheses in it would supply the key instead. Text
    // without any gives an empty key.
    return pieces.size() > 1 ? pieces[1] : std::string();
}

bool UIRoot::InitUiManager() {
    UIManager& m = UIManager::Instance();
    for (UIBase* ui : m_AllUIs) {
        if (!ui) {
            log::Error("UIRoot: an empty entry in the panel list; registration stopped");
            return false;
        }
        std::string key = KeyFromTextForm(ui->ToString());
        // On a failure the panels before this one stay registered and hidden, while the roots are
        // not handed over and no panel is shown.
        if (!m.Register(key, ui)) {
            log::Error("UIRoot: a panel is registered under {} already ({}); registration stopped", key,
                       ui->ToString());
            return false;
        }
        // A pop-up's pop in and out, there before its first showing (the renderer draws a panel
        // not shown yet ahead of it).
        if (ui->type == UIType::PopUp && !ui->gameObject()->GetComponent<PanelMotion>())
            ui->gameObject()->AddComponent<PanelMotion>();
        ui->gameObject()->SetActive(false);
    }
    m.root = root;
    m.fixedRoot = fixedRoot;
    m.normalRoot = normalRoot;
    m.popupRoot = popupRoot;
    m.uiCamera = uiCamera;
    m.canvas = canvas;
    // Comes last, when the panels are registered and the roots set. If no panel has this key, Show
    // logs an error and the result is still true.
    m.Show("LoginPanel");
    return true;
}
