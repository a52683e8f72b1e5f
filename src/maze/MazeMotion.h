#pragma once
// Tweens on the room's objects. Each tween is tied to its object and killed when the object is
// destroyed, so a rebuilt room never leaves a tween writing into a freed object. Without a
// tween manager the motion jumps to its end and its callback runs at once.
#include <functional>

#include "platform/Object.h"
#include "platform/Tween.h"

namespace pb::maze::motion {

// Local scale to `to` in duration seconds, linear.
Tween ScaleTo(GameObject* go, Vector3 to, float duration, std::function<void()> done = {});
// Local scale up to `to` and back to where it was, each half in half seconds, linear.
Tween ScaleToAndBack(GameObject* go, Vector3 to, float half, std::function<void()> done = {});
// A jump of the local position to endLocal, linear.
Tween JumpLocal(GameObject* go, Vector3 endLocal, float power, int jumps, float duration,
                std::function<void()> done = {});

}  // namespace pb::maze::motion
