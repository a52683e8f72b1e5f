#pragma once
// A red envelope lying on the floor: spins and bobs until the robot collects it.
#include "platform/Object.h"
#include "platform/Physics.h"

namespace pb::maze {

class CoinController : public Component {
public:
    bool stop = false;  // ends the bob at its next step; nothing sets it

    static constexpr float kSpinPerFrame = 2.5f;
    static constexpr float kBobDepth = 0.2f;
    static constexpr float kBobHalf = 0.5f;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider* other) override;

private:
    bool bobbing_ = false;
    bool down_ = true;
    float from_ = 0, to_ = 0, elapsed_ = 0;
};

}  // namespace pb::maze
