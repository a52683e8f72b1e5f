/*
 * Computes what widgets look like and how they respond. Canvas groups are combined by walking up
 * the parents, clicks pass an interactability check before listeners run, and scrolling is clamped
 * in the viewport's space. Animation needs no stepping: an action stamps the game time, and the
 * pose methods derive the picture from `now` minus that stamp. They change nothing, so they can be
 * asked repeatedly, but `now` must come from the same clock.
 */
#include "platform/UiWidgets.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Particles.h"
#include "platform/TweenEase.h"

namespace pb {

// Defined here so that the UiEvent template can report failures without its header including the
// log.
void LogListenerFailure(const char* what) { log::Error("UI listener failed: {}", what); }

namespace {
// Visits the canvas groups from go upwards until one ignores its parents.
template <typename F>
void ForGroups(const GameObject* go, F f) {
    for (const Transform* t = go ? &go->transform() : nullptr; t; t = t->parent()) {
        // A disabled group is skipped entirely, its ignoreParentGroups flag included. An enabled
        // group with that flag still counts itself before the walk stops.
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
        // Returning the flag stops the walk at the first refusal, so a group further up cannot
        // overwrite it with true.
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
    // The state and the graphic are settled before the listeners run, so a listener reading isOn()
    // sees the new value.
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
    // Two opposite corners are enough while the content is not rotated against the view; min and
    // fabs keep the rectangle well formed when an axis is mirrored.
    auto c = content.GetWorldCorners();
    Vector3 lo = view.transform().InverseTransformPoint(c[0]);
    Vector3 hi = view.transform().InverseTransformPoint(c[2]);
    return {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y)};
}

// Returns the allowed move, not a position. For content 0..300 in a view 0..100, a move of 20
// would open a gap at the low end and becomes 0, -250 becomes -200, and -50 passes. A move of 0
// can also come back changed, which is how Update pulls stray content in.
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
    // Subtracting two transformed points cancels the view's position and leaves the move with its
    // scale and rotation applied.
    Vector3 w1 = view->transform().TransformPoint({move.x, move.y, 0});
    content->transform().SetPosition(content->transform().position() + (w1 - w0));
}

float ScrollRect::verticalNormalizedPosition() const {
    if (!content) return 1;
    const RectTransform* view = viewport ? viewport : gameObject()->GetComponent<RectTransform>();
    if (!view) return 1;
    Rect c = ContentInView(*content, *view), v = view->rect();
    // The distance the content can travel. Content 300 high in a view of 100 gives 200; with its
    // top edge 50 above the view's, the result is 1 - 50/200 = 0.75. The next test also avoids
    // dividing by zero.
    float range = c.height - v.height;
    if (range <= 1e-4f) return 1;
    // At the top the content's upper edge meets the viewport's.
    return Clamp01(1 - ((c.y + c.height) - (v.y + v.height)) / range);
}

namespace {
float Now() { return Engine::Current() ? Engine::Current()->time().time : 0.f; }
// The clamp lets callers pass times before or after their phase and get the end values.
float Smooth(float t) {
    t = Clamp01(t);
    return t * t * (3 - 2 * t);
}
// 0.6 -> 1.05 -> 1 over t 0..1: the back-out pop of panels and clips.
float PopScale(float t) { return 0.6f + 0.4f * ease::Evaluate(Ease::OutBack, Clamp01(t)); }
}  // namespace

void Selectable::NotePressed(bool down) {
    // A new press leaves the previous release time in upAt_; PressPose tests held_ first, so it is
    // not read until the next release.
    held_ = down;
    (down ? downAt_ : upAt_) = Now();
}

DrawPose Selectable::PressPose(float now) const {
    constexpr float kDown = 0.08f, kBack = 0.18f, kLow = 0.94f;
    DrawPose p;
    float sinceDown = now - downAt_;
    if (held_) {
        p.scale = 1 - (1 - kLow) * Smooth(sinceDown / kDown);
        return p;
    }
    // The return starts at the depth the press had reached: a tap of 0.04 s is halfway, so it
    // springs back from 0.97 and not 0.94, without a jump.
    float sinceUp = now - upAt_;
    if (sinceUp < 0 || sinceUp >= kBack) return p;
    // From where the press had got to, back to 1 with a small overshoot.
    float from = 1 - (1 - kLow) * Smooth((upAt_ - downAt_) / kDown);
    float k = ease::Evaluate(Ease::OutBack, sinceUp / kBack);
    p.scale = from + (1 - from) * k;
    return p;
}

void Animator::Play(const std::string& state) {
    current_ = state;
    played_.push_back(state);
    startedAt_ = Now();
}

DrawPose Animator::PoseAt(float now) const {
    DrawPose p;
    if (!enabled()) return p;
    // Speed multiplies the whole elapsed time, so changing it during a clip also shifts the
    // position within the clip.
    float t = (now - startedAt_) * speed;
    if (t < 0) return p;
    if (current_ == "level1_guide" || current_ == "level2_guide") {
        // Touch down, slide 180 px, lift off, rest: a 1.6 s loop.
        constexpr float kLoop = 1.6f;
        float u = std::fmod(t, kLoop) / kLoop;
        // The slide fills the part of the loop from 0.15 to 0.65. At t = 0.8, u is 0.5, slide is
        // 0.784 and d about 141, which puts the finger 51 px past the middle.
        float slide = Smooth((u - 0.15f) / 0.5f);
        float d = 180 * slide;
        if (current_ == "level1_guide") p.offset = {0, d - 90};
        else p.offset = {d - 90, 0};
        // Fully faded by u = 0.95, so the jump back to the start of the loop is not seen.
        p.alpha = u < 0.1f ? u / 0.1f : (u > 0.8f ? std::max(0.f, 1 - (u - 0.8f) / 0.15f) : 1.f);
        p.scale = u < 0.15f ? 1.1f - 0.1f * Smooth(u / 0.15f) : 1.f;
    } else if (current_ == "Open") {
        p.scale = PopScale(t / 0.25f);
        p.alpha = Smooth(t / 0.12f);
    }
    return p;
}

void PanelMotion::NoteShown() {
    if (!hidden_) return;  // shown again while open: it stays put
    hidden_ = false;
    at_ = Now();
}

void PanelMotion::NoteHidden() {
    // A repeated hide must not restart the clock, or ClosingAt would keep the panel drawn for
    // longer. A panel that was never shown starts hidden and also stops here.
    if (hidden_) return;
    hidden_ = true;
    at_ = Now();
}

DrawPose PanelMotion::WindowPose(float now) const {
    DrawPose p;
    float t = now - at_;
    if (!hidden_) {
        if (t >= kIn) return p;
        p.scale = PopScale(t / kIn);
        p.alpha = Smooth(t / (kIn * 0.5f));
    } else {
        float u = Clamp01(t / kOut);
        // InBack dips below zero first, so the window swells slightly before it shrinks towards
        // 0.6.
        p.scale = 1 - 0.4f * ease::Evaluate(Ease::InBack, u);
        p.alpha = 1 - u;
    }
    return p;
}

float PanelMotion::BackdropAlpha(float now) const {
    float t = now - at_;
    return hidden_ ? 1 - Clamp01(t / kOut) : Clamp01(t / kIn);
}
// Triggers and bools are only recorded; current_ stays the same, and so does the pose.
void Animator::SetTrigger(const std::string& name) { played_.push_back("trigger:" + name); }
void Animator::SetBool(const std::string& name, bool v) { played_.push_back("bool:" + name + (v ? "=1" : "=0")); }

void ParticleEffect::Play() {
    playing_ = true;
    ++playCount_;
    startedAt_ = engine().time().time;
    Vector3 at = transform().position();
    if (auto* rt = gameObject()->GetComponent<RectTransform>()) {
        auto c = rt->GetWorldCorners();
        // The midpoint of opposite corners, since the transform's position is the pivot and may
        // lie off centre.
        at = (c[0] + c[2]) * 0.5f;
    }
    fx::Effects().Start(fx::presets::ByName(preset), at, fx::ScreenScale());
}

// Nothing clears playing_ when the time runs out; the effect ends by comparison with the clock,
// and another Play starts a full duration again.
bool ParticleEffect::isPlaying() const { return playing_ && engine().time().time - startedAt_ < duration; }

}  // namespace pb
