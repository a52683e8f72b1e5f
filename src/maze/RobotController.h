#pragma once
// The robot: reads a swipe while at rest, then slides each physics step, speeding up, until
// furniture or a wall is less than one unit ahead, and snaps back to the centre of the last
// tile it entered. Tiles paint themselves when it enters them.
#include <memory>

#include "maze/PlayerDirection.h"
#include "platform/Object.h"
#include "platform/Physics.h"

namespace pb::maze {

class Cat;

class RobotController : public Component {
public:
    float speed = 13.f;
    Vector3 direction;
    Vector3 snapPos;
    bool isStop = true;
    bool isCat = false;
    Cat* cat = nullptr;
    // Canvas units of the 720 x 1280 reference screen; scaled to the real screen.
    float minSwipeDistance = 40.f;
    float swipeStartTime = 0, swipeEndTime = 0, swipeTime = 0;
    Vector2 startSwipePosition, endSwipePosition;
    float swipeLength = 0;
    PlayerDirection playerDirection = PlayerDirection::Null;
    bool isAnim = false;
    float maxSwipeTime = 0.5f;  // kept, not used
    bool isPenzhuang = false;   // kept, not used

    static constexpr float kRestSpeed = 13.f;
    static constexpr float kAcceleration = 20.f;
    static constexpr float kRayLength = 5.f;
    static constexpr float kStopDistance = 1.f;
    static constexpr int kHorizontalConstraints = 124;
    static constexpr int kVerticalConstraints = 118;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider* other) override;
    void OnDestroy() override;

    // The swipe threshold in screen pixels for the current screen size.
    float MinSwipePixels() const;
    // Decides a swipe of screen extent d (y up); true when it starts a slide.
    bool DecideSwipe(Vector2 d);
    // A swipe in a heading, as the simulation and desktop keys send it (same rules as a touch).
    bool SwipeToward(PlayerDirection heading);

private:
    void ReadSwipe();
    void AfterSwipe();
    void Bump(GameObject* hit);

    // Callbacks of tweens and timers check this before touching the robot.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace pb::maze
