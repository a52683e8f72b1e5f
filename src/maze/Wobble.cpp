/*
 * Starts endless tweens on an element's own transform and keeps the handle for OnDestroy to kill;
 * without a current TweenManager, Start leaves the element still.
 */
#include "maze/Wobble.h"

namespace pb::maze {

void HuangdongScript::Start() {
    t = &transform();
    TweenManager* m = TweenManager::Current();
    if (!m) return;
    Transform* tr = t;
    tween_ = m->Shake([tr] { return tr->localScale(); }, [tr](Vector3 v) { tr->SetLocalScale(v); }, 6.f, 0.15f, 2, 20.f,
                      true)
                 .SetLoops(-1, LoopType::Yoyo)
                 .SetTarget(gameObject());
}

void YaoBaiScript::Start() {
    t = &transform();
    TweenManager* m = TweenManager::Current();
    if (!m) return;
    Transform* tr = t;
    auto get = [tr] { return tr->localRotation(); };
    auto set = [tr](Quaternion q) { tr->SetLocalRotation(q); };
    // Each swing keeps the library's default easing.
    Sequence s = m->CreateSequence();
    // Appended steps play one after the other, so the element turns toward 10 degrees about z,
    // then toward -10, before the loop restarts.
    s.Append(m->Rotate(get, set, {0, 0, 10}, 1.f));
    s.Append(m->Rotate(get, set, {0, 0, -10}, 1.f));
    s.SetLoops(-1, LoopType::Restart).SetTarget(gameObject());
    tween_ = s;
}

}  // namespace pb::maze
