#pragma once
// Builds the interface of the game scene from assets/ui/: the canvas with its layer roots and
// input pass, every panel listed in ui/scene.json from its own layout (ui/<Class>.json) under the
// root of its kind, the overlays (the reward flight above everything; "underPopups" ones, such
// as the finger guide, between the game screen and the pop-up panels), and the UIRoot that
// registers the panels and shows the loading panel.
//
// Adding a panel: write its class (a UIBase with DeclareFields), register it with
// UiComponents::Register<T>() beside the others of its subsystem, write ui/<Class>.json with
// "class", "uiType" and the nodes its fields name, and list the class in ui/scene.json, in
// drawing order within its kind.
#include <string>
#include <vector>

#include "ui/UIManager.h"

// Components and resource templates of the interface framework. Idempotent.
void RegisterUiFramework();

struct UiSceneResult {
    pb::GameObject* canvas = nullptr;
    UIRoot* uiRoot = nullptr;
    std::vector<std::string> errors;  // each names its file (and node or field)
    bool ok() const { return canvas && uiRoot && errors.empty(); }
};

// Also activates the UIRoot, so registration runs and the loading panel is shown. Panels whose
// layouts fail are left out; the errors say why.
UiSceneResult BuildUiScene(const std::string& sceneFile = "ui/scene.json");
