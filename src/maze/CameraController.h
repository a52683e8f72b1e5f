#pragma once
// A camera that follows a player transform with critically damped smoothing and can shake;
// it moves only while GameManager is Playing. The game's own scene does not use it.
#include <vector>

#include "maze/MazeImports.h"
#include "platform/Object.h"
#include "platform/UiCamera.h"

namespace pb::maze {

class CameraController : public Component {
public:
    Transform* playerTransform = nullptr;
    Vector3 velocity;
    Vector3 originalDistance;
    float smoothTime = 0.1f;
    float shakeDuration = 0.1f;
    float shakeAmount = 0.2f;
    float decreaseFactor = 0.3f;
    Vector3 originalPos;
    float currentShakeDuration = 0;
    float currentDistance = 0;  // kept, not used

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void FixPosition();
    void ShakeCamera();
    bool shaking() const { return shaking_; }

    // Critically damped approach of current towards target (smooth time, velocity state).
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float dt);

private:
    void Measure();
    bool PlayerAlive() const;
    int listener_ = 0;
    bool shaking_ = false;
};

// Where a camera must stand, turned and zoomed as `view` is, so that every point of `points`
// appears inside `area`: moved along its own axes only, as near as the points allow but never
// nearer than `view` stands, and centred so the outermost points keep equal margins. An empty
// area, no points or an orthographic view give the view's own position back.
Vector3 FitCameraToArea(const CameraView& view, const std::vector<Vector3>& points, const RoomScreenArea& area);

}  // namespace pb::maze
