#pragma once
// A cat to rescue: jumps onto the robot that touches it and rides along.
#include <memory>
#include <string>

#include "platform/Object.h"
#include "platform/Physics.h"

namespace pb::maze {

// The cat's animation player: the state it was last told to play.
struct CatAnimator {
    std::string state = "Cats_a1_Idle";
    void Play(const std::string& s) { state = s; }
};

class Cat : public Component {
public:
    CatAnimator ani;
    bool isSetPos = true;
    Quaternion pos;  // kept, not used

    void OnTriggerEnter(Collider* other) override;
    void OnDestroy() override { life_.reset(); }
    // Turned on the robot's next accepted swipe; then it no longer reacts.
    void SetRotation(Transform& robot);

private:
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace pb::maze
