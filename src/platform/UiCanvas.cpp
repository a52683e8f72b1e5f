/*
 * Fits a canvas to the screen, finds what lies under a point, and turns the first touch into
 * clicks and scrolling. Hit testing reuses the draw-order walk, so what is drawn last is hit
 * first. UiInputModule asks the canvases from the highest sorting order down when a touch begins,
 * remembers the pressed and scrollable objects by id, and uses them in later frames. The ids are
 * looked up again each time, so no object pointer is kept across frames.
 */
#include "platform/UiCanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"

namespace pb {

void Canvas::Awake() {
    if (!gameObject()->GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    UpdateScale();
}

void Canvas::Update() {
    // Only a new screen size is noticed here; after changing the reference resolution or the match
    // value, call UpdateScale directly.
    if (engine().input().screenSize() != screen_) UpdateScale();
}

void Canvas::UpdateScale() {
    Vector2 screen = engine().input().screenSize();
    auto* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) rt = gameObject()->AddComponent<RectTransform>();
    screen_ = screen;
    float sw = referenceResolution.x > 0 ? screen.x / referenceResolution.x : 1;
    float sh = referenceResolution.y > 0 ? screen.y / referenceResolution.y : 1;
    float m = Clamp01(matchWidthOrHeight);
    // Blending logarithms makes doubling and halving cancel out: sw = 2 and sh = 0.5 at m = 0.5
    // give scale 1, where a plain average gives 1.25. Zero sizes are kept away from log2.
    scale_ = (sw > 0 && sh > 0) ? std::pow(2.f, Lerp(std::log2(sw), std::log2(sh), m)) : 1;
    size_ = scale_ > 0 ? screen / scale_ : referenceResolution;

    rt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size_);
    transform().SetLocalPosition({screen.x / 2, screen.y / 2, 0});
    transform().SetLocalScale({scale_, scale_, 1});
}

void Canvas::ForEachInDrawOrder(const std::function<bool(GameObject*)>& visit) const {
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
        if (!g->activeInHierarchy() || g->destroyed()) return;
        if (!visit(g)) return;
        // Holds its own copy of the child list, so a visitor that reorders children does not
        // disturb this loop.
        auto kids = g->transform().children();
        for (Transform* ch : kids) walk(ch->gameObject());
    };
    walk(gameObject());
}

Graphic* Canvas::Raycast(Vector2 screen) const {
    Graphic* hit = nullptr;
    ForEachInDrawOrder([&](GameObject* g) {
        if (!GroupsAllowRaycast(g)) return false;  // a group that lets touches through covers its subtree
        for (Graphic* gr : g->GetComponents<Graphic>()) {
            if (!gr->enabled() || !gr->raycastTarget) continue;
            auto* rt = g->GetComponent<RectTransform>();
            // No early exit: a later hit replaces an earlier one, because it is drawn on top.
            if (rt && rt->ContainsWorldPoint(screen)) hit = gr;
        }
        return true;
    });
    return hit;
}

Selectable* Canvas::RaycastSelectable(Vector2 screen) const {
    Graphic* g = Raycast(screen);
    if (!g) return nullptr;
    // The handler is the nearest selectable upwards, within this canvas.
    for (const Transform* t = &g->transform(); t; t = t->parent()) {
        // A disabled selectable is passed over and the search goes on upwards. The canvas object
        // itself is still checked before the loop stops.
        if (auto* s = t->gameObject()->GetComponent<Selectable>(); s && s->enabled()) return s;
        if (t == &transform()) break;
    }
    return nullptr;
}

std::vector<Canvas*> Canvas::All() {
    Engine* e = Engine::Current();
    if (!e) return {};
    auto all = e->FindObjectsOfType<Canvas>();
    all.erase(std::remove_if(all.begin(), all.end(), [](Canvas* c) { return !c->enabled(); }), all.end());
    // Canvases with equal sorting order keep the order in which they were found.
    std::stable_sort(all.begin(), all.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder > b->sortingOrder; });
    return all;
}

Vector2 ScreenCenterOf(const RectTransform& rt) {
    auto c = rt.GetWorldCorners();
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

Graphic* UiInputModule::GraphicAt(Vector2 screen) {
    for (Canvas* c : Canvas::All())
        if (Graphic* g = c->Raycast(screen)) return g;
    return nullptr;
}

Selectable* UiInputModule::SelectableAt(Vector2 screen) {
    for (Canvas* c : Canvas::All()) {
        // A hit on a plain graphic also ends the search, so the result may be null although a
        // lower canvas has a selectable here.
        if (!c->Raycast(screen)) continue;
        return c->RaycastSelectable(screen);  // the topmost canvas with a hit swallows the touch
    }
    return nullptr;
}

namespace {
ScrollRect* ScrollAbove(Graphic* g) { return g ? g->gameObject()->GetComponentInParent<ScrollRect>() : nullptr; }
}  // namespace

void UiInputModule::Update() {
    if (engine().FindObjectOfType<UiInputModule>() != this) return;
    Input& in = engine().input();
    if (in.touchCount() == 0) {
        overUi_ = false;
        return;
    }
    Touch t = in.GetTouch(0);
    if (t.phase == TouchPhase::Began) {
        Graphic* g = GraphicAt(t.position);
        overUi_ = g != nullptr;
        Selectable* s = SelectableAt(t.position);
        // Id 0 stands for no object.
        pressObject_ = s ? s->gameObject()->id() : 0;
        if (s) s->NotePressed(true);
        ScrollRect* sr = ScrollAbove(g);
        scrollObject_ = sr ? sr->gameObject()->id() : 0;
        pressPos_ = t.position;
        dragging_ = false;
        return;
    }
    if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary) {
        // A drag needs a scroll view under the press and, once begun, lasts until the next touch
        // starts, even if the finger returns.
        if (!dragging_ && scrollObject_ && Vector2::Distance(t.position, pressPos_) >= dragThreshold) dragging_ = true;
        if (dragging_ && t.phase == TouchPhase::Moved) {
            if (GameObject* go = engine().FindById(scrollObject_)) {
                if (auto* sr = go->GetComponent<ScrollRect>(); sr && sr->isActiveAndEnabled()) {
                    float k = 1;
                    // Touch movement is in pixels but Scroll gets canvas units: 20 pixels at scale
                    // 2 become 10. A scale near zero leaves the movement undivided.
                    if (auto* rt = go->GetComponent<RectTransform>()) k = std::fabs(rt->transform().lossyScale().y);
                    sr->Scroll(k > 1e-6f ? t.deltaPosition / k : t.deltaPosition);
                }
            }
        }
        return;
    }
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
        // The pressed look is released wherever the finger ends up, before deciding whether this
        // was a click.
        if (GameObject* go = pressObject_ ? engine().FindById(pressObject_) : nullptr)
            if (auto* held = go->GetComponent<Selectable>()) held->NotePressed(false);
    }
    if (t.phase == TouchPhase::Ended) {
        uint64_t pressed = pressObject_;
        pressObject_ = 0;
        // A drag never clicks, and the release must land on the selectable that was pressed. A
        // Click that returns false leaves lastClicked_ as it was.
        if (dragging_ || !pressed) return;
        Selectable* s = SelectableAt(t.position);
        if (!s || s->gameObject()->id() != pressed) return;
        if (s->Click()) lastClicked_ = pressed;
        return;
    }
    pressObject_ = 0;  // cancelled
}

}  // namespace pb
