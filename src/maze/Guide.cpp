/*
 * Shows the finger guide for levels 1 and 2 and hides it again by switching objects on and off,
 * skipping parts that are not bound.
 */
#include "maze/Guide.h"

using namespace pb;

namespace {
void SetOn(Component* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}
}  // namespace

void Guide::ChangeAni(int32_t num) {
    if (num != 1 && num != 2) return;
    if (fingerGuide) fingerGuide->SetActive(true);
    SetOn(font, true);
    SetOn(imageBg, true);
    if (num == 2) {
        if (ani) ani->Play("level2_guide");
        // The second level shows the finger alone.
        SetOn(imageBg, false);
        SetOn(font, false);
    } else {
        if (ani) ani->Play("level1_guide");
        if (font) font->text = kLevel1Hint;
    }
}

void Guide::DesOBJ() {
    // Only the children are switched off. The guide's own object is left as it is, so ChangeAni
    // can bring the parts back.
    for (Transform* ch : transform().children()) ch->gameObject()->SetActive(false);
}

bool Guide::showing() const {
    for (Transform* ch : transform().children())
        if (ch->gameObject()->activeSelf()) return true;
    return false;
}
