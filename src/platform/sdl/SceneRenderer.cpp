/*
 * Turns world-space shapes into screen polygons as they are added, then sorts and draws them in
 * one pass. Begin must come first, because Emit projects at once with that frame's camera and
 * stores pixels, not world points. Each queued Item points into the shared verts_ list by first
 * index and count, so the two lists grow and are cleared together. Flush sorts an index list by
 * layer, depth and order of adding, and hands the items to Video. With kept layers set, it also
 * builds a signature of the lower layers and lets Video put back their earlier pixels when nothing
 * in it changed.
 */
#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Object.h"
#include "platform/sdl/SdlVideo.h"

namespace pb::sdl {

namespace {
// The faces of a box by corner index (see BoxCorners), each wound the same way.
constexpr int kFaces[6][4] = {
    {0, 1, 3, 2},  // -x
    {4, 6, 7, 5},  // +x
    {0, 4, 5, 1},  // -y
    {2, 3, 7, 6},  // +y
    {0, 2, 6, 4},  // -z
    {1, 5, 7, 3},  // +z
};
}  // namespace

void SceneRenderer::Begin(const CameraView& view, int width, int height) {
    view_ = view;
    // Inverted once per frame here, since ToView applies it to each point added.
    inverse_ = view.rotation.Normalized().Inverse();
    halfW_ = static_cast<float>(width) / 2;
    halfH_ = static_cast<float>(height) / 2;
    float t = std::tan(view.fieldOfView * kDeg2Rad / 2);
    // Pixels per world unit at distance 1, from the vertical field of view. With 60 degrees on a
    // target 1280 high it is 640 / tan(30°), about 1108, so a unit at distance 10 covers about 111
    // pixels. An angle of zero gives 1 instead of a division by zero.
    k_ = t > 0 ? halfH_ / t : 1;
    items_.clear();
    verts_.clear();
}

Vector3 SceneRenderer::ToView(Vector3 world) const { return inverse_ * (world - view_.position); }

float SceneRenderer::Depth(Vector3 world) const { return ToView(world).z; }

bool SceneRenderer::Project(Vector3 world, Vector2& s) const {
    Vector3 p = ToView(world);
    if (p.z < view_.nearClip) return false;
    // View space has y upward and the screen has it downward, hence the minus. The test above
    // keeps points nearer than the near plane out of this division.
    s = {halfW_ + p.x * k_ / p.z, halfH_ - p.y * k_ / p.z};
    return true;
}

float SceneRenderer::Shade(Vector3 n) {
    static const Vector3 light = Vector3{-0.35f, 0.85f, -0.4f}.Normalized();
    // A face turned away from the light keeps 0.6 of its colour and one square to it gets the full
    // 1.0, so no face goes black.
    return 0.6f + 0.4f * std::max(0.f, Vector3::Dot(n, light));
}

void SceneRenderer::AddPolygon(int layer, const Vector3* pts, int count, Color c, float depth) {
    if (count < 3 || c.a <= 0) return;
    clip_.clear();
    Vector3 sum{};
    for (int i = 0; i < count; ++i) {
        clip_.push_back(ToView(pts[i]));
        sum += clip_.back();
    }
    // The centroid is taken before clipping, so a polygon that crosses the near plane keeps its
    // place in the order as the camera moves through it.
    Emit(layer, clip_.data(), count, c, depth >= 0 ? depth : sum.z / static_cast<float>(count));
}

void SceneRenderer::BoxCorners(const Transform& t, Vector3 lo, Vector3 hi, Vector3 out[8]) {
    // Walking the parents once for the whole box: origin and axes in world space.
    Vector3 o = t.TransformPoint({0, 0, 0});
    // Differences from the origin leave out the translation but keep the rotation and scale, so a
    // corner is just a weighted sum of the three axes.
    Vector3 ax = t.TransformPoint({1, 0, 0}) - o, ay = t.TransformPoint({0, 1, 0}) - o,
            az = t.TransformPoint({0, 0, 1}) - o;
    for (int i = 0; i < 8; ++i) {
        // The bits of the index choose the side: 4 for x, 2 for y, 1 for z. Corner 5 is (hi.x,
        // lo.y, hi.z). kFaces relies on this numbering.
        float x = (i & 4) ? hi.x : lo.x, y = (i & 2) ? hi.y : lo.y, z = (i & 1) ? hi.z : lo.z;
        out[i] = o + ax * x + ay * y + az * z;
    }
}

void SceneRenderer::AddBox(int layer, const Vector3 corners[8], Color c, float depth) {
    if (c.a <= 0) return;
    Vector3 centre{};
    for (int i = 0; i < 8; ++i) centre += corners[i];
    centre = centre / 8.f;
    if (depth < 0) depth = Depth(centre);
    for (const auto& f : kFaces) {
        Vector3 a = corners[f[0]], b = corners[f[1]], d = corners[f[3]];
        Vector3 n = Vector3::Cross(b - a, d - a);
        Vector3 mid = (corners[f[0]] + corners[f[2]]) / 2.f;
        if (Vector3::Dot(n, mid - centre) < 0) n = -n;             // outward, whatever the scale's signs
        if (n.SqrMagnitude() < 1e-12f) continue;                   // flat box: its edge faces vanish
        if (Vector3::Dot(n, mid - view_.position) >= 0) continue;  // turned away
        float s = Shade(n.Normalized());
        Color fc{c.r * s, c.g * s, c.b * s, c.a};
        Vector3 quad[4] = {corners[f[0]], corners[f[1]], corners[f[2]], corners[f[3]]};
        clip_.clear();
        for (const Vector3& q : quad) clip_.push_back(ToView(q));
        Emit(layer, clip_.data(), 4, fc, depth);
    }
}

void SceneRenderer::AddPicture(int layer, const ArtPicture* pic, float x, float y, float w, float h, Color tint,
                               float depth) {
    if (!pic || w <= 0 || h <= 0 || tint.a <= 0) return;
    // A picture takes two entries in verts_, its corner and its size, where a polygon has its
    // outline. Draw tells them apart by the picture pointer.
    Item it{layer, depth, static_cast<uint32_t>(items_.size()), static_cast<uint32_t>(verts_.size()), 2, tint, pic};
    verts_.push_back({x, y});
    verts_.push_back({w, h});
    items_.push_back(it);
}

void SceneRenderer::Emit(int layer, const Vector3* in, int count, Color c, float depth) {
    // Clip against the near plane (Sutherland-Hodgman, one plane).
    const float nz = view_.nearClip;
    clipTmp_.clear();
    for (int i = 0; i < count; ++i) {
        Vector3 a = in[i], b = in[(i + 1) % count];
        bool ain = a.z >= nz, bin = b.z >= nz;
        if (ain) clipTmp_.push_back(a);
        if (ain != bin) {
            // The ends lie on different sides of the plane, so the divisor is never zero. From z =
            // -1 to z = 3 with the plane at 1, t is 2 / 4 and the new point is halfway.
            float t = (nz - a.z) / (b.z - a.z);
            clipTmp_.push_back(a + (b - a) * t);
        }
    }
    // Nothing is left of a polygon wholly behind the plane, and it gets no item.
    if (clipTmp_.size() < 3) return;
    Item it{layer,
            depth,
            static_cast<uint32_t>(items_.size()),
            static_cast<uint32_t>(verts_.size()),
            static_cast<uint32_t>(clipTmp_.size()),
            c,
            nullptr};
    for (const Vector3& p : clipTmp_) verts_.push_back({halfW_ + p.x * k_ / p.z, halfH_ - p.y * k_ / p.z});
    items_.push_back(it);
}

void SceneRenderer::KeepLayersBelow(int layer, Color background) {
    keepBelow_ = layer;
    background_ = background;
}

namespace {
// Comparing bit patterns makes the signature exact, with no tolerance; memcpy reads them without
// breaking the aliasing rules.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
}  // namespace

void SceneRenderer::Flush(Video& v) {
    order_.resize(items_.size());
    for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) {
        const Item &x = items_[a], &y = items_[b];
        if (x.layer != y.layer) return x.layer < y.layer;
        if (x.depth != y.depth) return x.depth > y.depth;  // far first
        // The order of adding settles ties, so equal depths come out the same in each frame
        // although std::sort is not stable.
        return x.seq < y.seq;
    });
    size_t from = 0;
    restored_ = false;
    if (keepBelow_ >= 0) {
        // What the kept layers draw, exactly: the target's size, the background and every item.
        signature_.clear();
        for (float f : {halfW_, halfH_, background_.r, background_.g, background_.b, background_.a})
            signature_.push_back(Bits(f));
        // The sort put lower layers first, so the kept items are a prefix of order_ and from ends
        // at the first item to draw on top.
        for (; from < order_.size() && items_[order_[from]].layer < keepBelow_; ++from) {
            const Item& it = items_[order_[from]];
            auto pic = reinterpret_cast<uintptr_t>(it.pic);
            // A pointer may have 64 bits and goes in as two halves. Two shifts by 16 replace one
            // by 32, which would be undefined where pointers have 32 bits.
            signature_.insert(signature_.end(), {static_cast<uint32_t>(it.layer), it.count, Bits(it.color.r),
                                                 Bits(it.color.g), Bits(it.color.b), Bits(it.color.a),
                                                 static_cast<uint32_t>(pic), static_cast<uint32_t>(pic >> 16 >> 16)});
            for (uint32_t k = 0; k < it.count; ++k) {
                signature_.push_back(Bits(verts_[it.first + k].x));
                signature_.push_back(Bits(verts_[it.first + k].y));
            }
        }
        restored_ = v.RestoreKept(signature_);
        if (!restored_) {
            v.Clear(background_);
            for (size_t i = 0; i < from; ++i) Draw(v, items_[order_[i]]);
            // Offered after the lower layers and before the higher ones, so the copy holds only
            // what the signature describes.
            v.Keep(signature_);
        }
    }
    for (size_t i = from; i < order_.size(); ++i) Draw(v, items_[order_[i]]);
    items_.clear();
    verts_.clear();
}

void SceneRenderer::Draw(Video& v, const Item& it) {
    if (it.pic) {
        const Vector2 &at = verts_[it.first], &size = verts_[it.first + 1];
        v.DrawPicture(*it.pic, at.x, at.y, size.x, size.y, it.color);
    } else {
        v.FillConvex(verts_.data() + it.first, static_cast<int>(it.count), it.color);
    }
}

}  // namespace pb::sdl
