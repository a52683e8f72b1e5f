#include "maze/JumpObjs.h"

#include <memory>

#include "maze/MazeMotion.h"

namespace pb::maze {

void JumpObjs::Jump() {
    if (isShowAni) return;
    isShowAni = true;
    GameObject* go = gameObject();
    Vector3 p = transform().localPosition();
    motion::JumpLocal(go, p + Vector3{0, 2, 0}, 0.5f, 1, 0.3f, [go, p] {
        // The tween dies with its object, so go is alive here.
        go->transform().SetLocalPosition(p);
        if (auto* j = go->GetComponent<JumpObjs>()) j->isShowAni = false;
    });
}

}  // namespace pb::maze
