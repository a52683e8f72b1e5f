#pragma once
// Two attention wobbles for interface elements: a never-ending scale shake (HuangdongScript)
// and a never-ending swing (YaoBaiScript).
#include "platform/Object.h"
#include "platform/Tween.h"

namespace pb::maze {

class HuangdongScript : public Component {
public:
    Transform* t = nullptr;
    void Start() override;
    void OnDestroy() override { tween_.Kill(); }
    Tween tween_;
};

class YaoBaiScript : public Component {
public:
    Transform* t = nullptr;
    void Start() override;
    void OnDestroy() override { tween_.Kill(); }
    Tween tween_;
};

}  // namespace pb::maze
