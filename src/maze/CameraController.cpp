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

namespace {
// The range of sideways offsets d for which every point (a, z) seen at depth z - dz lies within
// [lo, hi] of the normalised screen (a - d) / (z - dz).
struct Span {
    float low = -1e30f, high = 1e30f;
    bool ok() const { return low <= high; }
};
Span Offsets(const std::vector<Vector3>& cam, float dz, float lo, float hi, bool vertical) {
    Span s;
    for (const Vector3& p : cam) {
        float a = vertical ? p.y : p.x, z = p.z - dz;
        s.low = std::max(s.low, a - hi * z);
        s.high = std::min(s.high, a - lo * z);
    }
    return s;
}
}  // namespace

Vector3 FitCameraToArea(const CameraView& view, const std::vector<Vector3>& points, const RoomScreenArea& area) {
    float w = area.screen.x, h = area.screen.y;
    float t = std::tan(view.fieldOfView * kDeg2Rad / 2);
    if (points.empty() || view.orthographic || w <= 0 || h <= 0 || t <= 0 || area.right <= area.left ||
        area.bottom <= area.top)
        return view.position;
    float halfW = w / 2, halfH = h / 2;
    // The area in normalised screen units (x / z and y / z in the camera's frame, y up).
    float u0 = (area.left - halfW) / halfH * t, u1 = (area.right - halfW) / halfH * t;
    float v0 = (halfH - area.bottom) / halfH * t, v1 = (halfH - area.top) / halfH * t;
    Quaternion inv = view.rotation.Inverse();
    std::vector<Vector3> cam;
    cam.reserve(points.size());
    float nearest = 1e30f;
    for (const Vector3& p : points) {
        cam.push_back(inv * (p - view.position));
        nearest = std::min(nearest, cam.back().z);
    }
    auto fits = [&](float dz) { return Offsets(cam, dz, u0, u1, false).ok() && Offsets(cam, dz, v0, v1, true).ok(); };
    // Forward steps dz (negative: back). Pulling back only widens what is seen, so the nearest
    // stand that fits is found by halving; never in front of the file's stand, never so near that
    // a point crosses the near plane.
    float high = std::min(0.f, nearest - view.nearClip - 0.01f), low = high - 1.f;
    while (!fits(low) && low > -1e5f) low = high - (high - low) * 2.f;
    if (!fits(low)) return view.position;
    if (!fits(high)) {
        for (int i = 0; i < 60; ++i) {
            float mid = (low + high) / 2;
            (fits(mid) ? low : high) = mid;
        }
        high = low;
    }
    Span sx = Offsets(cam, high, u0, u1, false), sy = Offsets(cam, high, v0, v1, true);
    Vector3 d{(sx.low + sx.high) / 2, (sy.low + sy.high) / 2, high};
    return view.position + view.rotation * d;
}

}  // namespace pb::maze
