#pragma once
// The SDL2 window (or an offscreen surface for headless screenshots), its renderer,
// the event pump that feeds the engine's input, and a small 2-D drawing kit with CJK text.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/Engine.h"
#include "platform/Math.h"
#include "platform/sdl/Atlas.h"
#include "platform/sdl/ShmPresenter.h"

namespace pb::sdl {

struct FontChoice {
    std::string file;
    int index = 0;
};
// The CJK fonts to try, best first: what fontconfig names for Noto Sans CJK SC, then the
// known Debian paths of Noto CJK (face 2, Simplified Chinese) and WenQuanYi Micro Hei.
// PAINTBOT_FONT ("file" or "file:face") is tried before them all.
std::vector<FontChoice> CjkFontCandidates();
// Replaces the list (tests); an empty list restores the usual one.
void SetFontCandidatesForTests(std::vector<FontChoice> list);

// A picture of sw x sh pixels (rows `srcPitch` pixels apart) stretched to w x h, each pixel
// taken from the source pixel under its centre as SDL's software renderer samples a plain stretch
// (16.16 fixed point, half a step in).
void StretchNearest(const uint32_t* src, int sw, int sh, int srcPitch, uint32_t* dst, int w, int h);

class Video {
public:
    // windowed: a resizable window titled `title`; otherwise an offscreen software surface.
    // Returns nothing (with a message in `error`) when SDL cannot start.
    static std::unique_ptr<Video> Create(bool windowed, int width, int height, const std::string& title,
                                         std::string& error);
    ~Video();

    // Feeds pending events to the engine: mouse as the first touch, arrows/WASD as swipe keys,
    // Esc as back, focus as pause, close as quit. Returns false when the window was closed.
    bool PumpEvents(Engine& e);

    SDL_Renderer* renderer() const { return renderer_; }
    // The software renderer draws (offscreen always; in a window unless a GPU was picked).
    bool software() const { return software_; }
    int width() const { return w_; }
    int height() const { return h_; }

    void Clear(Color c);
    void FillRect(float x, float y, float w, float h, Color c);
    void DrawRect(float x, float y, float w, float h, Color c, float thickness = 1);
    void FillCircle(float cx, float cy, float r, Color c);
    void FillPolygon(const std::vector<Vector2>& pts, Color c);
    // Triangles (three vertices each) in one call; opaque ones skip the blending.
    void DrawTriangles(const SDL_Vertex* v, int count, bool opaque);
    // Textured (or, with no texture, coloured) triangles, by index or (index null) three vertices
    // each, blended; a plain texture has its own tint set to none first (the vertices carry it).
    void DrawGeometry(SDL_Texture* tex, const SDL_Vertex* v, int count, const int* index, int indexCount,
                      bool plainTexture);
    // What the drawing that follows is cut to (null: the whole target).
    void SetClip(const SDL_Rect* r);
    // A convex polygon filled row by row straight into the target's pixels (pixel centres
    // inside it, so neighbours sharing an edge neither overlap nor leave a gap); under the
    // renderer's clip rectangle. The software rasteriser tests every pixel of a triangle's
    // bounding box, which costs several times more for the room's slanted quads.
    void FillConvex(const Vector2* pts, int count, Color c);
    // Text in the CJK font, wrapped at the box's width, each line aligned (-1 left, 0 centre,
    // 1 right) in the box (x, y, w, h; top-left corner); vertically -1 top, 0 middle, 1 bottom.
    // A box with room for one line only shows the first line.
    void DrawText(const std::string& utf8, float x, float y, float w, float h, int pixelSize, Color c, int hAlign,
                  int vAlign);
    // The same in a box of w x h centred at (cx, cy), turned by `degrees` clockwise on screen.
    void DrawTextRotated(const std::string& utf8, float cx, float cy, float w, float h, int pixelSize, Color c,
                         int hAlign, int vAlign, float degrees);
    Vector2 MeasureText(const std::string& utf8, int pixelSize);

    // The game's pictures, loaded on first use (at 2x when the target is at least 1.5 times the
    // 720x1280 reference). Empty, with one error line, when the atlases cannot be read.
    const Atlas& art();
    const std::string& artError() const { return artError_; }
    // Window pixels per reference pixel.
    float unit() const;
    // A picture in the box (x, y, w, h), tinted by c, turned by `degrees` clockwise about the
    // box's centre. A sliced picture keeps its corners (DrawPictureSliced).
    void DrawPicture(const ArtPicture& p, float x, float y, float w, float h, Color c, float degrees = 0);
    // Part of a picture: the source rectangle's fraction u0..u1 across and v0..v1 down.
    void DrawPicturePart(const ArtPicture& p, float u0, float v0, float u1, float v1, float x, float y, float w,
                         float h, Color c);
    void DrawPictureSliced(const ArtPicture& p, float x, float y, float w, float h, Color c);
    // What the display shows of the window, saved as PNG (the window's own update checked
    // against what was drawn); false with the reason where the window is updated by SDL.
    bool SaveShownWindow(const std::string& path, std::string& error);
    // Ends the frame's drawing and shows it.
    void Present();
    // The frame cache: the draws of a frame are recorded and carried out here, at the end of the
    // frame (Present and SaveScreenshot call it), and only where they differ from the last
    // frame's: every draw whose kind, place, clip, colour or content changed marks what it covers
    // in this frame and in the last one, and what is marked is drawn again from the bottom up,
    // each draw under its own clip cut to the marked area, while the rest of the target keeps the
    // last frame's pixels. On by default in a window on the software renderer (the window is
    // then updated only where it changed); off draws at once, as the offscreen pictures do.
    void SetFrameCache(bool on);
    bool frameCache() const { return cacheOn_; }
    void Finish();
    // The next Finish draws the whole target again.
    void RedrawWhole() {
        shown_.clear();
        underDraws_.clear();
    }
    // Pixels drawn again by the last Finish (the whole target when the cache is off).
    long long redrawnPixels() const { return redrawn_; }
    // Text pictures rasterized and stretched pictures made so far (the bench's trace).
    long long textsMade() const { return textsMade_; }
    long long scaledMade() const { return scaledMade_; }
    // A copy of the whole target kept with a signature of what it shows (the room's floor and
    // walls, say), put back in place of drawing it again while that stays the same. Keep takes
    // the copy when the frame before offered the same signature (a floor being painted changes
    // every frame). Only where the game draws into plain pixels (the software renderer);
    // RestoreKept is false when nothing matching is kept.
    bool RestoreKept(const std::vector<uint32_t>& signature);
    void Keep(const std::vector<uint32_t>& signature);
    bool hasKept() const { return !kept_.empty(); }
    // A layer: with the frame cache on, the draws between BeginLayer and EndLayer are made once
    // into a picture of their own (at their place, as if drawn on the target) and that picture is
    // put on the target mapped p -> k p + (tx, ty) and faded by alpha, in place of the draws: a
    // panel popping in is drawn at its final size once, not again at every step of its scale.
    // The picture is made again only when a draw in it changed. BeginLayer is false (draw as
    // usual, with the pose applied to each draw) when the cache is off or a layer is open.
    bool BeginLayer();
    void EndLayer(float k, float tx, float ty, float alpha);
    // Layer pictures made so far (the bench's trace), and of those the ones made from another's
    // picture of the same place, drawn again only where their draws differ.
    long long layersMade() const { return layersMade_; }
    long long layersPatched() const { return layersPatched_; }
    // Forgets every layer picture kept or put aside, and draws the next frame whole (tests: that
    // frame makes its pictures anew).
    void ForgetLayers();
    // Warming ahead: the draws between BeginWarm and EndWarm are not shown (a panel not shown
    // yet, drawn as its first frame will draw it); what they need is made now so that the frame
    // that shows them has it: their texts rasterized until `deadline` (SDL's performance
    // counter), the pictures of their layers queued to be made (WarmLayers). EndWarm is true
    // when every text was there; otherwise the rest waits for a later warm-up. BeginWarm is
    // false where there is nothing to warm (no frame cache, a layer open).
    bool BeginWarm(uint64_t deadline);
    bool EndWarm();
    // Makes queued layer pictures, a draw at a time, until `deadline`; those done are put aside
    // for the frame that draws the same layer. True while some are still queued.
    bool WarmLayers(uint64_t deadline);
    // Writes what the renderer holds to a PNG file.
    bool SaveScreenshot(const std::string& path, std::string& error);
    bool fontOk() const { return !fontChoice_.file.empty(); }
    // Decides whether a press at a window point (pixels, top-left origin) belongs to something
    // drawn over the game (the host's overlays); such a press and its drag never reach the game.
    void SetPointerFilter(std::function<bool(float x, float y)> f) { pointerFilter_ = std::move(f); }
    bool hasPointerFilter() const { return static_cast<bool>(pointerFilter_); }
    size_t cachedTextCount() const { return textCache_.size(); }
    // Font faces open, each kept at one size (the spare face, resized to any other, aside).
    size_t fontFaces() const { return fonts_.size(); }
    // Tells this target from any other made in the process (what was made ahead for one is not
    // there for the next).
    uint64_t serial() const { return serial_; }
    const FontChoice& font() const { return fontChoice_; }

private:
    Video();
    uint64_t serial_ = 0;
    struct Target {
        uint8_t* pixels = nullptr;
        int pitch = 0;
        SDL_PixelFormat* format = nullptr;
        SDL_Rect clip{};
    };
    // The pixels the renderer draws into, when they are plain 32-bit ones.
    bool DirectTarget(Target& t);
    // Plain stores of one pixel value over a rectangle, under the target's clip.
    static void FillPixels(const Target& t, const SDL_Rect& r, Uint32 pixel);
    TTF_Font* FontAt(int pixelSize);
    struct CachedText {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        int shownH = 0;  // the rows shown: all, or the first line's when only one fits
        uint64_t lastUse = 0;
    };
    // The picture of a text laid out in a box, from the cache or made; null when it cannot be.
    const CachedText* TextPicture(const std::string& utf8, float w, float h, int px, SDL_Color c, int hAlign);
    // A text's picture placed in a box of w x h: the picture, its alpha, the part of it shown and
    // where that part's top-left corner goes from the box's. No picture when nothing shows.
    struct PlacedPicture {
        const CachedText* text = nullptr;
        Uint8 alpha = 255;
        SDL_Rect src{};
        SDL_FPoint at{};
    };
    PlacedPicture PlaceText(const std::string& utf8, float w, float h, int px, Color c, int hAlign, int vAlign);
    void DrawText(const PlacedPicture& p, const SDL_FRect& dst);
    // A picture's part copied into a box; with the software renderer a part drawn again at the same
    // scaled size or tint is stretched and tinted once and kept (see Scaled).
    void CopyPicture(SDL_Texture* t, const SDL_Rect& src, const SDL_FRect& dst);
    struct ScaledPicture;
    const ScaledPicture* Scaled(SDL_Texture* t, const SDL_Rect& src, int w, int h, SDL_Color tint);
    struct ScaledKey {
        SDL_Texture* tex;
        int x, y, sw, sh, w, h;
        uint32_t tint;
        bool operator<(const ScaledKey& o) const {
            return std::tie(tex, x, y, sw, sh, w, h, tint) < std::tie(o.tex, o.x, o.y, o.sw, o.sh, o.w, o.h, o.tint);
        }
    };
    struct ScaledPicture {
        SDL_Texture* tex = nullptr;
        // An opaque picture whose every row is one colour (a panel's middle, a vertical gradient
        // stretched over most of the screen) is kept as its bands, (rows, colour) from the top, and
        // filled: the same pixels as its copy, with no texture of its own to make as the panel opens.
        std::vector<std::pair<int, Uint32>> bands;
        int uses = 0;
        uint64_t lastUse = 0;
        size_t pixels = 0;  // what it counts against the cache's pixels
        bool kept() const { return tex || !bands.empty(); }
    };
    // Fills a picture's bands with the top-left corner where a copy to `at` would put it.
    void FillBands(const ScaledPicture& p, const SDL_FRect& at);
    // Whether a plain fill writes the very pixels a plain copy of opaque ones does, on the target's
    // format and on the layers' (asked of SDL once).
    bool FillsAsCopies();
    int fillsAsCopies_ = 0;  // not asked yet, 1 yes, -1 no
    std::map<ScaledKey, ScaledPicture> scaled_;
    size_t scaledPixels_ = 0;
    uint64_t scaledUse_ = 0;
    struct Command {
        SDL_Rect box{};   // the pixels it may change, cut to its clip
        SDL_Rect clip{};  // its clip, when `clipped`
        bool clipped = false;
        bool onlyWhole = false;  // runs only when the whole target is drawn again (Keep)
        bool uncut = false;      // drawn whole or not at all (SDL's triangles and turned copies
                                 // sample other pixels when a clip cuts them)
        uint64_t hash = 0;       // its kind and everything that shapes its pixels
        std::function<void()> draw;
        bool Same(const Command& o) const;
    };
    struct Layer {
        std::vector<Command> draws;
        uint64_t hash = 0;
        SDL_Rect bounds{};
        std::vector<uint32_t> pixels;  // premultiplied ARGB, bounds.w x bounds.h, once made
        bool made = false;
        // Once made: what shapes each of its draws (without the draws themselves), to tell where
        // another layer of the same place differs from it.
        std::vector<Command> shape;
        // A made layer at the same place whose picture this one starts from (see MakeLayerFrom).
        std::shared_ptr<Layer> base;
    };
    void MakeLayer(Layer& l);
    // Makes `l` from `base`'s picture, drawing again only the tiles where their draws differ (as
    // the frame cache draws a frame); false, with nothing done, where that is most of the picture.
    bool MakeLayerFrom(Layer& l, const Layer& base);
    // Where `l` (not made) differs from `base`: the tiles where their draws differ, and the parts of
    // `l` that `base` does not cover; `marked` counts their pixels.
    std::vector<SDL_Rect> LayerChanges(const Layer& l, const Layer& base, long long& marked);
    // The made layer kept or put aside that `l` (not made) differs least from, if any.
    std::shared_ptr<Layer> ClosestLayer(const Layer& l);
    // Marks the layer made: its draws forgotten, what shaped them kept.
    void LayerDone(Layer& l);
    // A pixel buffer of n pixels (its contents left as they are), from pictures dropped earlier
    // when one is big enough.
    std::vector<uint32_t> PixelBuffer(size_t n);
    std::vector<std::vector<uint32_t>> freePixels_;
    // Touches a buffer the size of the target ahead (in a quiet frame) until `deadline`.
    void ReadyPixelBuffer(uint64_t deadline);
    std::vector<uint32_t> growing_;
    // A layer's picture being made, a draw at a time; `next` past the last draw: drawn, to be read
    // back.
    struct LayerJob {
        std::shared_ptr<Layer> layer;
        size_t next = 0;
    };
    // Makes `target` a picture the size of the window when it is not one (false: none could be made).
    bool ReadyLayerTarget(SDL_Texture*& target, const SDL_Surface& s);
    // Clears `r` of the layer target to transparent black, clipped to it, blending on again after.
    void ClearLayerPart(const SDL_Rect& r);
    // While a layer's picture is drawn: the renderer on its target, the draws replayed whole;
    // the target, clip and replay state before are put back at the end.
    class LayerDrawing {
    public:
        LayerDrawing(Video& v, SDL_Texture* target);
        ~LayerDrawing();
        LayerDrawing(const LayerDrawing&) = delete;
        LayerDrawing& operator=(const LayerDrawing&) = delete;

    private:
        Video& v_;
        SDL_Texture* before_;
        SDL_Rect clip_{};
        bool clipped_, whole_, replaying_;
    };
    // Draws the job's layer into `target` (made when missing) until it is done (true) or the
    // deadline passes (false: the next call goes on where this one stopped).
    bool MakeLayerPart(LayerJob& job, SDL_Texture*& target, uint64_t deadline);
    // A layer of this hash is kept, put aside, or (unless madeOnly) on its way.
    bool KnownLayer(uint64_t hash, bool madeOnly) const;
    bool warming_ = false, warmMissed_ = false, warmClipped_ = false;
    uint64_t warmDeadline_ = 0, warmFrom_ = 0;
    // Texts used since this count stay in the cache while layers that draw them are queued.
    uint64_t warmPin_ = UINT64_MAX;
    SDL_Rect warmClip_{};
    std::vector<Command> warmDraws_;
    std::vector<std::shared_ptr<Layer>> warmNew_;
    std::vector<LayerJob> warmJobs_;
    SDL_Texture* warmTarget_ = nullptr;
    void DrawLayer(Layer& l, float k, float tx, float ty, float alpha);
    std::shared_ptr<Layer> layer_;
    // Layers of this frame and the last one, kept to be used again while their draws stay.
    std::vector<std::shared_ptr<Layer>> keptLayers_, frameLayers_;
    // Made layers no longer drawn, the most recently drawn first (a panel popping out after it
    // was shown a while draws the same picture as when it popped in).
    std::vector<std::shared_ptr<Layer>> spareLayers_;
    std::vector<Command>* recordInto_ = &frame_;
    SDL_Texture* layerTarget_ = nullptr;
    bool makingLayer_ = false;
    std::vector<int> layerColumns_;
    // The target as it was under the last whole-covering draw, and what was drawn under it.
    std::vector<uint32_t> under_;
    std::vector<Command> underDraws_;  // the draws under_ shows (without their draw functions)
    std::vector<SDL_Rect> underDamage_;
    int underW_ = 0, underH_ = 0;
    // Notes the first `count` draws of this frame as what under_ now shows.
    void KeepUnder(size_t count);
    long long layersMade_ = 0, layersPatched_ = 0;
    // Records a draw covering `box` (window pixels) when the frame cache is on; false: draw now.
    bool Record(SDL_FRect box, uint64_t hash, std::function<void()> draw, bool uncut = false);
    // Marks what changed between the last frame's draws and this one's (damage_).
    void Damage(const SDL_Surface* s);
    // The same between the first m draws of `was` and the first n of `now`, into `damage`.
    static void Damage(const SDL_Surface* s, const std::vector<Command>& was, size_t m, const std::vector<Command>& now,
                       size_t n, std::vector<SDL_Rect>& damage);
    void ApplyClip(const SDL_Rect* own, const SDL_Rect* area);
    std::vector<Command> frame_, shown_;
    std::vector<SDL_Rect> damage_;
    bool cacheOn_ = false, replaying_ = false, wholeReplay_ = false, wholeUpdate_ = true;
    const SDL_Surface* shownSurface_ = nullptr;
    int shownW_ = 0, shownH_ = 0;
    SDL_Rect clipNow_{};
    bool clippedNow_ = false;
    SDL_Rect area_{};  // during a replay: the marked area being drawn
    long long redrawn_ = 0, textsMade_ = 0, scaledMade_ = 0;
    void KeepNow(const std::vector<uint32_t>& signature);
    // Sends rectangles of the window's surface to the window.
    void UpdateWindow(const SDL_Rect* rects, int count);
    std::unique_ptr<ShmPresenter> presenter_;
    std::vector<uint32_t> kept_, keptSignature_, offered_;
    int keptW_ = 0, keptH_ = 0;
    Atlas atlas_;
    bool artTried_ = false;
    std::string artError_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // offscreen target
    SDL_Renderer* renderer_ = nullptr;
    bool presented_ = false;
    bool software_ = true;  // the software renderer (always offscreen; the usual pick in a window)
    int w_ = 0, h_ = 0;
    bool pointerDown_ = false;
    bool pointerSwallowed_ = false;
    std::function<bool(float, float)> pointerFilter_;
    FontChoice fontChoice_;
    std::map<int, TTF_Font*> fonts_;
    std::map<int, int> sizeUses_;  // texts asked at each size with no face of its own
    TTF_Font* sizer_ = nullptr;  // set to any size asked that fonts_ has not
    int sizerPx_ = 0;
    std::map<std::string, CachedText> textCache_;
    std::unordered_map<std::string, std::string> textAlias_;  // a box's key -> its one-line picture's
    uint64_t useCounter_ = 0;
    uint64_t finishedUse_ = 0;  // useCounter_ when the last frame was finished
};

}  // namespace pb::sdl
