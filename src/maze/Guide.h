#pragma once
// The finger guide of the first two levels: a finger animation, a hint and a backdrop.
#include <cstdint>

#include "core/CoreApi.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"

class Guide : public ComponentSingleton<Guide>, public Bindable {
public:
    static constexpr const char* kLevel1Hint = "滑动屏幕，开始第一关游戏";
    pb::GameObject* fingerGuide = nullptr;
    pb::Text* font = nullptr;
    pb::Image* imageBg = nullptr;
    pb::Animator* ani = nullptr;

    void DeclareFields(FieldBinder& b) override {
        b.Bind("fingerGuide", fingerGuide);
        b.Bind("font", font);
        b.Bind("imageBg", imageBg);
        b.Bind("ani", ani);
    }
    void ChangeAni(int32_t num);
    void DesOBJ();
    // Whether any part of the guide is on screen.
    bool showing() const;
};
