#pragma once
// Furniture that makes the furniture around it hop when the robot bumps into it. Its reach is a
// trigger on a child kept out of ray casts (the robot's ray must see the furniture itself); the
// child hands its contacts on with TriggerRelay.
#include <vector>

#include "platform/Object.h"
#include "platform/Physics.h"

namespace pb::maze {

class JumpObjs;
class RobotController;

class SpecilalObstacle : public Component {
public:
    RobotController* robotController = nullptr;
    bool isCheck = false;  // set through Check(), so that the stay contacts are listened to
    bool isadd = false;    // kept, not used
    std::vector<JumpObjs*> jumpObjs;

    // The robot stopped against it: the next stay contact with furniture makes that hop.
    void Check();

    void Awake() override;
    void Start() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerStay(Collider* other) override;

private:
    void Listen(bool on);
};

// On the reach child: passes its trigger contacts to the SpecilalObstacle of its parent,
// leaving out the parent's own collider.
class TriggerRelay : public Component {
public:
    void Awake() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerStay(Collider* other) override;

private:
    SpecilalObstacle* Target(Collider* other) const;
};

}  // namespace pb::maze
