#include "maze/Cat.h"

#include "platform/Engine.h"
#include "time/TimeApi.h"

namespace pb::maze {

void Cat::OnTriggerEnter(Collider* other) {
    GameObject* robot = other->gameObject();
    if (!robot->CompareTag("Player")) return;
    engine().audio().Play("被拯救时音效");
    ani.Play("Cats_a1_Jump01");
    transform().SetParent(&robot->transform(), true);
    transform().SetLocalPosition({0, 0.278f, 0});
    std::weak_ptr<int> life = life_;
    TimerSystem::Instance().AddTimeTask(
        [this, life] {
            if (!life.expired()) ani.Play("Cats_a1_Idle");
        },
        1.f);
}

void Cat::SetRotation(Transform& robot) {
    Quaternion q = robot.rotation();
    // The quaternion's parts taken as degrees, as the original turn did: within a degree of a
    // quarter turn about the vertical relative to the robot.
    transform().SetLocalEulerAngles({q.x, q.y + 90.f, q.z});
    isSetPos = false;
    if (auto* c = gameObject()->GetComponent<BoxCollider>()) c->SetEnabled(false);
}

}  // namespace pb::maze
