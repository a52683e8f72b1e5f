/*
 * Registers the component classes and resource templates of the interface, then builds the scene
 * from a JSON list. Registration has to come before building, because the layouts name their
 * components by class. The build makes a canvas with three stretched layers, creates the listed
 * panels detached and moves them under the layer for their type, and puts the overlays straight
 * under the canvas. The UIRoot is activated last, with its panel list filled. Errors collect in
 * the result while the build carries on with whatever did load.
 */
#include "ui/UiScene.h"

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/BasePanel.h"
#include "ui/ExitPanel.h"
#include "ui/GoldAni.h"
#include "ui/LoginPanel.h"
#include "ui/PopPanel.h"
#include "ui/SetPanel.h"
#include "ui/SwitchSlider_H.h"
#include "ui/UIPanelManager.h"
#include "ui/YinSiPage.h"

using namespace pb;

namespace {
GameObject* MakeCanvas(const std::string& name) {
    GameObject* go = engine().CreateObject(name);
    go->AddComponent<RectTransform>();
    go->AddComponent<Canvas>();
    return go;
}

// Anchoring to both corners of the parent with zero size delta and offset makes the layer fill the
// parent whatever its size.
GameObject* Layer(const std::string& name, Transform* parent) {
    GameObject* go = engine().CreateObject(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    return go;
}
}  // namespace

void RegisterUiFramework() {
    UiComponents::Register<LoginPanel>();
    UiComponents::Register<SetPanel>();
    UiComponents::Register<ExitPanel>();
    UiComponents::Register<YinSiPage>();
    UiComponents::Register<PopPanel>();
    UiComponents::Register<GoldAni>();
    UiComponents::Register<SwitchSlider_H>();
    UiComponents::Register<BasePanel>();
    Resources::RegisterTemplate(UIPanelManager::kCanvasPath, [](Transform* parent) {
        GameObject* go = MakeCanvas("UIPanelCavas");
        if (parent) go->transform().SetParent(parent, false);
        return go;
    });
    UiLayout::RegisterTemplate("UIPanel/MainPanel", "ui/UIPanel/MainPanel.json");
    UiLayout::RegisterTemplate(GoldAni::kTemplate, "ui/Perfabs/HBFly/hongbaoFly.json");
}

UiSceneResult BuildUiScene(const std::string& sceneFile) {
    UiSceneResult res;
    auto fail = [&](const std::string& line) {
        log::Error("{}", line);
        res.errors.push_back(line);
    };
    nlohmann::json scene;
    if (auto text = Resources::LoadText(sceneFile)) {
        // With exceptions off, bad text gives a discarded value instead of a throw. An empty
        // object then stands in, so the canvas and UIRoot are still made, but the recorded error
        // keeps ok() false.
        scene = nlohmann::json::parse(*text, nullptr, false);
        if (scene.is_discarded() || !scene.is_object()) {
            fail(sceneFile + ": not valid JSON");
            scene = nlohmann::json::object();
        }
    } else {
        fail(sceneFile + ": cannot be read");
        scene = nlohmann::json::object();
    }

    GameObject* canvas = MakeCanvas("Canvas");
    canvas->AddComponent<UiInputModule>();
    res.canvas = canvas;
    // Creation order is sibling order, and so drawing order: fixed panels cover normal ones, and
    // pop-ups cover both.
    Transform* normal = &Layer("NormalRoot", &canvas->transform())->transform();
    Transform* fixed = &Layer("FixedRoot", &canvas->transform())->transform();
    Transform* popup = &Layer("PopupRoot", &canvas->transform())->transform();

    GameObject* camGo = engine().CreateObject("UICamera");
    auto* cam = camGo->AddComponent<Camera>();
    cam->orthographic = true;

    // The root is made inactive so that it registers only once its list is complete.
    GameObject* rootGo = engine().CreateObject("UIRoot");
    rootGo->SetActive(false);
    auto* uiRoot = rootGo->AddComponent<UIRoot>();
    uiRoot->root = &canvas->transform();
    uiRoot->normalRoot = normal;
    uiRoot->fixedRoot = fixed;
    uiRoot->popupRoot = popup;
    uiRoot->uiCamera = cam;
    uiRoot->canvas = canvas->GetComponent<Canvas>();

    // A missing key is an empty list and no error. Entries that are not strings are reported and
    // skipped, so ["SetPanel", 3] yields SetPanel and one error.
    auto names = [&](const char* key) {
        std::vector<std::string> out;
        if (!scene.contains(key)) return out;
        if (!scene[key].is_array()) {
            fail(sceneFile + ": \"" + key + "\" must be a list of class names");
            return out;
        }
        for (auto& v : scene[key]) {
            if (v.is_string()) out.push_back(v.get<std::string>());
            else fail(sceneFile + ": \"" + key + "\" holds a value that is not a class name");
        }
        return out;
    };

    for (const std::string& cls : names("panels")) {
        std::string file = "ui/" + cls + ".json";
        // Built without a parent because the layer depends on ui->type, which is read from the
        // finished component.
        LayoutResult r = UiLayout::Build(file, nullptr);
        // Build has logged these already; passing them through fail would log them twice.
        for (auto& e : r.errors) res.errors.push_back(e);
        if (!r.ok()) continue;
        auto* ui = dynamic_cast<UIBase*>(r.component);
        if (!ui) {
            fail(file + ": class " + cls + " is not a panel");
            // Build destroys only failed trees. This one succeeded, so it has to be removed here.
            engine().DestroyImmediate(r.root);
            continue;
        }
        Transform* parent = ui->type == UIType::Normal  ? normal
                            : ui->type == UIType::Fixed ? fixed
                            : ui->type == UIType::PopUp ? popup
                                                        : &canvas->transform();
        // A type other than the three named ones goes straight under the canvas.
        ui->transform().SetParent(parent, false);
        if (auto* rt = RectOf(&ui->transform())) rt->SetAnchoredPosition(rt->anchoredPosition());
        uiRoot->m_AllUIs.push_back(ui);
    }
    // Overlays stay active. "overlays" draw above every panel; "underPopups" above the normal
    // and fixed panels but under the pop-up ones (a hint over the game must not cover a dialog).
    auto overlay = [&](const std::string& cls, int siblingIndex) {
        std::string file = "ui/" + cls + ".json";
        LayoutResult r = UiLayout::Build(file, &canvas->transform());
        for (auto& e : r.errors) res.errors.push_back(e);
        if (!r.ok()) return;
        if (siblingIndex >= 0) r.root->transform().SetSiblingIndex(siblingIndex);
        r.root->SetActive(true);
    };
    // The index is read afresh for each overlay, since each insertion pushes the pop-up layer up
    // by one. With that layer at 2, the first overlay takes 2, the second takes 3, and the layer
    // ends at 4, so list order is kept.
    for (const std::string& cls : names("underPopups")) overlay(cls, popup->GetSiblingIndex());
    for (const std::string& cls : names("overlays")) overlay(cls, -1);
    rootGo->SetActive(true);
    res.uiRoot = uiRoot;
    return res;
}
