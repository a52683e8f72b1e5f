#pragma once
// One starter bag: opens once in the life of the record, free for the first five, after a
// rewarded video later, and shows what it paid.
#include <cstdint>

#include "platform/Resources.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"

class InitBagItem : public pb::Component, public Bindable {
public:
    static constexpr int32_t kFreeBags = 5;

    pb::Button* btn = nullptr;
    pb::Text* moneyNum = nullptr;
    pb::Text* money = nullptr;
    pb::Sprite got{"Textures/InitBag/got"};
    pb::Sprite nogot{"Textures/InitBag/nogot"};
    int32_t index = 0;

    void DeclareFields(FieldBinder& b) override;
    void Start() override { StartOnce(); }
    // Binds the bag's button once (the panel calls it when it opens).
    void StartOnce();

    void UpdateItem(int32_t num);
    void GethbBag();
    void Randomhb();

    float cashmoneyNumValue() const { return cashmoneyNum; }

private:
    float cashmoneyNum = 0;
    int request_ = 0;
    bool startedOnce_ = false;
};
