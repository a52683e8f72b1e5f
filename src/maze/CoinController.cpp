/*
 * Spins its object a fixed angle per update and bobs it in timed linear legs from the height Start
 * records, until a collider tagged Player touches it and it is counted, sounded and deactivated.
 */
#include "maze/CoinController.h"

#include <algorithm>

#include "maze/MazeImports.h"
#include "platform/Engine.h"

namespace pb::maze {

void CoinController::Start() {
    bobbing_ = true;
    down_ = true;
    from_ = transform().localPosition().y;
    to_ = from_ - kBobDepth;
    elapsed_ = 0;
}

void CoinController::Update() {
    transform().SetLocalRotation(transform().localRotation() * Quaternion::AngleAxis(kSpinPerFrame, Vector3::Up()));
    if (!bobbing_) return;
    if (stop) {
        bobbing_ = false;
        return;
    }
    elapsed_ += engine().time().deltaTime;
    // The cap makes a leg end exactly on to_ even after a long frame; 0.25 s into a leg gives 0.5,
    // half the drop.
    float f = std::min(elapsed_ / kBobHalf, 1.f);
    Vector3 p = transform().localPosition();
    p.y = from_ + (to_ - from_) * f;
    transform().SetLocalPosition(p);
    if (f >= 1.f) {
        // Down, then back up; the next cycle starts from the height reached.
        elapsed_ = 0;
        // From height 1.0 the first leg ends at 0.8, and the swap sends the next one back up to
        // 1.0.
        if (down_) {
            std::swap(from_, to_);
        } else {
            from_ = p.y;
            to_ = p.y - kBobDepth;
        }
        down_ = !down_;
    }
}

void CoinController::OnTriggerEnter(Collider* other) {
    if (!other->gameObject()->CompareTag("Player")) return;
    MazeImports::Get().addDayTaskLevelHb();
    engine().audio().Play("吃红包");
    gameObject()->SetActive(false);
}

}  // namespace pb::maze
