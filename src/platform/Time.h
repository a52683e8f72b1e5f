#pragma once
// The one clock of a frame: game time (scaled), real time, frame count and fixed step.
namespace pb {

struct Time {
    float deltaTime = 0;           // scaled seconds of this frame
    float unscaledDeltaTime = 0;   // real seconds of this frame
    float fixedDeltaTime = 0.02f;  // one physics step
    float time = 0;                // scaled seconds since start (fixedTime while a step runs)
    float unscaledTime = 0;        // real seconds since start, as the frame loop counts them
    float fixedTime = 0;           // scaled seconds of the physics steps taken
    double realtimeSinceStartup = 0;
    int frameCount = 0;
    float timeScale = 1;
    int targetFrameRate = -1;
    float maximumDeltaTime = 1.f / 3.f;  // a stalled frame is not caught up beyond this
    bool inFixedTimeStep = false;
};

}  // namespace pb
