#pragma once
// The game screen's quick red-envelope button and its ice bag: taps fill the bag, a full bag
// pays a small progress gain with a reward flight, and after a number of them the button enters
// ice time, a shadow that shrinks once a second while taps open the ice panel.
#include <memory>

#include "platform/UiWidgets.h"
#include "ui/UiApi.h"

class QuickHbPanel : public pb::Component, public Bindable {
public:
    static constexpr float kShadowStep = 0.05f;
    static constexpr float kHintAfter = 15.f;
    static constexpr const char* kShadowCall = "ReduceShadow";

    pb::Button* quickBtn = nullptr;
    pb::GameObject* hbIceOBJ = nullptr;
    pb::Image* hbIceTimeFill = nullptr;
    pb::Image* hbshadow = nullptr;
    pb::GameObject* finger = nullptr;
    pb::GameObject* effectClick = nullptr;
    pb::Text* addMoneyFly = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Start() override;

    void UpdateQuickIceBag();
    void GetQuickHB();
    void ReduceShadow();

    bool isNoclickValue() const { return isNoclick; }

private:
    // The once-per-run start work, run by whichever comes first: the widget's start or the
    // game screen's first refresh (which comes before the widget is active).
    void FirstStart();
    bool started_ = false;
    bool isNoclick = false;
    bool isShows = false;
    float money = 0;
    // The hint timer outlives nothing: it checks this before it touches the widget.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
