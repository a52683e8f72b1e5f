#pragma once
// Draws the interface: every active canvas in order (lowest sorting order first), each tree
// parents before children; images with their colour, fill (horizontal, vertical, radial) and
// sprite, texts with their alignment, all under their canvas groups' alpha; scroll views clip
// their content. Above it the simulated host's overlays and the toasts.
//
// Sprites are drawn by code from their path: a small table of shapes by name, and a neutral
// tile for any other path.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <SDL.h>

#include "platform/HostSim.h"
#include "platform/UiCanvas.h"

namespace pb::sdl {

class Video;

// Screen rectangle, top-left origin, in window pixels.
struct PixRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

// Draws a code sprite named by `path` into r, tinted by c. False when the table has no shape for
// the path (the caller then draws the neutral tile).
bool DrawCodeSprite(Video& v, std::string_view path, const PixRect& r, Color c);

// Where an overlay and its buttons are drawn on a screen of w x h pixels.
struct OverlayLayout {
    PixRect box;
    bool modal = false;  // covers the game: every press on the screen is the overlay's
    struct Btn {
        std::string name;
        std::string label;
        PixRect r;
    };
    std::vector<Btn> buttons;
};
OverlayLayout LayoutOverlay(const SimHostOverlay& o, int w, int h);

class UiRenderer {
public:
    // The canvases of the current engine.
    void DrawCanvases(Video& v);
    // The drawn motion over the canvases: particles thrown on the screen, flights, floating
    // texts, the banner (see platform/Particles.h).
    void DrawEffects(Video& v);
    // The simulated host's overlays (none when the host is not the simulated one).
    void DrawHostOverlays(Video& v);
    // Short texts near the bottom of the screen, for `seconds` of real time each.
    void ShowToast(const std::string& text, float seconds, double now);
    void DrawToasts(Video& v, double now);

    // A press at a window point: handled by an overlay (its button pressed, or swallowed by a
    // modal one). False: the game gets it.
    static bool PressOverlayAt(float x, float y, int w, int h);

    // Panels not shown yet drawn ahead, unseen, a little in each quiet frame (no panel moving,
    // no effects playing), so that the frame that first shows one finds its texts and pictures
    // made (Video::BeginWarm). True once every such panel has been.
    bool warmedAll() const { return warmedAll_; }

    int drawnImages() const { return images_; }
    int drawnTexts() const { return texts_; }

private:
    // A mapping of window pixels p -> k p + t, and an alpha: what the poses of the objects
    // above (pop, press, clip) do to what is drawn under them.
    struct Pose {
        float k = 1, tx = 0, ty = 0, alpha = 1;
    };
    // posed: extra is the object's whole pose (its own motion already in it).
    void Walk(Video& v, GameObject* g, float sx, float sy, int screenH, DrawPose extra = {}, bool closing = false,
              bool posed = false);
    Pose Compose(const GameObject* g, const DrawPose& p, float sx, float sy, int screenH) const;
    void WarmPanels(Video& v, float sx, float sy, int screenH);
    GameObject* NextToWarm(GameObject* g) const;
    void DrawImage(Video& v, const Image& img, float sx, float sy, int screenH);
    void DrawText(Video& v, const Text& t, float sx, float sy, int screenH);
    struct Toast {
        std::string text;
        double until;
    };
    std::vector<Toast> toasts_;
    std::vector<SDL_Rect> clips_;
    std::vector<Pose> poses_{Pose{}};
    float now_ = 0;
    bool swelling_ = false;  // effects alive: a bar may be swelling
    int images_ = 0, texts_ = 0;
    std::unordered_map<uint64_t, float> lastScale_;  // each object's scale when last drawn
    bool layered_ = false;                           // a layer was drawn this frame
    bool warming_ = false, warmedAll_ = false;
    int sinceWarmed_ = 0;
    std::unordered_set<uint64_t> warmed_;  // panels drawn ahead (object ids)
    uint64_t warmedOn_ = 0;                // for this target (Video::serial)
    const void* warmedIn_ = nullptr;       // in this engine
};

}  // namespace pb::sdl
