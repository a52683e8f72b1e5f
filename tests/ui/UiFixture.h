#pragma once
// A fresh game world with the interface framework registered, and small builders for widgets.
#include <string>

#include "platform/Log.h"
#include "platform/UiCanvas.h"
#include "support/GameFixture.h"
#include "ui/UIManager.h"
#include "ui/UiScene.h"

class UiTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        RegisterUiFramework();
    }

    // A canvas (with the input pass) at the reference size.
    pb::GameObject* MakeCanvas(bool withInput = true) {
        pb::GameObject* go = engine().CreateObject("Canvas");
        go->AddComponent<pb::RectTransform>();
        go->AddComponent<pb::Canvas>();
        if (withInput) go->AddComponent<pb::UiInputModule>();
        return go;
    }

    static pb::RectTransform* Rect(pb::GameObject* go, pb::Vector2 pos, pb::Vector2 size) {
        auto* rt = go->GetComponent<pb::RectTransform>();
        if (!rt) rt = go->AddComponent<pb::RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }

    pb::Button* MakeButton(pb::GameObject* parent, const std::string& name, pb::Vector2 pos,
                           pb::Vector2 size = {100, 100}) {
        pb::GameObject* go = engine().CreateObject(name, &parent->transform());
        Rect(go, pos, size);
        go->AddComponent<pb::Image>();
        return go->AddComponent<pb::Button>();
    }

    // Screen point of a canvas position relative to the centre (reference size: 1 unit = 1 pixel).
    static pb::Vector2 Screen(pb::Vector2 fromCentre) { return pb::Vector2{360, 640} + fromCentre; }

    void Tap(pb::Vector2 screen) {
        engine().input().PointerDown(screen);
        Frames(1);
        engine().input().PointerUp();
        Frames(1);
    }
};
