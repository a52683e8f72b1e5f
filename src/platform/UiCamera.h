#pragma once
// What a camera sees, shared by the renderer and the coordinate conversions so both agree.
// The camera looks along its forward (+z) axis; screen pixels have their origin bottom-left.
#include "platform/Object.h"

namespace pb {

struct CameraView {
    Vector3 position;
    Quaternion rotation;
    float fieldOfView = 60;  // vertical, in degrees
    float nearClip = 0.3f, farClip = 1000;
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units

    // x, y: screen pixels; z: distance along the view axis.
    Vector3 WorldToScreenPoint(Vector3 world, Vector2 screen) const;
    // s.z is the distance along the view axis (0 gives the camera's own position in perspective).
    Vector3 ScreenToWorldPoint(Vector3 s, Vector2 screen) const;
};

class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClip = 0.3f, farClip = 1000;
    bool orthographic = false;
    float orthographicSize = 5;

    CameraView view() const;
    // Through the current screen size of the engine's input.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;

    // The first active camera on an object tagged "MainCamera", or null.
    static Camera* main();
};

}  // namespace pb
