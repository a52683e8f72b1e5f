#pragma once
// The rectangle of a widget: anchors in the parent's rectangle, a pivot, a size and the anchored
// position (the pivot's offset from the anchor point). The object's local position is the stored
// truth; the anchored position is read and written through it, so world moves and anchored moves
// agree. A parent without a rectangle counts as an empty rectangle at its origin.
//
// Whenever a rectangle changes (its size, anchors or pivot, its parent's rectangle, or its
// parent), the children keep their anchored positions: they are moved to follow it, and their
// own children after them when their rectangles stretch with it.
#include <array>

#include "platform/Object.h"

namespace pb {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the lower-left corner
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
public:
    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    // Changing anchors or pivot keeps the anchored position, as an editor does.
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 p);
    void SetSizeDelta(Vector2 s);
    // Sets the size along the anchors' free extent (sizeDelta for unstretched anchors).
    void SetSize(Vector2 size);

    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 p);

    // The rectangle in local coordinates (the pivot at the origin).
    Rect rect() const;
    Vector2 size() const {
        Rect r = rect();
        return {r.width, r.height};
    }
    // Corners in world space: lower-left, upper-left, upper-right, lower-right.
    std::array<Vector3, 4> GetWorldCorners() const;
    // Whether a world point (z ignored) lies inside the rectangle; false when scaled flat.
    bool ContainsWorldPoint(Vector2 world) const;

    // The parent's rectangle in the parent's local space (empty when it has none).
    Rect ParentRect() const;

    void OnBeforeTransformParentChanged() override { beforeReparent_ = rect(); }
    void OnTransformParentChanged() override { ChildrenFollow(beforeReparent_, rect()); }

private:
    Vector2 AnchorReference() const { return AnchorReferenceIn(ParentRect()); }
    Vector2 AnchorReferenceIn(const Rect& parent) const;
    Rect RectIn(const Rect& parent) const;
    // The children follow this rectangle from `before` to `after`.
    void ChildrenFollow(const Rect& before, const Rect& after);
    // Keeps the anchored position while the parent's rectangle goes from `before` to `after`.
    void FollowParent(const Rect& before, const Rect& after);
    Rect beforeReparent_{};
    Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
};

// The rectangle of an object, or null.
inline RectTransform* RectOf(const GameObject* go) { return go ? go->GetComponent<RectTransform>() : nullptr; }
inline RectTransform* RectOf(const Transform* t) { return t ? RectOf(t->gameObject()) : nullptr; }

}  // namespace pb
