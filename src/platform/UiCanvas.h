#pragma once
// The interface canvas: a 720 x 1280 reference rectangle scaled to the window, hit testing of
// touches, the event pass that turns the first touch into clicks and drags, and the
// conversions between screen pixels and canvas units.
//
// Spaces: screen pixels have their origin bottom-left. The canvas object sits at the screen's
// centre scaled by scaleFactor, so a widget's world position is its screen position in pixels.
// Canvas points are canvas units with the origin at the canvas's lower-left corner, y up.
//
// A renderer draws a canvas by ForEachInDrawOrder: parents before children, siblings in order;
// later draws cover earlier ones, and hit testing takes the last one under the touch.
#include <functional>
#include <vector>

#include "platform/UiWidgets.h"

namespace pb {

class Canvas : public Component {
public:
    Vector2 referenceResolution{720, 1280};
    float matchWidthOrHeight = 0.5f;  // 0 fits the width, 1 the height, between: a blend
    int sortingOrder = 0;             // higher canvases take touches first and draw last

    void Awake() override;
    void Update() override;
    // Re-reads the screen size; children keep their anchored positions (their rectangles follow).
    void UpdateScale();
    float scaleFactor() const { return scale_; }
    Vector2 size() const { return size_; }  // in canvas units

    Vector2 ScreenToCanvas(Vector2 screen) const { return scale_ > 0 ? screen / scale_ : Vector2{}; }
    Vector2 CanvasToScreen(Vector2 canvas) const { return canvas * scale_; }

    // The topmost touch-taking graphic under a screen point, or null.
    Graphic* Raycast(Vector2 screen) const;
    // The selectable that handles a touch there (it may be not interactable), or null.
    Selectable* RaycastSelectable(Vector2 screen) const;

    // Visits the active objects of the canvas in draw order; returning false skips the children.
    void ForEachInDrawOrder(const std::function<bool(GameObject*)>& visit) const;

    // Active canvases, the one that takes touches first first.
    static std::vector<Canvas*> All();

private:
    float scale_ = 1;
    Vector2 size_{720, 1280};
    Vector2 screen_{0, 0};
};

// The screen centre of a widget (its rectangle's centre), in pixels.
Vector2 ScreenCenterOf(const RectTransform& rt);

// Turns the first touch into clicks (press and release on the same selectable) and drags of
// scroll views, once a frame. One per game; extra ones stay idle.
class UiInputModule : public Component {
public:
    float dragThreshold = 10;  // screen pixels before a press becomes a drag
    void Update() override;

    // The selectable that would take a tap at a screen point, over every canvas.
    static Selectable* SelectableAt(Vector2 screen);
    static Graphic* GraphicAt(Vector2 screen);
    // Whether the current touch began over a touch-taking widget (the maze ignores those).
    static bool pointerOverUi() { return overUi_; }
    // The last selectable that got a click (for tests and the script runner).
    static uint64_t lastClickedObject() { return lastClicked_; }
    static void ClearLastClicked() { lastClicked_ = 0; }

private:
    uint64_t pressObject_ = 0;
    uint64_t scrollObject_ = 0;
    Vector2 pressPos_{};
    bool dragging_ = false;
    static inline bool overUi_ = false;
    static inline uint64_t lastClicked_ = 0;
};

}  // namespace pb
