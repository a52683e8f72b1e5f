/*
 * Makes the furniture around an obstacle hop once for each check. Enter contacts collect the
 * JumpObjs of objects tagged "Obstacle"; Check arms the obstacle and turns stay contacts on; the
 * next stay contact with such an object makes the collected ones jump and disarms it again.
 * TriggerRelay passes a child's contacts to the same two handlers, so both colliders feed one
 * list.
 */
#include "maze/HoppingObstacle.h"

#include <algorithm>

#include "maze/JumpObjs.h"
#include "maze/RobotController.h"
#include "platform/Engine.h"

namespace pb::maze {

// Stay contacts matter only while isCheck is set; the rest of the time they are not dispatched.
void SpecilalObstacle::Listen(bool on) {
    // The obstacle and its relays are switched together, inactive children included; a relay left
    // off would pass on no stay contacts.
    ListenForStay(on);
    for (TriggerRelay* r : gameObject()->GetComponentsInChildren<TriggerRelay>(true)) r->ListenForStay(on);
}

void SpecilalObstacle::Check() {
    isCheck = true;
    Listen(true);
}

void SpecilalObstacle::Awake() { ListenForStay(isCheck); }

void SpecilalObstacle::Start() {
    // The robot is looked up by tag after half a second; until then, or when there is no such
    // object, robotController is null.
    WaitSeconds(0.5f, [this] {
        if (GameObject* p = engine().FindWithTag("Player")) robotController = p->GetComponent<RobotController>();
    });
}

void SpecilalObstacle::OnTriggerEnter(Collider* other) {
    GameObject* go = other->gameObject();
    if (!go->CompareTag("Obstacle")) return;
    // An obstacle without JumpObjs adds one empty entry, once.
    JumpObjs* j = go->GetComponent<JumpObjs>();
    if (std::find(jumpObjs.begin(), jumpObjs.end(), j) == jumpObjs.end()) jumpObjs.push_back(j);
}

void SpecilalObstacle::OnTriggerStay(Collider* other) {
    if (!other->gameObject()->CompareTag("Obstacle") || !isCheck) return;
    for (JumpObjs* j : jumpObjs)
        if (j) j->Jump();
    // Disarmed after the first matching contact, so later stay contacts do not start the hops
    // again.
    isCheck = false;
    Listen(false);
}

SpecilalObstacle* TriggerRelay::Target(Collider* other) const {
    Transform* parent = transform().parent();
    if (!parent || other->gameObject() == parent->gameObject()) return nullptr;
    return parent->gameObject()->GetComponent<SpecilalObstacle>();
}

void TriggerRelay::Awake() {
    Transform* parent = transform().parent();
    auto* s = parent ? parent->gameObject()->GetComponent<SpecilalObstacle>() : nullptr;
    // Starts in step with the parent, so a relay that wakes after Check still listens.
    ListenForStay(s && s->isCheck);
}

void TriggerRelay::OnTriggerEnter(Collider* other) {
    // This is a direct call, not one dispatched by the engine, so whether the parent is active and
    // enabled is tested here.
    if (auto* s = Target(other); s && s->isActiveAndEnabled()) s->OnTriggerEnter(other);
}

void TriggerRelay::OnTriggerStay(Collider* other) {
    if (auto* s = Target(other); s && s->isActiveAndEnabled()) s->OnTriggerStay(other);
}

}  // namespace pb::maze
