#pragma once
// A painter for 3-D rooms on the software renderer: polygons in world space, projected through
// a camera, clipped at the near plane, flat shaded and drawn far to near. Layers come first:
// everything of a lower layer is drawn before a higher one (the floor before what stands on it),
// and within a layer the items go by their distance along the view axis.
#include <cstdint>
#include <vector>

#include <SDL.h>

#include "platform/Math.h"
#include "platform/UiCamera.h"
#include "platform/sdl/Atlas.h"

namespace pb::sdl {

class Video;

class SceneRenderer {
public:
    // Starts a frame seen by `view` on a target of width x height pixels.
    void Begin(const CameraView& view, int width, int height);

    // A flat polygon (convex, in order around its edge). `depth` < 0: its centroid's distance.
    void AddPolygon(int layer, const Vector3* pts, int count, Color c, float depth = -1);
    // A box given by its eight corners (see BoxCorners); only the faces turned to the camera are
    // drawn, shaded by how they face the light. Its faces share one depth: `depth`, or the box
    // centre's when that is negative (parts of one object given one depth draw in the order added).
    void AddBox(int layer, const Vector3 corners[8], Color c, float depth = -1);
    // A picture standing upright facing the screen: the box (x, y, w, h) in screen pixels, sorted
    // with the polygons by `depth`.
    void AddPicture(int layer, const ArtPicture* pic, float x, float y, float w, float h, Color tint, float depth);
    // Screen pixels per world unit at a view-axis distance.
    float PixelsPerUnit(float depth) const { return depth > 0 ? k_ / depth : 0; }
    // Corners of an axis box [lo, hi] in local space, carried to world space by `t`.
    static void BoxCorners(const Transform& t, Vector3 lo, Vector3 hi, Vector3 out[8]);

    // From now on Flush first clears the target to `background`, and the layers below `layer`
    // (the room's walls and floor, which stay put while a level plays) are drawn once into a
    // picture the target keeps (Video::Keep): a frame that would draw them exactly as the kept
    // one did puts that picture back instead. The same pixels either way.
    void KeepLayersBelow(int layer, Color background);

    // Draws and forgets everything added since Begin.
    void Flush(Video& v);
    // Whether the last Flush put the kept layers back instead of drawing them.
    bool restoredKept() const { return restored_; }

    // View-axis distance of a world point (what the painter sorts by).
    float Depth(Vector3 world) const;
    // Screen pixel (top-left origin) of a world point in front of the camera.
    bool Project(Vector3 world, Vector2& screen) const;
    const CameraView& view() const { return view_; }
    size_t itemCount() const { return items_.size(); }
    // Brightness of a face by its outward normal (the light comes from above, front left).
    static float Shade(Vector3 normal);

private:
    struct Item {
        int layer;
        float depth;
        uint32_t seq;
        uint32_t first, count;  // the screen polygon in verts_
        Color color;
        const ArtPicture* pic = nullptr;  // a picture: verts_[first] is its corner, [first+1] its size
    };
    Vector3 ToView(Vector3 world) const;
    void Draw(Video& v, const Item& it);
    void Emit(int layer, const Vector3* viewPts, int count, Color c, float depth);

    CameraView view_;
    Quaternion inverse_;
    float k_ = 1, halfW_ = 0, halfH_ = 0;
    std::vector<Item> items_;
    std::vector<Vector2> verts_;
    std::vector<uint32_t> order_;
    std::vector<Vector3> clip_, clipTmp_;
    int keepBelow_ = -1;  // no kept layers
    Color background_;
    std::vector<uint32_t> signature_;
    bool restored_ = false;
};

}  // namespace pb::sdl
