#include "platform/UiWidgets.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace pb {

void LogListenerFailure(const char* what) { log::Error("UI listener failed: {}", what); }

namespace {
// Visits the canvas groups from go upwards until one ignores its parents.
template <typename F>
void ForGroups(const GameObject* go, F f) {
    for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) {
        if (auto* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled()) {
            if (!f(*g)) return;
            if (g->ignoreParentGroups) return;
        }
    }
}
}  // namespace

float GroupAlpha(const GameObject* go) {
    float a = 1;
    ForGroups(go, [&](const CanvasGroup& g) {
        a *= g.alpha();
        return true;
    });
    return a;
}

bool GroupsAllowInteraction(const GameObject* go) {
    bool ok = true;
    ForGroups(go, [&](const CanvasGroup& g) {
        ok = g.interactable;
        return ok;
    });
    return ok;
}

bool GroupsAllowRaycast(const GameObject* go) {
    bool ok = true;
    ForGroups(go, [&](const CanvasGroup& g) {
        ok = g.blocksRaycasts;
        return ok;
    });
    return ok;
}

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    if (graphic) graphic->SetActive(on);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

bool Toggle::Click() {
    if (!IsInteractable()) return false;
    SetIsOn(!isOn_);
    return true;
}

namespace {
// The content's rectangle in the viewport's local space.
Rect ContentInView(const RectTransform& content, const RectTransform& view) {
    auto c = content.GetWorldCorners();
    Vector3 lo = view.transform().InverseTransformPoint(c[0]);
    Vector3 hi = view.transform().InverseTransformPoint(c[2]);
    return {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y)};
}

float Clamp1D(float move, float cMin, float cMax, float vMin, float vMax, bool alignHigh) {
    float cLen = cMax - cMin, vLen = vMax - vMin;
    float nMin = cMin + move, nMax = cMax + move;
    if (cLen <= vLen) return alignHigh ? vMax - cMax : vMin - cMin;  // content fits: rest at its edge
    if (nMin > vMin) return vMin - cMin;
    if (nMax < vMax) return vMax - cMax;
    return move;
}
}  // namespace

void ScrollRect::Scroll(Vector2 delta) {
    if (!content) return;
    const RectTransform* view = viewport ? viewport : gameObject()->GetComponent<RectTransform>();
    if (!view) return;
    Rect c = ContentInView(*content, *view), v = view->rect();
    Vector2 move{0, 0};
    if (horizontal) move.x = Clamp1D(delta.x, c.x, c.x + c.width, v.x, v.x + v.width, false);
    if (vertical) move.y = Clamp1D(delta.y, c.y, c.y + c.height, v.y, v.y + v.height, true);
    // The move is in viewport units; the content's parent may scale differently.
    Vector3 w0 = view->transform().TransformPoint({0, 0, 0});
    Vector3 w1 = view->transform().TransformPoint({move.x, move.y, 0});
    content->transform().SetPosition(content->transform().position() + (w1 - w0));
}

float ScrollRect::verticalNormalizedPosition() const {
    if (!content) return 1;
    const RectTransform* view = viewport ? viewport : gameObject()->GetComponent<RectTransform>();
    if (!view) return 1;
    Rect c = ContentInView(*content, *view), v = view->rect();
    float range = c.height - v.height;
    if (range <= 1e-4f) return 1;
    // At the top the content's upper edge meets the viewport's.
    return Clamp01(1 - ((c.y + c.height) - (v.y + v.height)) / range);
}

void Animator::Play(const std::string& state) {
    current_ = state;
    played_.push_back(state);
}
void Animator::SetTrigger(const std::string& name) { played_.push_back("trigger:" + name); }
void Animator::SetBool(const std::string& name, bool v) { played_.push_back("bool:" + name + (v ? "=1" : "=0")); }

void ParticleEffect::Play() {
    playing_ = true;
    ++playCount_;
    startedAt_ = engine().time().time;
}

bool ParticleEffect::isPlaying() const { return playing_ && engine().time().time - startedAt_ < duration; }

}  // namespace pb
