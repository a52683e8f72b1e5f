#pragma once
// The few animations the interface plays (scale, anchored and world moves, fades, a plain float
// with a per-step callback), run by the engine's tween manager. Each animation belongs to a
// target object and dies with it; a new animation of the same kind on the same target replaces
// the old one without completing it.
#include <cstdint>
#include <functional>

#include "platform/Tween.h"
#include "platform/UiWidgets.h"

namespace uianim {

// Penner's easing equations (t from 0 to 1).
float Linear(float t);
float BackIn(float t);   // pulls back before moving
float BackOut(float t);  // overshoots the target, then settles
using EaseFn = float (*)(float);

using Done = std::function<void()>;

class Handle {
public:
    Handle() = default;
    explicit Handle(pb::Tween t) : t_(std::move(t)) {}
    void Kill() const { pb::Tween(t_).Kill(false); }  // stops without the completion callback
    bool active() const { return t_.IsActive() && !t_.IsComplete(); }

private:
    pb::Tween t_;
};

// The manager the animations run on: the engine's current one, else one of this game world
// driven by the frame loop's tween slot.
pb::TweenManager& Manager();

// A float from -> to; step gets each value, done runs once at the end. target may be null.
Handle Float(pb::GameObject* target, float from, float to, float duration, EaseFn ease, std::function<void(float)> step,
             Done done = {});
Handle ScaleTo(pb::Transform& t, pb::Vector3 to, float duration, EaseFn ease, Done done = {});
Handle AnchorPosTo(pb::RectTransform& rt, pb::Vector2 to, float duration, EaseFn ease, Done done = {});
Handle MoveTo(pb::Transform& t, pb::Vector3 to, float duration, EaseFn ease, Done done = {});
Handle FadeTo(pb::CanvasGroup& g, float to, float duration, Done done = {});
Handle FadeTo(pb::Image& img, float to, float duration, Done done = {});

// Stops every animation of the target (none completes).
void KillAll(pb::GameObject* target);
size_t runningCount();

}  // namespace uianim
