#pragma once
// The settings: music, sound effects and vibration, the player's WeChat face and name, the
// Android identifier, and the way to the exit panel.
#include "ui/UIBase.h"

class SetPanel : public UIBase {
public:
    static constexpr const char* kMusic = "背景音乐";

    pb::Image* wxicon = nullptr;
    pb::Text* wxname = nullptr;
    pb::Text* androidID = nullptr;
    pb::Button* exitBtn = nullptr;
    pb::Text* levelIndex = nullptr;  // not written here
    pb::Toggle* yx = nullptr;        // sound effects
    pb::Toggle* yy = nullptr;        // music
    pb::Toggle* zd = nullptr;        // vibration
    pb::GameObject* openyx = nullptr;
    pb::GameObject* closeyx = nullptr;
    pb::GameObject* openyy = nullptr;
    pb::GameObject* closeyy = nullptr;
    pb::GameObject* openzd = nullptr;
    pb::GameObject* closezd = nullptr;
    pb::Button* exitGame = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Start() override;
    void Show() override;
    void UpdateUI();

    void ChangeYY(bool on);
    void ChangeYX(bool on);
    void ChangeZD(bool on);
};
