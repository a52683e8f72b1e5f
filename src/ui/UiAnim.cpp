/*
 * Builds tweens from a getter, a setter and an end value, and files them under a key so they can
 * be found again. The functions that replace an older animation first kill what runs under their
 * key, then Finish sets the ease, the key and the completion callback. KillAll goes through the
 * object, its transform and its components, so a new kind of animation must use one of these as
 * its key or it would outlive its object. Manager() comes first in each path and attaches the
 * hooks to the current engine when needed.
 */
#include "ui/UiAnim.h"

#include <memory>

#include "core/CoreApi.h"
#include "platform/Engine.h"

namespace uianim {

float Linear(float t) { return t; }
float BackIn(float t) { return pb::ease::Evaluate(pb::Ease::InBack, t); }
float BackOut(float t) { return pb::ease::Evaluate(pb::Ease::OutBack, t); }

namespace {
// A manager of this game world when the engine has none, and the link that kills an object's
// animations when it is destroyed.
struct World {
    std::unique_ptr<pb::TweenManager> own;
    pb::Engine* engine = nullptr;
};
World& W() { return LazyInstance<World>::Instance(); }

// Runs on each Manager() call but attaches once per engine, since w.engine remembers the last one.
// With no current engine nothing is stored, so a later call tries again.
void Install() {
    pb::Engine* e = pb::Engine::Current();
    World& w = W();
    if (!e || e == w.engine) return;
    w.engine = e;
    // Looked up each time: the game world may be replaced under the engine.
    e->AddDestroyListener([](pb::GameObject* go) {
        // The listener can outlive the World. Without this check a late destroy would create a new
        // one through KillAll and Manager().
        if (LazyInstance<World>::HasInstance()) KillAll(go);
    });
    if (!pb::TweenManager::Current()) {
        w.own = std::make_unique<pb::TweenManager>();
        e->SetLateUpdate([](float dt, float udt) {
            if (LazyInstance<World>::HasInstance() && W().own) W().own->Update(dt, udt);
        });
    }
}

// Compares function addresses, so the easing functions act as names here and the tween manager
// evaluates the curve itself. A function other than BackIn or BackOut, a custom one included,
// plays as linear.
pb::Ease EaseOf(EaseFn f) {
    if (f == BackIn) return pb::Ease::InBack;
    if (f == BackOut) return pb::Ease::OutBack;
    return pb::Ease::Linear;
}

// Each kind of animation of an object has its own key, so kinds do not replace each other.
template <typename T>
pb::Tween Finish(pb::Tween t, const void* key, EaseFn ease, Done done) {
    t.SetEase(EaseOf(ease)).SetTarget(key);
    if (done) t.OnComplete(std::move(done));
    return t;
}

// The false means the stopped tween does not complete, so its done callback is not run by the
// replacement.
void Replace(const void* key) { Manager().KillTarget(key, false); }
}  // namespace

pb::TweenManager& Manager() {
    Install();
    if (auto* c = pb::TweenManager::Current()) return *c;
    World& w = W();
    // Reached when there is no engine to install into, for example, so the caller still gets a
    // valid reference.
    if (!w.own) w.own = std::make_unique<pb::TweenManager>();
    return *w.own;
}

Handle Float(pb::GameObject* target, float from, float to, float duration, EaseFn ease, std::function<void(float)> step,
             Done done) {
    // Both lambdas need the value after this function has returned, so they share it on the heap.
    // The getter first reads `from`, which makes that the starting point.
    auto value = std::make_shared<float>(from);
    pb::Tween t = Manager().To([value] { return *value; },
                               [value, step = std::move(step)](float v) {
                                   *value = v;
                                   if (step) step(v);
                               },
                               to, duration);
    // Floats never replace each other: several flights may run on one object.
    return Handle(Finish<float>(t, target, ease, std::move(done)));
}

Handle ScaleTo(pb::Transform& tr, pb::Vector3 to, float duration, EaseFn ease, Done done) {
    // The transform's address is the key for scaling, so a new scale takes over from the current
    // one at whatever size it had reached.
    Replace(&tr);
    pb::Transform* p = &tr;
    pb::Tween t =
        Manager().To([p] { return p->localScale(); }, [p](pb::Vector3 v) { p->SetLocalScale(v); }, to, duration);
    return Handle(Finish<pb::Vector3>(t, &tr, ease, std::move(done)));
}

Handle AnchorPosTo(pb::RectTransform& rt, pb::Vector2 to, float duration, EaseFn ease, Done done) {
    Replace(&rt);
    pb::RectTransform* p = &rt;
    pb::Tween t = Manager().To([p] { return p->anchoredPosition(); }, [p](pb::Vector2 v) { p->SetAnchoredPosition(v); },
                               to, duration);
    return Handle(Finish<pb::Vector2>(t, &rt, ease, std::move(done)));
}

Handle MoveTo(pb::Transform& tr, pb::Vector3 to, float duration, EaseFn ease, Done done) {
    // Keyed by the game object, not the transform, because ScaleTo uses the transform: an object
    // can then move and scale at once.
    const void* key = tr.gameObject();
    Replace(key);
    pb::Transform* p = &tr;
    pb::Tween t = Manager().To([p] { return p->position(); }, [p](pb::Vector3 v) { p->SetPosition(v); }, to, duration);
    return Handle(Finish<pb::Vector3>(t, key, ease, std::move(done)));
}

Handle FadeTo(pb::CanvasGroup& g, float to, float duration, Done done) {
    Replace(&g);
    pb::CanvasGroup* p = &g;
    pb::Tween t = Manager().To([p] { return p->alpha(); }, [p](float v) { p->SetAlpha(v); }, to, duration);
    return Handle(Finish<float>(t, &g, Linear, std::move(done)));
}

Handle FadeTo(pb::Image& img, float to, float duration, Done done) {
    Replace(&img);
    pb::Image* p = &img;
    // The getter and setter pass whole colours while `to` is the alpha alone.
    pb::Tween t = Manager().ToAlpha([p] { return p->color; }, [p](pb::Color c) { p->color = c; }, to, duration);
    return Handle(Finish<pb::Color>(t, &img, Linear, std::move(done)));
}

void KillAll(pb::GameObject* target) {
    if (!target) return;
    pb::TweenManager& m = Manager();
    // The object is the key of Float and MoveTo, the transform that of ScaleTo, and the components
    // cover AnchorPosTo and both fades.
    m.KillTarget(target, false);
    m.KillTarget(&target->transform(), false);
    for (auto& c : target->components()) m.KillTarget(c.get(), false);
}

size_t runningCount() { return static_cast<size_t>(Manager().ActiveCount()); }

}  // namespace uianim
