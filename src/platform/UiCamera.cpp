/*
 * Converts points between world space and screen pixels for perspective and orthographic cameras.
 * Camera takes a fresh CameraView snapshot for each conversion and passes it the input's screen
 * size, so changes to the transform or fields count at once. The two conversions are inverses as
 * long as their scale factors are defined.
 */
#include "platform/UiCamera.h"

#include <cmath>

#include "platform/Engine.h"

namespace pb {

Vector3 CameraView::WorldToScreenPoint(Vector3 world, Vector2 screen) const {
    Vector3 p = rotation.Inverse() * (world - position);
    float halfH = screen.y / 2, halfW = screen.x / 2;
    if (orthographic) {
        float k = orthographicSize > 0 ? halfH / orthographicSize : 0;
        return {halfW + p.x * k, halfH + p.y * k, p.z};
    }
    float t = std::tan(fieldOfView * kDeg2Rad / 2);
    if (std::fabs(p.z) < 1e-6f || t <= 0) return {halfW, halfH, p.z};
    // Pixels per world unit at this depth, from the height alone and used for both axes. A point
    // behind the camera has negative z and comes out mirrored, so callers must check the returned
    // z.
    float k = halfH / (p.z * t);
    return {halfW + p.x * k, halfH + p.y * k, p.z};
}

Vector3 CameraView::ScreenToWorldPoint(Vector3 s, Vector2 screen) const {
    float halfH = screen.y / 2, halfW = screen.x / 2;
    Vector3 p;
    if (orthographic) {
        // World units per pixel: size 5 on a 1280 pixel high screen gives 5 / 640. A screen
        // without height gives 0 instead of a division by zero.
        float k = halfH > 0 ? orthographicSize / halfH : 0;
        p = {(s.x - halfW) * k, (s.y - halfH) * k, s.z};
    } else {
        float t = std::tan(fieldOfView * kDeg2Rad / 2);
        float k = halfH > 0 ? s.z * t / halfH : 0;
        p = {(s.x - halfW) * k, (s.y - halfH) * k, s.z};
    }
    return position + rotation * p;
}

CameraView Camera::view() const {
    CameraView v;
    v.position = transform().position();
    v.rotation = transform().rotation();
    v.fieldOfView = fieldOfView;
    v.nearClip = nearClip;
    v.farClip = farClip;
    v.orthographic = orthographic;
    v.orthographicSize = orthographicSize;
    return v;
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return view().WorldToScreenPoint(world, engine().input().screenSize());
}
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return view().ScreenToWorldPoint(screen, engine().input().screenSize());
}

Camera* Camera::main() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    for (Camera* c : e->FindObjectsOfType<Camera>())
        if (c->enabled() && c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
}

}  // namespace pb
