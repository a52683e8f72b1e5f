/*
 * Works out a widget's rectangle on demand from its anchors, pivot, size and the parent's
 * rectangle. A child's local position is stored, however, so it has to be corrected whenever that
 * rectangle changes. The setters note the rectangle before and after their change and pass both to
 * ChildrenFollow, which recurses with FollowParent until a rectangle comes out unchanged.
 */
#include "platform/UiRect.h"

#include <cmath>

namespace pb {

Rect RectTransform::ParentRect() const {
    if (auto* p = RectOf(transform().parent())) return p->rect();
    return {};
}

Rect RectTransform::RectIn(const Rect& pr) const {
    // Anchors 0 to 1 in a parent 200 wide with a sizeDelta of -20 give a width of 180, and pivot
    // 0.5 puts x at -90. Equal anchors cancel the parent's share.
    float w = sizeDelta_.x + (anchorMax_.x - anchorMin_.x) * pr.width;
    float h = sizeDelta_.y + (anchorMax_.y - anchorMin_.y) * pr.height;
    return {-pivot_.x * w, -pivot_.y * h, w, h};
}

Rect RectTransform::rect() const { return RectIn(ParentRect()); }

Vector2 RectTransform::AnchorReferenceIn(const Rect& pr) const {
    Vector2 a{Lerp(anchorMin_.x, anchorMax_.x, pivot_.x), Lerp(anchorMin_.y, anchorMax_.y, pivot_.y)};
    return {pr.x + a.x * pr.width, pr.y + a.y * pr.height};
}

Vector2 RectTransform::anchoredPosition() const { return transform().localPosition().xy() - AnchorReference(); }

void RectTransform::SetAnchoredPosition(Vector2 p) {
    Vector2 ref = AnchorReference();
    Vector3 lp = transform().localPosition();
    transform().SetLocalPosition({ref.x + p.x, ref.y + p.y, lp.z});
}

void RectTransform::ChildrenFollow(const Rect& before, const Rect& after) {
    // Ends the walk at a child of fixed size: moving it leaves its own local rectangle unchanged.
    if (before == after) return;
    for (Transform* ch : transform().children())
        if (auto* r = RectOf(ch)) r->FollowParent(before, after);
}

void RectTransform::FollowParent(const Rect& before, const Rect& after) {
    Vector2 d = AnchorReferenceIn(after) - AnchorReferenceIn(before);
    Vector3 lp = transform().localPosition();
    transform().SetLocalPosition({lp.x + d.x, lp.y + d.y, lp.z});
    // Both rectangles come from the arguments, because rect() would already see the parent's new
    // one.
    ChildrenFollow(RectIn(before), RectIn(after));
}

void RectTransform::SetSizeDelta(Vector2 s) {
    Rect before = rect();
    sizeDelta_ = s;
    ChildrenFollow(before, rect());
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    // Both values depend on the anchors, so they are taken before the assignments.
    Vector2 ap = anchoredPosition();
    Rect before = rect();
    anchorMin_ = min;
    anchorMax_ = max;
    SetAnchoredPosition(ap);
    ChildrenFollow(before, rect());
}

void RectTransform::SetPivot(Vector2 p) {
    Vector2 ap = anchoredPosition();
    // A new pivot shifts the rectangle even at the same size: width 100 with the pivot going from
    // 0.5 to 0 moves x from -50 to 0, and centred children move by 50.
    Rect before = rect();
    pivot_ = p;
    SetAnchoredPosition(ap);
    ChildrenFollow(before, rect());
}

void RectTransform::SetSize(Vector2 size) {
    Rect pr = ParentRect();
    SetSizeDelta(
        {size.x - (anchorMax_.x - anchorMin_.x) * pr.width, size.y - (anchorMax_.y - anchorMin_.y) * pr.height});
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    const Transform& t = transform();
    return {t.TransformPoint({r.x, r.y, 0}), t.TransformPoint({r.x, r.y + r.height, 0}),
            t.TransformPoint({r.x + r.width, r.y + r.height, 0}), t.TransformPoint({r.x + r.width, r.y, 0})};
}

bool RectTransform::ContainsWorldPoint(Vector2 world) const {
    Vector3 s = transform().lossyScale();
    // A scale near zero has no usable inverse.
    if (std::fabs(s.x) < 1e-6f || std::fabs(s.y) < 1e-6f) return false;
    Vector3 world3{world.x, world.y, transform().position().z};
    Vector3 local = transform().InverseTransformPoint(world3);
    return rect().Contains(local.xy());
}

}  // namespace pb
