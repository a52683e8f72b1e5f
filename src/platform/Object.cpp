/*
 * Keeps objects in a tree and converts between local and world space. Only local position,
 * rotation and scale are stored; world values are worked out on each read by recursing through the
 * parents, so moving a parent rewrites nothing below it. The world setters convert back through
 * the parent, then call Touch() to raise the version and queue the transform. A child list may
 * hold null entries until children() compacts it, so code about to dereference its entries calls
 * children() first.
 */
#include "platform/Object.h"

#include <algorithm>

#include "platform/Log.h"

namespace pb {
namespace {
// Divides per axis and gives 0 for a divisor near zero, so an axis scaled flat yields no infinity:
// (6,4,5) by (2,0,5) is (3,0,1).
Vector3 SafeDiv(Vector3 a, Vector3 b) {
    auto d = [](float x, float y) { return std::fabs(y) < 1e-9f ? 0.f : x / y; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

Vector3 Transform::TransformPoint(Vector3 p) const {
    Vector3 inParent = localPosition_ + localRotation_ * Vector3::Scale(localScale_, p);
    return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint from the root down: offset first, then rotation, then scale. Under an
// unrotated root at x = 10 with scale 2, world x = 14 becomes 4, then 2.
Vector3 Transform::InverseTransformPoint(Vector3 w) const {
    Vector3 inParent = parent_ ? parent_->InverseTransformPoint(w) : w;
    return SafeDiv(localRotation_.Inverse() * (inParent - localPosition_), localScale_);
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(Vector3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
    Touch();
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(Quaternion world) {
    localRotation_ = parent_ ? (parent_->rotation().Inverse() * world).Normalized() : world;
    Touch();
}

Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

// A transform counts as its own child here, which is how SetParent also refuses to put an object
// under itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    if (p && p->IsChildOf(this)) {
        log::Error("cannot put {} under its own child {}", go_->name, p->go_->name);
        return;
    }
    // Where it stands in the world, kept only when asked to (a new object's parent is set
    // without: every object of a room built does not walk its ancestors three times).
    Vector3 wp, ws;
    Quaternion wr;
    if (worldPositionStays) wp = position(), ws = lossyScale(), wr = rotation();
    auto notify = [this](bool before) {
        // Indexed, with the size read again each pass, so a hook that adds a component does not
        // invalidate the loop.
        for (size_t i = 0; i < go_->components_.size(); ++i) {
            Component* c = go_->components_[i].get();
            if (go_->IsRemoved(c)) continue;
            if (before) c->OnBeforeTransformParentChanged();
            else c->OnTransformParentChanged();
        }
    };
    notify(true);
    if (parent_) {
        // RenumberChildren dereferences every entry, so nulls must be gone before it runs.
        parent_->children();  // no holes
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
        parent_->RenumberChildren();
    }
    parent_ = p;
    Touch();
    if (p) {
        siblingSlot_ = p->children_.size();
        if (p->children_.capacity() == 0) p->children_.reserve(4);
        p->children_.push_back(this);
    }
    // Runs after parent_ has changed, because the setters convert through the new parent. A world
    // scale of 6 under a parent of scale 2 is stored as 3.
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        localScale_ = p ? SafeDiv(ws, p->lossyScale()) : ws;
        Touch();
    }
    notify(false);
    go_->RefreshActive(!p || p->go_->activeInHierarchy());
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

void Transform::RemoveChildLeavingHole(Transform* child) {
    size_t i = child->siblingSlot_;
    // The remembered slot avoids a search; if another entry sits there, the list is searched
    // instead.
    if (i >= children_.size() || children_[i] != child) {
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it == children_.end()) return;
        i = static_cast<size_t>(it - children_.begin());
    }
    children_[i] = nullptr;
    ++holes_;
}

void Transform::Compact() const {
    children_.erase(std::remove(children_.begin(), children_.end(), nullptr), children_.end());
    holes_ = 0;
    RenumberChildren();
}

void Transform::RenumberChildren() const {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->siblingSlot_ = i;
}

Transform* Transform::GetChild(int i) const {
    children();
    if (i < 0 || i >= static_cast<int>(children_.size())) {
        log::Error("{} has no child {}", go_->name, i);
        return nullptr;
    }
    return children_[static_cast<size_t>(i)];
}

// An empty path returns this transform. The first child with a matching name is taken at each
// level, without going back to try a namesake.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    cur->children();
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* ch : cur->children_)
            if (ch->go_->name == part) {
                next = ch;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        cur->children();
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children();
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int i) {
    if (!parent_) return;
    parent_->children();
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The index counts places after removal: moving A to 1 in A, B, C gives B, A, C.
    i = std::clamp(i, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + i, this);
    parent_->RenumberChildren();
}

void Transform::SetAsLastSibling() {
    // The size is one past the last place once this child is taken out; the clamp brings it back
    // to the end.
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children().size()));
}

}  // namespace pb
