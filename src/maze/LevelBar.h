#pragma once
// The level bar of the game screen: four badges for the levels of the current group of five and
// a fifth badge for the level-up red envelope that ends the group.
#include <cstdint>
#include <vector>

#include "platform/UiWidgets.h"
#include "ui/UiApi.h"

class LevelIndex : public pb::Component, public Bindable {
public:
    static constexpr const char* kLater = "LevelIndexImage/later";
    static constexpr const char* kNow = "LevelIndexImage/now";
    static constexpr const char* kBefore = "LevelIndexImage/before";

    pb::Image* leveImage = nullptr;
    pb::GameObject* signImag = nullptr;
    pb::Text* levelText = nullptr;
    int32_t levelIndex = 0;

    void DeclareFields(FieldBinder& b) override {
        b.Bind("leveImage", leveImage);
        b.Bind("signImag", signImag);
        b.Bind("levelText", levelText);
    }
    void UpdateUI();
};

class FifLevel : public pb::Component, public Bindable {
public:
    pb::GameObject* signImage = nullptr;
    void DeclareFields(FieldBinder& b) override { b.Bind("signImage", signImage); }
    void SetImage();
};

class levelNum : public pb::Component, public Bindable {
public:
    std::vector<LevelIndex*> levelIndices;
    FifLevel* fifLevel = nullptr;

    void DeclareFields(FieldBinder& b) override {
        b.BindList("levelIndices", levelIndices);
        b.Bind("fifLevel", fifLevel);
    }
    void UpdateLevelImage();
};
