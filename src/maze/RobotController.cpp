#include "maze/RobotController.h"

#include <algorithm>
#include <cmath>

#include "maze/Cat.h"
#include "maze/HoppingObstacle.h"
#include "maze/LevelsManager.h"
#include "maze/MazeImports.h"
#include "maze/MazeMotion.h"
#include "platform/Engine.h"
#include "platform/Particles.h"

namespace pb::maze {

namespace {
bool Won() { return LevelsManager::instance && LevelsManager::instance->IsWin(); }
}  // namespace

void RobotController::Start() {
    // Taken before the first frame: the level flow places the robot right after making it.
    snapPos = transform().position();
    playerDirection = PlayerDirection::Null;
    isStop = true;
}

void RobotController::OnDestroy() { life_.reset(); }

float RobotController::MinSwipePixels() const {
    // The canvas scaler matches width and height half and half against 720 x 1280.
    Vector2 s = engine().input().screenSize();
    if (s.x <= 0 || s.y <= 0) return minSwipeDistance;
    return minSwipeDistance * std::sqrt((s.x / 720.f) * (s.y / 1280.f));
}

void RobotController::Update() {
    if (MazeImports::Get().isPlaying() && isStop && !Won()) ReadSwipe();
    if (isStop) transform().SetPosition(snapPos);
}

void RobotController::ReadSwipe() {
    Input& in = engine().input();
    // Desktop: the arrow keys are swipes.
    const std::pair<Key, PlayerDirection> keys[] = {{Key::Left, PlayerDirection::Left},
                                                    {Key::Right, PlayerDirection::Right},
                                                    {Key::Up, PlayerDirection::Up},
                                                    {Key::Down, PlayerDirection::Down}};
    for (auto [k, h] : keys)
        if (in.GetKeyDown(k)) {
            SwipeToward(h);
            return;
        }
    if (in.touchCount() == 0) return;
    Touch t = in.GetTouch(0);
    float now = engine().time().time;
    if (t.phase == TouchPhase::Began) {
        swipeStartTime = now;
        startSwipePosition = t.position;
    } else if (t.phase == TouchPhase::Moved) {
        swipeEndTime = now;
        endSwipePosition = t.position;
        swipeTime = swipeEndTime - swipeStartTime;
        swipeLength = Vector2::Distance(startSwipePosition, endSwipePosition);
        if (swipeLength > MinSwipePixels()) {
            DecideSwipe(endSwipePosition - startSwipePosition);
            // A finger that keeps moving gives the next swipe from here once the robot rests.
            startSwipePosition = t.position;
            AfterSwipe();
        }
    }
}

void RobotController::AfterSwipe() {
    if (MazeImports::Get().shownLevel() <= 2) MazeImports::Get().hideGuide();
    if (isCat) {
        if (cat && engine().IsAlive(cat->gameObject())) cat->SetRotation(transform());
        isCat = false;
    }
}

bool RobotController::SwipeToward(PlayerDirection heading) {
    if (!MazeImports::Get().isPlaying() || !isStop || Won()) return false;
    Vector2 d;
    switch (heading) {
        case PlayerDirection::Left: d = {-1, 0}; break;
        case PlayerDirection::Right: d = {1, 0}; break;
        case PlayerDirection::Up: d = {0, 1}; break;
        case PlayerDirection::Down: d = {0, -1}; break;
        case PlayerDirection::Null: return false;
    }
    bool accepted = DecideSwipe(d);
    AfterSwipe();
    return accepted;
}

bool RobotController::DecideSwipe(Vector2 d) {
    PlayerDirection heading;
    float yaw;
    Vector3 dir;
    bool horizontal;
    if (std::fabs(d.x) > std::fabs(d.y)) {
        horizontal = true;
        if (d.x > 0 && playerDirection != PlayerDirection::Right) {
            heading = PlayerDirection::Right, yaw = 0, dir = Vector3::Right();
        } else if (d.x < 0 && playerDirection != PlayerDirection::Left) {
            heading = PlayerDirection::Left, yaw = 180, dir = Vector3::Left();
        } else {
            return false;
        }
    } else if (std::fabs(d.x) < std::fabs(d.y)) {
        horizontal = false;
        if (d.y > 0 && playerDirection != PlayerDirection::Up) {
            heading = PlayerDirection::Up, yaw = -90, dir = Vector3::Forward();
        } else if (d.y < 0 && playerDirection != PlayerDirection::Down) {
            heading = PlayerDirection::Down, yaw = 90, dir = Vector3::Back();
        } else {
            return false;
        }
    } else {
        return false;  // exactly diagonal: no heading
    }
    engine().audio().Play("滑动");
    playerDirection = heading;
    transform().SetLocalEulerAngles({0, yaw, 0});
    direction = dir;
    if (auto* rb = gameObject()->GetComponent<Rigidbody>()) {
        rb->constraints = RigidbodyConstraintsNone;
        rb->constraints = horizontal ? kHorizontalConstraints : kVerticalConstraints;
    }
    // Every slide starts from the resting speed, even when the swipe comes in the same frame
    // as the last stop (before a physics step at rest has reset it): chained slides would
    // otherwise keep speeding up until one step jumps a whole tile.
    speed = kRestSpeed;
    isStop = false;
    return true;
}

void RobotController::FixedUpdate() {
    float dt = engine().time().fixedDeltaTime;
    speed += kAcceleration * dt;
    RaycastHit hit;
    bool got = !isStop && PhysicsWorld::Of(engine()).Raycast(transform().position() + Vector3{0, 0.1f, 0}, direction,
                                                             &hit, kRayLength);
    if (!got || isStop) {
        speed = kRestSpeed;
        transform().SetPosition(snapPos);
        return;
    }
    GameObject* other = hit.gameObject();
    if (hit.distance < kStopDistance && (other->CompareTag("Obstacle") || other->CompareTag("Edge"))) {
        if (other->CompareTag("Obstacle")) {
            if (!isAnim) Bump(other);
            if (auto* special = other->GetComponent<SpecilalObstacle>()) special->Check();
        }
        transform().SetPosition(snapPos);
        direction = Vector3::Zero();
        isStop = true;
        pb::fx::Effects().Note("robot_stop", gameObject()->id(), 0.2f);  // its squash, drawn
        return;
    }
    float step = speed * dt;
    // Past 40 tiles or so a step gets close to a tile long, and could carry the robot into the
    // furniture or wall ahead before its ray sees it less than a tile away. Such a step ends where
    // the robot reaches the blocker; the tiles on the way are painted by the sweep, and the next
    // step stops it on the last free tile as ever. Shorter steps never reach a blocker.
    if (step > 0.5f) {
        RaycastHit solid;
        Vector3 origin = transform().position() + Vector3{0, 0.1f, 0};
        if (PhysicsWorld::Of(engine()).Raycast(origin, direction, &solid, step, kDefaultRaycastLayers, false) &&
            (solid.gameObject()->CompareTag("Obstacle") || solid.gameObject()->CompareTag("Edge")))
            step = std::max(0.f, solid.distance - 0.01f);
    }
    transform().SetPosition(transform().position() + direction * step);
    if (LevelsManager::instance) LevelsManager::instance->CheckMat();
}

void RobotController::Bump(GameObject* hit) {
    isAnim = true;
    GameObject* target = hit->transform().childCount() > 0 ? hit->transform().children()[0]->gameObject() : hit;
    Vector3 s = target->transform().localScale();
    motion::ScaleToAndBack(target, s + Vector3{0.2f, 0.2f, 0.2f}, 0.15f);
    std::weak_ptr<int> life = life_;
    motion::JumpLocal(hit, hit->transform().localPosition(), 0.25f, 1, 0.3f, [this, life] {
        if (!life.expired()) isAnim = false;
    });
}

void RobotController::OnTriggerEnter(Collider* other) {
    GameObject* go = other->gameObject();
    if (go->CompareTag("Cat")) {
        if (auto* c = go->GetComponent<Cat>()) {
            cat = c;
            isCat = true;
        }
    }
    if (go->CompareTag("Tile")) {
        Vector3 p = go->transform().position();
        snapPos = {p.x, 1.1f, p.z};
    }
    if (go->CompareTag("Dirt")) go->SetActive(false);
    if (go->CompareTag("Gold")) {
        MazeImports& s = MazeImports::Get();
        // The level red-envelope bar gains at the pick-up, in the level that earned it; the flight
        // only shows it. One that lands after the bar was emptied for the next level (a quick
        // win and close) adds nothing there, and a kill during the flight loses nothing.
        s.hbLevelFill(0.1f);
        if (s.goldFlight) s.goldFlight(transform().position(), [] { MazeImports::Get().updateLevelEnvelopeBar(); });
        else s.updateLevelEnvelopeBar();
    }
}

}  // namespace pb::maze
