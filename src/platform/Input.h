#pragma once
// The input model: the first touch with its phases (the mouse on a desktop), the back key and
// the swipe keys. A backend or a script feeds it between frames; the frame loop takes a
// snapshot before the per-frame hooks so every component sees the same input.
#include <optional>

#include "platform/Math.h"

namespace pb {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // screen pixels, origin bottom-left
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class Key { Back, Left, Right, Up, Down, F5 };

class Input {
public:
    // Fed by backends and scripts (screen pixels, origin bottom-left).
    void PointerDown(Vector2 pos);
    void PointerMove(Vector2 pos);
    void PointerUp();
    void KeyPress(Key k);

    // The frame loop's snapshot.
    void BeginFrame();

    int touchCount() const { return touch_ ? 1 : 0; }
    Touch GetTouch(int index) const { return touch_.value_or(Touch{}); }
    bool GetKeyDown(Key k) const { return (keysDown_ & (1u << static_cast<unsigned>(k))) != 0; }
    // Touches that began this frame, for UI hit tests.
    bool pointerDownThisFrame() const { return touch_ && touch_->phase == TouchPhase::Began; }
    bool pointerUpThisFrame() const { return touch_ && (touch_->phase == TouchPhase::Ended); }

    Vector2 screenSize() const { return screen_; }
    void SetScreenSize(Vector2 s) { screen_ = s; }

private:
    struct Pending {
        bool down = false, up = false;
        std::optional<Vector2> pos;
    } pending_;
    bool held_ = false;
    Vector2 pos_{}, lastPos_{};
    std::optional<Touch> touch_;
    unsigned keysPending_ = 0, keysDown_ = 0;
    Vector2 screen_{720, 1280};
};

}  // namespace pb
