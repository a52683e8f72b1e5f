#include "maze/CameraController.h"

#include <algorithm>
#include <cmath>

#include "maze/GameManager.h"
#include "platform/Engine.h"
#include "platform/Random.h"

namespace pb::maze {

Vector3 CameraController::SmoothDamp(Vector3 current, Vector3 target, Vector3& vel, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * dt;
    float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    Vector3 temp = (vel + change * omega) * dt;
    vel = (vel - temp * omega) * exp;
    Vector3 out = target + (change + temp) * exp;
    // Never overshoot the target.
    if (Vector3::Dot(target - current, out - target) > 0) {
        out = target;
        vel = (out - target) / std::max(dt, 1e-6f);
    }
    return out;
}

bool CameraController::PlayerAlive() const {
    return playerTransform && engine().IsAlive(playerTransform->gameObject());
}

void CameraController::Measure() {
    WaitSeconds(0.05f, [this] {
        if (PlayerAlive()) originalDistance = transform().position() - playerTransform->position();
    });
}

void CameraController::Start() { Measure(); }

void CameraController::OnEnable() {
    if (GameManager::Instance) listener_ = GameManager::Instance->AddCharacterListener([this] { Measure(); });
}

void CameraController::OnDisable() {
    if (GameManager::Instance && listener_) GameManager::Instance->RemoveCharacterListener(listener_);
    listener_ = 0;
}

void CameraController::Update() {
    float dt = engine().time().deltaTime;
    if (shaking_) {
        if (currentShakeDuration > 0) {
            // A random point inside the unit sphere.
            Vector3 r;
            do {
                r = {random::Range(-1.f, 1.f), random::Range(-1.f, 1.f), random::Range(-1.f, 1.f)};
            } while (r.SqrMagnitude() > 1.f);
            transform().SetPosition(originalPos + r * shakeAmount);
            currentShakeDuration -= dt * decreaseFactor;
        } else {
            transform().SetPosition(originalPos);
            shaking_ = false;
        }
        return;
    }
    if (GameManager::Instance && GameManager::Instance->gameState == GameState::Playing && PlayerAlive()) {
        transform().SetPosition(SmoothDamp(transform().position(), playerTransform->position() + originalDistance,
                                           velocity, smoothTime, dt));
    }
}

void CameraController::FixPosition() {
    if (PlayerAlive()) transform().SetPosition(playerTransform->position() + originalDistance);
}

void CameraController::ShakeCamera() {
    originalPos = transform().position();
    currentShakeDuration = shakeDuration;
    shaking_ = true;
}

}  // namespace pb::maze
