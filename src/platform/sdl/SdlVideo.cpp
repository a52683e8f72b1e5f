#include "platform/sdl/SdlVideo.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include <SDL_image.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/Log.h"

namespace pb::sdl {
namespace {
SDL_Color ToSdl(Color c) {
    auto b = [](float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255.f)); };
    return SDL_Color{b(c.r), b(c.g), b(c.b), b(c.a)};
}
void SetColor(SDL_Renderer* r, Color c) {
    SDL_Color s = ToSdl(c);
    SDL_SetRenderDrawColor(r, s.r, s.g, s.b, s.a);
}
constexpr size_t kTextCacheMax = 512;
// What shapes a recorded draw, folded into 64 bits (FNV-1a over the bytes of each part).
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    Hasher& Bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
        return *this;
    }
    template <class... T>
    Hasher& Of(const T&... v) {
        (Bytes(&v, sizeof v), ...);
        return *this;
    }
    Hasher& Text(const std::string& s) {
        size_t n = s.size();
        return Of(n).Bytes(s.data(), n);
    }
};
enum class Kind : uint8_t { Clear, Fill, Triangles, Geometry, Convex, Text, TextTurned, Picture, Part, Sliced, Layer };
// The pixels a box may touch, one pixel wider on each side for rounding.
SDL_FRect Around(const Vector2* pts, int n) {
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (int i = 1; i < n; ++i) {
        x0 = std::min(x0, pts[i].x), x1 = std::max(x1, pts[i].x);
        y0 = std::min(y0, pts[i].y), y1 = std::max(y1, pts[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}
// A box of w x h centred at (cx, cy) turned any way stays inside this square.
SDL_FRect Turned(float cx, float cy, float w, float h) {
    float r = std::sqrt(w * w + h * h) / 2;
    return {cx - r, cy - r, 2 * r, 2 * r};
}
// Stretched pictures kept for the software renderer: each at most a 720x1280 screen, 16 MB in all.
constexpr int kScaledMaxPixels = 720 * 1280;
constexpr size_t kScaledCachePixels = 4u << 20;
// Layer pictures put aside for when their panel pops again (or for a picture of the same panel
// with a few texts changed to start from): 48 MB, every panel's window at 720x1280.
constexpr size_t kSpareLayerPixels = 12u << 20;
bool HasRenderNode() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}
// The OpenGL implementation behind the renderer just made (empty when it is not an OpenGL one).
std::string GlRendererName() {
    using GetString = const unsigned char* (*)(unsigned);
    auto fn = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* s = fn ? fn(0x1F01 /* GL_RENDERER */) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}
bool IsSoftwareGl(std::string name) {
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const char* w : {"llvmpipe", "softpipe", "swrast", "software"})
        if (name.find(w) != std::string::npos) return true;
    return false;
}
// The window's renderer. SDL's accelerated one (OpenGL through SDL_Renderer, vsync) where a GPU
// draws it; otherwise the software renderer, which draws this game's frames in about half the
// time of Mesa's software OpenGL (llvmpipe) and without its 100 MB (bench_render, docs/PERFORMANCE.md).
// PAINTBOT_RENDERER=software or =accelerated overrides the pick. Logs one line: which and why.
SDL_Renderer* MakeWindowRenderer(SDL_Window* window, bool& software) {
    const char* env = SDL_getenv("PAINTBOT_RENDERER");
    std::string forced = env ? env : "";
    std::string why;
    bool tryGpu = forced != "software";
    if (forced == "software") why = "PAINTBOT_RENDERER=software";
    else if (forced != "accelerated" && !HasRenderNode()) {
        tryGpu = false;
        why = "no GPU: no /dev/dri render node; Mesa's OpenGL in software draws slower";
    }
    if (tryGpu) {
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        if (!r) {
            why = std::string("no accelerated renderer (") + SDL_GetError() + ")";
        } else {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(r, &info);
            std::string gl = GlRendererName();
            if (forced == "accelerated" || !IsSoftwareGl(gl)) {
                software = false;
                log::Info("video: renderer {} on {}, vsync {} ({})", info.name ? info.name : "?", gl.empty() ? "?" : gl,
                          (info.flags & SDL_RENDERER_PRESENTVSYNC) ? "on" : "off",
                          forced == "accelerated" ? "PAINTBOT_RENDERER=accelerated" : "a GPU draws it");
                return r;
            }
            SDL_DestroyRenderer(r);
            why = "OpenGL here is " + gl + ", a software rasteriser that draws slower";
        }
    }
    software = true;
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (r) log::Info("video: renderer software ({})", why);
    return r;
}
std::vector<FontChoice>& FontOverride() {
    static std::vector<FontChoice> list;
    return list;
}
}  // namespace

void SetFontCandidatesForTests(std::vector<FontChoice> list) { FontOverride() = std::move(list); }

std::vector<FontChoice> CjkFontCandidates() {
    // A list set by a test replaces the whole search, the environment variable included.
    if (!FontOverride().empty()) return FontOverride();
    std::vector<FontChoice> out;
    if (const char* env = SDL_getenv("PAINTBOT_FONT"); env && *env) {
        std::string s(env);
        auto colon = s.rfind(':');
        // Only digits after the last colon count as a face index. "/f/a.ttc:2" gives face 2 of
        // /f/a.ttc, while "/f/a:b.ttf" stays whole and uses face 0.
        if (colon != std::string::npos && colon + 1 < s.size() &&
            s.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
            out.push_back({s.substr(0, colon), std::atoi(s.c_str() + colon + 1)});
        } else {
            out.push_back({s, 0});
        }
    }
    // Debian's Noto CJK is what fontconfig names for it; asking fc-match costs a process at start.
    const FontChoice noto{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2};
    std::error_code ec;
    if (std::filesystem::exists(noto.file, ec)) {
        out.push_back(noto);
    } else if (FILE* p = popen("fc-match -f '%{file}:%{index}' 'Noto Sans CJK SC' 2>/dev/null", "r")) {
        char buf[512] = {};
        size_t n = fread(buf, 1, sizeof buf - 1, p);
        pclose(p);
        std::string s(buf, n);
        auto colon = s.rfind(':');
        // fc-match names its closest font even when the one asked for is missing, so an answer
        // without "CJK" in it is dropped.
        if (colon != std::string::npos && s.find("CJK") != std::string::npos) {
            out.push_back({s.substr(0, colon), std::atoi(s.c_str() + colon + 1)});
        }
    }
    // The fixed paths end the list even if the files are absent: Create checks for existence
    // itself and names what it tried in its error message.
    out.push_back(noto);
    out.push_back({"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0});
    return out;
}

std::unique_ptr<Video> Video::Create(bool windowed, int width, int height, const std::string& title,
                                     std::string& error) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // Offscreen pictures need no display; a hint, not the environment, so that a window made
    // later in this process (or a program started from it) still finds the display.
    bool hinted = !windowed && (!asked || !*asked);
    if (hinted) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    int initFailed = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (hinted) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (initFailed != 0) {
        error = SDL_GetError();
        if (windowed) error += " (no display? run with --headless)";
        return nullptr;
    }
    // Without a display SDL falls back to drivers that show nothing; a window nobody can see
    // is no use, unless that driver was asked for.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (windowed && (!asked || !*asked) && (driver == "offscreen" || driver == "dummy" || driver == "evdev")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        error = "no display found (DISPLAY and WAYLAND_DISPLAY are not set); run with --headless";
        return nullptr;
    }
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        error = std::string("fonts: ") + TTF_GetError();
        return nullptr;
    }
    std::unique_ptr<Video> v(new Video());
    v->w_ = width;
    v->h_ = height;
    if (windowed) {
        v->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!v->window_) {
            error = std::string(SDL_GetError()) + " (no display? run with --headless)";
            return nullptr;
        }
        auto icon = Atlas::FindDir() / "icon.png";
        if (SDL_Surface* pic = IMG_Load(icon.string().c_str())) {
            SDL_SetWindowIcon(v->window_, pic);
            SDL_FreeSurface(pic);
        } else {
            log::Warn("window icon {}: {}", icon.string(), IMG_GetError());
        }
        v->renderer_ = MakeWindowRenderer(v->window_, v->software_);
    } else {
        v->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!v->surface_) {
            error = SDL_GetError();
            return nullptr;
        }
        v->renderer_ = SDL_CreateSoftwareRenderer(v->surface_);
    }
    if (!v->renderer_) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(v->renderer_, SDL_BLENDMODE_BLEND);
#ifndef __EMSCRIPTEN__
    // PAINTBOT_FRAME_CACHE=0 draws every frame whole.
    const char* cache = SDL_getenv("PAINTBOT_FRAME_CACHE");
    if (v->window_ && v->software_ && !(cache && std::string(cache) == "0")) v->SetFrameCache(true);
    // PAINTBOT_SHM_PRESENT=0 leaves the window's update to SDL (which waits for the display).
    const char* shm = SDL_getenv("PAINTBOT_SHM_PRESENT");
    if (v->cacheOn_ && !(shm && std::string(shm) == "0")) v->presenter_ = ShmPresenter::Create(v->window_);
    if (v->presenter_) log::Debug("video: the window is updated through shared memory without waiting");
#endif
    for (const auto& f : CjkFontCandidates()) {
        std::error_code ec;
        if (!std::filesystem::exists(f.file, ec)) {
            log::Warn("font {} is not installed; trying the next CJK font", f.file);
            continue;
        }
        if (TTF_Font* t = TTF_OpenFontIndex(f.file.c_str(), 24, f.index)) {
            v->fonts_[24] = t;
            // The face for the other sizes, opened now rather than in a frame.
            v->sizer_ = TTF_OpenFontIndex(f.file.c_str(), 24, f.index);
            v->sizerPx_ = 24;
            v->fontChoice_ = f;
            break;
        }
        log::Warn("font {} face {} cannot be opened: {}", f.file, f.index, TTF_GetError());
    }
    if (!v->fontOk()) {
        std::string tried;
        for (const auto& f : CjkFontCandidates()) tried += (tried.empty() ? "" : ", ") + f.file;
        error = "no CJK font could be opened (tried " + tried +
                "): install fonts-noto-cjk or fonts-wqy-microhei, or set PAINTBOT_FONT";
        return nullptr;
    }
    log::Info("video: {} {}x{} ({}), font {} face {}", windowed ? "window" : "offscreen", width, height, driver,
              v->fontChoice_.file, v->fontChoice_.index);
    return v;
}

Video::Video() {
    static uint64_t made = 0;
    serial_ = ++made;
}

Video::~Video() {
    if (layerTarget_) SDL_DestroyTexture(layerTarget_);
    warmJobs_.clear();
    if (warmTarget_) SDL_DestroyTexture(warmTarget_);
    for (auto& [k, e] : scaled_)
        if (e.tex) SDL_DestroyTexture(e.tex);
    atlas_.Reset();
    for (auto& [k, t] : textCache_)
        if (t.tex) SDL_DestroyTexture(t.tex);
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    if (sizer_) TTF_CloseFont(sizer_);
    presenter_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Video::PumpEvents(Engine& e) {
    SDL_Event ev;
    bool open = true;
    auto toScreen = [this](int x, int y) {
        // Engine screen coordinates have their origin at the bottom-left.
        return Vector2{static_cast<float>(x), static_cast<float>(h_ - y)};
    };
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: open = false; break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) e.SetApplicationPaused(true);
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) e.SetApplicationPaused(false);
                // The window's pixels are sent whole again after it was covered or resized.
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    wholeUpdate_ = true;
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    w_ = ev.window.data1;
                    h_ = ev.window.data2;
                    e.input().SetScreenSize({static_cast<float>(w_), static_cast<float>(h_)});
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.button == SDL_BUTTON_LEFT) {
                    if (pointerFilter_ &&
                        pointerFilter_(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y))) {
                        pointerSwallowed_ = true;
                        break;
                    }
                    pointerDown_ = true;
                    e.input().PointerDown(toScreen(ev.button.x, ev.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (pointerDown_) e.input().PointerMove(toScreen(ev.motion.x, ev.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button == SDL_BUTTON_LEFT) pointerSwallowed_ = false;
                if (ev.button.button == SDL_BUTTON_LEFT && pointerDown_) {
                    pointerDown_ = false;
                    e.input().PointerMove(toScreen(ev.button.x, ev.button.y));
                    e.input().PointerUp();
                }
                break;
            case SDL_KEYDOWN:
                if (ev.key.repeat) break;
                switch (ev.key.keysym.sym) {
                    case SDLK_ESCAPE:
                    case SDLK_AC_BACK: e.input().KeyPress(Key::Back); break;
                    case SDLK_LEFT:
                    case SDLK_a: e.input().KeyPress(Key::Left); break;
                    case SDLK_RIGHT:
                    case SDLK_d: e.input().KeyPress(Key::Right); break;
                    case SDLK_UP:
                    case SDLK_w: e.input().KeyPress(Key::Up); break;
                    case SDLK_DOWN:
                    case SDLK_s: e.input().KeyPress(Key::Down); break;
                    case SDLK_F5: e.input().KeyPress(Key::F5); break;
                    default: break;
                }
                break;
            default: break;
        }
    }
    return open;
}

void Video::FillPixels(const Target& t, const SDL_Rect& r, Uint32 pixel) {
    SDL_Rect in;
    // Cutting to the clip first keeps each row inside the target's memory, so callers may pass
    // rectangles that hang over the edge or miss it entirely.
    if (!SDL_IntersectRect(&r, &t.clip, &in)) return;
    for (int y = in.y; y < in.y + in.h; ++y) {
        // The pitch is in bytes and may exceed four times the width, so rows are stepped in bytes
        // and only then treated as pixels.
        auto* line = reinterpret_cast<Uint32*>(t.pixels + static_cast<ptrdiff_t>(y) * t.pitch);
        std::fill(line + in.x, line + in.x + in.w, pixel);
    }
}

void Video::Clear(Color c) {
    if (Record({-1e6f, -1e6f, 2e6f, 2e6f}, Hasher().Of(Kind::Clear, c).h, [this, c] { Clear(c); })) return;
    if (Target t; DirectTarget(t)) {
        // The whole target whatever the clip, as SDL_RenderClear does (in a replay: all of the
        // marked area).
        SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : surface_;
        t.clip = {0, 0, s->w, s->h};
        if (replaying_ && !wholeReplay_) t.clip = area_;
        SDL_Color sc = ToSdl(c);
        FillPixels(t, t.clip, SDL_MapRGBA(t.format, sc.r, sc.g, sc.b, sc.a));
        return;
    }
    SetColor(renderer_, c);
    SDL_RenderClear(renderer_);
}

void Video::FillRect(float x, float y, float w, float h, Color c) {
    if (c.a <= 0 || w <= 0 || h <= 0) return;
    if (Record({x, y, std::max(w, 1.f), std::max(h, 1.f)}, Hasher().Of(Kind::Fill, x, y, w, h, c).h,
               [=, this] { FillRect(x, y, w, h, c); }))
        return;
    bool opaque = c.a >= 1;
    if (!opaque) {
        // SDL's blended fill is several times slower than the row blender.
        Vector2 q[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        FillConvex(q, 4, c);
        return;
    }
    if (Target t; DirectTarget(t)) {
        // The rectangle SDL's software renderer fills (corner and size cut to whole pixels, at
        // least one), stored row by row: SDL's own fill streams past the cache, and what is drawn
        // next over these pixels then reads them back from memory.
        SDL_Rect r{static_cast<int>(x), static_cast<int>(y), std::max(static_cast<int>(w), 1),
                   std::max(static_cast<int>(h), 1)};
        SDL_Color s = ToSdl(c);
        FillPixels(t, r, SDL_MapRGBA(t.format, s.r, s.g, s.b, 255));
        return;
    }
    SetColor(renderer_, c);
    // Opaque fills are plain stores; the blender costs several times more per pixel.
    if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_FRect r{x, y, w, h};
    SDL_RenderFillRectF(renderer_, &r);
    if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Video::DrawTriangles(const SDL_Vertex* v, int count, bool opaque) {
    if (count < 3) return;
    if (cacheOn_ && !replaying_) {
        std::vector<SDL_Vertex> copy(v, v + count);
        std::vector<Vector2> pts;
        for (const auto& q : copy) pts.push_back({q.position.x, q.position.y});
        Record(
            Around(pts.data(), count),
            Hasher().Of(Kind::Triangles, opaque).Bytes(copy.data(), copy.size() * sizeof(SDL_Vertex)).h,
            [this, copy = std::move(copy), opaque] {
                DrawTriangles(copy.data(), static_cast<int>(copy.size()), opaque);
            },
            true);
        return;
    }
    if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderGeometry(renderer_, nullptr, v, count - count % 3, nullptr, 0);
    if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Video::DrawRect(float x, float y, float w, float h, Color c, float t) {
    // The strips lie inside the box. With y = 10, h = 100 and t = 2 the lower one starts at 108
    // and ends at 110, the box's own edge.
    FillRect(x, y, w, t, c);
    FillRect(x, y + h - t, w, t, c);
    FillRect(x, y, t, h, c);
    FillRect(x + w - t, y, t, h, c);
}

void Video::FillPolygon(const std::vector<Vector2>& pts, Color c) {
    if (pts.size() < 3) return;
    if (Target t; DirectTarget(t)) {
        // A fan: right for the convex and the star-shaped shapes drawn here.
        for (size_t i = 1; i + 1 < pts.size(); ++i) {
            Vector2 tri[3] = {pts[0], pts[i], pts[i + 1]};
            FillConvex(tri, 3, c);
        }
        return;
    }
    SDL_Color s = ToSdl(c);
    std::vector<SDL_Vertex> v;
    // A fan of n points has n - 2 triangles: five points give three triangles and nine vertices.
    v.reserve((pts.size() - 2) * 3);
    for (size_t i = 1; i + 1 < pts.size(); ++i) {
        for (size_t k : {size_t{0}, i, i + 1}) v.push_back(SDL_Vertex{{pts[k].x, pts[k].y}, s, {0, 0}});
    }
    DrawTriangles(v.data(), static_cast<int>(v.size()), c.a >= 1);
}

void Video::DrawGeometry(SDL_Texture* tex, const SDL_Vertex* v, int count, const int* index, int indexCount,
                         bool plainTexture) {
    if (count < 3 || (index && indexCount < 3)) return;
    if (cacheOn_ && !replaying_) {
        std::vector<SDL_Vertex> verts(v, v + count);
        std::vector<int> idx;
        if (index) idx.assign(index, index + indexCount);
        std::vector<Vector2> pts;
        for (const auto& q : verts) pts.push_back({q.position.x, q.position.y});
        Record(
            Around(pts.data(), count),
            Hasher()
                .Of(Kind::Geometry, tex, plainTexture)
                .Bytes(verts.data(), verts.size() * sizeof(SDL_Vertex))
                .Bytes(idx.data(), idx.size() * sizeof(int))
                .h,
            [this, tex, verts = std::move(verts), idx = std::move(idx), plainTexture] {
                DrawGeometry(tex, verts.data(), static_cast<int>(verts.size()), idx.empty() ? nullptr : idx.data(),
                             static_cast<int>(idx.size()), plainTexture);
            },
            true);
        return;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (tex && plainTexture) {
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    }
    SDL_RenderGeometry(renderer_, tex, v, count, index, indexCount);
}

void Video::SetClip(const SDL_Rect* r) {
    // SDL takes an empty rectangle as no clip at all.
    if (r && (r->w <= 0 || r->h <= 0)) r = nullptr;
    clippedNow_ = r != nullptr;
    if (r) clipNow_ = *r;
    if (!cacheOn_) SDL_RenderSetClipRect(renderer_, r);
}

void Video::ApplyClip(const SDL_Rect* own, const SDL_Rect* area) {
    if (!own && !area) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_Rect r = own ? *own : *area;
    if (own && area && !SDL_IntersectRect(own, area, &r)) r = {0, 0, 0, 0};
    if (r.w <= 0 || r.h <= 0) r = {-10, -10, 1, 1};  // nothing: SDL takes an empty rectangle as none
    SDL_RenderSetClipRect(renderer_, &r);
}

bool Video::Record(SDL_FRect b, uint64_t hash, std::function<void()> draw, bool uncut) {
    if (!cacheOn_ || replaying_) return false;
    Command c;
    // Whole pixels, one more on each side for the renderers' rounding.
    int x0 = static_cast<int>(std::floor(std::max(-1e6f, b.x))) - 1,
        y0 = static_cast<int>(std::floor(std::max(-1e6f, b.y))) - 1;
    int x1 = static_cast<int>(std::ceil(std::min(1e6f, b.x + b.w))) + 1,
        y1 = static_cast<int>(std::ceil(std::min(1e6f, b.y + b.h))) + 1;
    SDL_Rect all{0, 0, w_, h_};
    if (SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : surface_) all = {0, 0, s->w, s->h};
    SDL_Rect box{x0, y0, x1 - x0, y1 - y0};
    if (!SDL_IntersectRect(&box, &all, &c.box)) c.box = {0, 0, 0, 0};
    c.clipped = clippedNow_;
    if (c.clipped) {
        c.clip = clipNow_;
        SDL_Rect in;
        if (!SDL_IntersectRect(&c.box, &c.clip, &in)) in = {0, 0, 0, 0};
        c.box = in;
        hash = Hasher().Of(hash, c.clip.x, c.clip.y, c.clip.w, c.clip.h).h;
    }
    if (c.box.w <= 0 || c.box.h <= 0) return true;  // draws nothing that shows
    c.uncut = uncut;
    c.hash = hash;
    c.draw = std::move(draw);
    recordInto_->push_back(std::move(c));
    return true;
}

bool Video::Command::Same(const Command& o) const {
    return hash == o.hash && clipped == o.clipped && uncut == o.uncut && SDL_RectEquals(&box, &o.box) &&
           (!clipped || SDL_RectEquals(&clip, &o.clip));
}

void Video::SetFrameCache(bool on) {
    if (on == cacheOn_) return;
    Finish();
    cacheOn_ = on && software_;
    shown_.clear();
    underDraws_.clear();
    frame_.clear();
    wholeUpdate_ = true;
    SDL_RenderSetClipRect(renderer_, clippedNow_ ? &clipNow_ : nullptr);
}

void Video::Damage(const SDL_Surface* s) { Damage(s, shown_, shown_.size(), frame_, frame_.size(), damage_); }

void Video::Damage(const SDL_Surface* s, const std::vector<Command>& was, size_t m, const std::vector<Command>& now,
                   size_t n, std::vector<SDL_Rect>& damage) {
    damage.clear();
    // Changes are marked on tiles of 32 x 32 pixels, then the marked tiles of each row are joined
    // into runs and runs of the same span in rows one under the other into one rectangle.
    constexpr int kTile = 32;
    const int cols = (s->w + kTile - 1) / kTile, rows = (s->h + kTile - 1) / kTile;
    std::vector<uint8_t> marked(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
    bool any = false;
    auto mark = [&](const SDL_Rect& b) {
        if (b.w <= 0 || b.h <= 0) return;
        any = true;
        int c0 = std::max(0, b.x / kTile), c1 = std::min(cols - 1, (b.x + b.w - 1) / kTile);
        int r0 = std::max(0, b.y / kTile), r1 = std::min(rows - 1, (b.y + b.h - 1) / kTile);
        for (int r = r0; r <= r1; ++r)
            std::fill(marked.begin() + r * cols + c0, marked.begin() + r * cols + c1 + 1, uint8_t{1});
    };
    // The two lists matched in order; a draw found in one and not in the other is marked. At a
    // difference the nearest draw ahead that matches again is looked for on both sides.
    constexpr size_t kAhead = 48;
    size_t i = 0, j = 0;
    while (i < m && j < n) {
        if (was[i].Same(now[j])) {
            ++i, ++j;
            continue;
        }
        size_t skipOld = 0, skipNew = 0;
        for (size_t k = 1; k <= kAhead && (i + k < m || j + k < n); ++k) {
            if (i + k < m && was[i + k].Same(now[j])) {
                skipOld = k;
                break;
            }
            if (j + k < n && was[i].Same(now[j + k])) {
                skipNew = k;
                break;
            }
        }
        if (skipOld == 0 && skipNew == 0) {
            mark(was[i++].box);
            mark(now[j++].box);
            continue;
        }
        for (; skipOld > 0; --skipOld) mark(was[i++].box);
        for (; skipNew > 0; --skipNew) mark(now[j++].box);
    }
    for (; i < m; ++i) mark(was[i].box);
    for (; j < n; ++j) mark(now[j].box);
    if (!any) return;
    // A draw that may not be cut is drawn again whole wherever any of it is: what it covers is
    // marked too (and what that reaches, until nothing more is).
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t q = 0; q < n; ++q) {
            const Command& c = now[q];
            if (!c.uncut) continue;
            int c0 = std::max(0, c.box.x / kTile), c1 = std::min(cols - 1, (c.box.x + c.box.w - 1) / kTile);
            int r0 = std::max(0, c.box.y / kTile), r1 = std::min(rows - 1, (c.box.y + c.box.h - 1) / kTile);
            bool some = false, all = true;
            for (int r = r0; r <= r1; ++r)
                for (int k = c0; k <= c1; ++k) {
                    bool t = marked[static_cast<size_t>(r * cols + k)] != 0;
                    some = some || t;
                    all = all && t;
                }
            if (some && !all) {
                mark(c.box);
                grew = true;
            }
        }
    }
    struct Open {
        int c0, c1, r0, r1;
    };
    std::vector<Open> open, next;
    auto close = [&](const Open& o) {
        SDL_Rect r{o.c0 * kTile, o.r0 * kTile, (o.c1 - o.c0) * kTile, (o.r1 - o.r0) * kTile};
        SDL_Rect all{0, 0, s->w, s->h}, in;
        if (SDL_IntersectRect(&r, &all, &in)) damage.push_back(in);
    };
    for (int r = 0; r <= rows; ++r) {
        next.clear();
        for (int c = 0; r < rows && c < cols;) {
            if (!marked[static_cast<size_t>(r * cols + c)]) {
                ++c;
                continue;
            }
            int c0 = c;
            while (c < cols && marked[static_cast<size_t>(r * cols + c)]) ++c;
            auto it = std::find_if(open.begin(), open.end(), [&](const Open& o) { return o.c0 == c0 && o.c1 == c; });
            if (it != open.end()) {
                next.push_back({c0, c, it->r0, r + 1});
                open.erase(it);
            } else {
                next.push_back({c0, c, r, r + 1});
            }
        }
        for (const Open& o : open) close(o);
        open.swap(next);
    }
}

bool Video::BeginLayer() {
    if (!cacheOn_ || replaying_ || layer_) return false;
    // The picture is put on the target by our own blend, which reads and writes its pixels.
    SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : surface_;
    if (!s || s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s) || s->format->Rshift != 16 || s->format->Gshift != 8 ||
        s->format->Bshift != 0)
        return false;
    layer_ = std::make_shared<Layer>();
    recordInto_ = &layer_->draws;
    return true;
}

void Video::EndLayer(float k, float tx, float ty, float alpha) {
    recordInto_ = warming_ ? &warmDraws_ : &frame_;
    std::shared_ptr<Layer> l = std::move(layer_);
    layer_.reset();
    if (!l || l->draws.empty() || k <= 0 || (alpha <= 0 && !warming_)) return;
    Hasher h;
    bool first = true;
    for (const Command& c : l->draws) {
        h.Of(c.hash, c.box, c.clipped, c.uncut);
        if (c.clipped) h.Of(c.clip);
        SDL_Rect u;
        if (first) u = c.box;
        else SDL_UnionRect(&l->bounds, &c.box, &u);
        l->bounds = u;
        first = false;
    }
    l->hash = h.h;
    if (warming_) {
        // Made ahead, unless it is made or on its way already.
        if (!KnownLayer(l->hash, false)) warmNew_.push_back(std::move(l));
        return;
    }
    // The same draws as the picture kept: it is used again (once made; until then its draws are
    // the ones of this frame, whose texts are sure to be kept).
    for (const auto& kept : keptLayers_)
        if (kept->made && kept->hash == l->hash) {
            l = kept;
            break;
        }
    if (!l->made) {
        // Or one put aside a while ago (the panel popping out again, shown once more).
        auto spare = std::find_if(spareLayers_.begin(), spareLayers_.end(),
                                  [&](const std::shared_ptr<Layer>& o) { return o->hash == l->hash; });
        if (spare != spareLayers_.end()) {
            l = *spare;
            spareLayers_.erase(spare);
        }
    }
    // Or made from the one it differs least from (the panel as drawn ahead, its texts filled as
    // it opened): only where the two differ is drawn again.
    if (!l->made) l->base = ClosestLayer(*l);

    frameLayers_.push_back(l);
    const SDL_Rect& b = l->bounds;
    SDL_FRect at{k * static_cast<float>(b.x) + tx, k * static_cast<float>(b.y) + ty, k * static_cast<float>(b.w),
                 k * static_cast<float>(b.h)};
    Record(at, Hasher().Of(Kind::Layer, l->hash, k, tx, ty, alpha).h,
           [this, l, k, tx, ty, alpha] { DrawLayer(*l, k, tx, ty, alpha); });
}

std::vector<uint32_t> Video::PixelBuffer(size_t n) {
    // A small picture's own allocation costs little; the buffers kept are for the big ones.
    for (auto it = freePixels_.begin(); it != freePixels_.end(); ++it)
        if (it->size() >= n && it->size() / 4 <= n) {
            std::vector<uint32_t> v = std::move(*it);
            freePixels_.erase(it);
            v.resize(n);
            return v;
        }
    return std::vector<uint32_t>(n);
}

void Video::ReadyPixelBuffer(uint64_t deadline) {
    // A new buffer's pages are the kernel's to find and clear at their first touch, some 0.3 ms a
    // megabyte: a buffer the size of the target is touched here, a part at a time, so that the
    // picture made on the spot finds one.
    SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : surface_;
    if (!s) return;
    const size_t n = static_cast<size_t>(s->w) * static_cast<size_t>(s->h);
    size_t ready = 0;
    for (const auto& v : freePixels_) ready += v.size() >= n ? 1 : 0;
    if (ready >= 2) return;
    if (growing_.capacity() < n) growing_.reserve(n);
    constexpr size_t kStep = 64 * 1024;
    while (growing_.size() < n && SDL_GetPerformanceCounter() < deadline)
        growing_.resize(std::min(n, growing_.size() + kStep));
    if (growing_.size() == n) freePixels_.push_back(std::move(growing_)), growing_ = {};
}

void Video::LayerDone(Layer& l) {
    l.shape.resize(l.draws.size());
    for (size_t i = 0; i < l.draws.size(); ++i) {
        Command& k = l.shape[i];
        const Command& c = l.draws[i];
        k.box = c.box, k.clip = c.clip, k.clipped = c.clipped, k.onlyWhole = c.onlyWhole, k.uncut = c.uncut;
        k.hash = c.hash;
    }
    // Its draws are done with (a layer drawn differently is another layer).
    l.draws.clear();
    l.draws.shrink_to_fit();
    l.base.reset();
    l.made = true;
    ++layersMade_;
}

namespace {
// The parts of b outside a (b itself when they do not meet).
void Outside(const SDL_Rect& b, const SDL_Rect& a, std::vector<SDL_Rect>& out) {
    SDL_Rect in;
    if (!SDL_IntersectRect(&a, &b, &in)) {
        out.push_back(b);
        return;
    }
    auto add = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0) out.push_back({x, y, w, h});
    };
    add(b.x, b.y, b.w, in.y - b.y);                                // above
    add(b.x, in.y + in.h, b.w, b.y + b.h - in.y - in.h);           // below
    add(b.x, in.y, in.x - b.x, in.h);                              // left
    add(in.x + in.w, in.y, b.x + b.w - in.x - in.w, in.h);         // right
}
}  // namespace

std::vector<SDL_Rect> Video::LayerChanges(const Layer& l, const Layer& base, long long& marked) {
    std::vector<SDL_Rect> parts, damage;
    marked = 0;
    SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : surface_;
    if (!s) return parts;
    Damage(s, base.shape, base.shape.size(), l.draws, l.draws.size(), damage);
    for (const SDL_Rect& r : damage) {
        SDL_Rect in;
        if (SDL_IntersectRect(&r, &l.bounds, &in)) parts.push_back(in);
    }
    Outside(l.bounds, base.bounds, parts);
    for (const SDL_Rect& r : parts) marked += static_cast<long long>(r.w) * r.h;
    return parts;
}

std::shared_ptr<Video::Layer> Video::ClosestLayer(const Layer& l) {
    std::shared_ptr<Layer> best;
    // A small picture (a button pressed, a text growing) is made whole sooner than compared.
    const long long area = static_cast<long long>(l.bounds.w) * l.bounds.h;
    if (area < 256 * 256) return best;
    // Worth it only where most of the picture stays.
    long long least = area * 7 / 10;
    auto consider = [&](const std::shared_ptr<Layer>& o) {
        SDL_Rect common;
        if (!o->made || o->pixels.empty() || o->shape.empty() || !SDL_IntersectRect(&o->bounds, &l.bounds, &common) ||
            area - static_cast<long long>(common.w) * common.h >= least)
            return;
        long long marked = 0;
        LayerChanges(l, *o, marked);
        if (marked < least) least = marked, best = o;
    };
    for (const auto& o : keptLayers_) consider(o);
    for (const auto& o : frameLayers_) consider(o);
    for (const auto& o : spareLayers_) consider(o);
    return best;
}

void Video::MakeLayer(Layer& l) {
    std::shared_ptr<Layer> base = std::move(l.base);
    if (!base || !MakeLayerFrom(l, *base)) {
        LayerJob job;
        job.layer = std::shared_ptr<Layer>(&l, [](Layer*) {});
        MakeLayerPart(job, layerTarget_, UINT64_MAX);
    }
}

bool Video::MakeLayerFrom(Layer& l, const Layer& base) {
    SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : surface_;
    const SDL_Rect& b = l.bounds;
    const SDL_Rect& a = base.bounds;
    if (!s || !base.made || base.pixels.size() != static_cast<size_t>(a.w) * static_cast<size_t>(a.h) || b.w <= 0 ||
        b.h <= 0)
        return false;
    long long marked = 0;
    const std::vector<SDL_Rect> parts = LayerChanges(l, base, marked);
    // Most of it changed: drawn whole as usual.
    if (marked * 10 > static_cast<long long>(b.w) * b.h * 7) return false;
    if (!ReadyLayerTarget(layerTarget_, *s)) return false;
    // What the two have in common comes from the base; the rest is drawn below.
    l.pixels = PixelBuffer(static_cast<size_t>(b.w) * static_cast<size_t>(b.h));
    SDL_Rect common;
    if (SDL_IntersectRect(&a, &b, &common))
        for (int y = common.y; y < common.y + common.h; ++y)
            std::memcpy(l.pixels.data() + static_cast<size_t>(y - b.y) * static_cast<size_t>(b.w) + (common.x - b.x),
                        base.pixels.data() + static_cast<size_t>(y - a.y) * static_cast<size_t>(a.w) + (common.x - a.x),
                        static_cast<size_t>(common.w) * 4);
    bool ok = true;
    {
        LayerDrawing drawing(*this, layerTarget_);
        // Each marked rectangle on its own, with every draw reaching it cut to it (one that may not
        // be cut lies wholly on marked tiles and is drawn whole), as MakeLayerPart draws the whole.
        for (const SDL_Rect& r : parts) {
            ClearLayerPart(r);
            for (const Command& c : l.draws) {
                if (!SDL_HasIntersection(&c.box, &r)) continue;
                ApplyClip(c.clipped ? &c.clip : nullptr, c.uncut ? nullptr : &r);
                c.draw();
            }
            SDL_RenderSetClipRect(renderer_, nullptr);
            SDL_RenderFlush(renderer_);
            uint32_t* at = l.pixels.data() + static_cast<size_t>(r.y - b.y) * static_cast<size_t>(b.w) + (r.x - b.x);
            if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, at, b.w * 4) != 0) {
                ok = false;
                break;
            }
        }
    }
    if (!ok) l.pixels.clear();
    LayerDone(l);
    ++layersPatched_;
    return true;
}

void Video::ForgetLayers() {
    keptLayers_.clear();
    spareLayers_.clear();
    RedrawWhole();
}

bool Video::MakeLayerPart(LayerJob& job, SDL_Texture*& target, uint64_t deadline) {
    Layer& l = *job.layer;
    SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : surface_;
    const SDL_Rect& b = l.bounds;
    auto done = [&](bool ok) {
        LayerDone(l);
        if (!ok) l.pixels.clear();
        return true;
    };
    if (!s || b.w <= 0 || b.h <= 0) return done(false);
    if (job.next == 0) {
        if (!ReadyLayerTarget(target, *s)) return done(false);
        // Every pixel is read back before it is used.
        l.pixels = PixelBuffer(static_cast<size_t>(b.w) * static_cast<size_t>(b.h));
    }
    // Drawn over transparent black: SDL's blend leaves each pixel's colour multiplied by its
    // cover and the cover in its alpha (checked against drawing over black and over white, the
    // cover from the difference: within 5 of 255 a channel). A part at a time when there is a
    // deadline (warming ahead): false, and the next call goes on.
    LayerDrawing drawing(*this, target);
    if (job.next == 0) ClearLayerPart(b);
    if (job.next > l.draws.size()) job.next = l.draws.size();  // drawn: read back now
    while (job.next < l.draws.size()) {
        const Command& c = l.draws[job.next++];
        ApplyClip(c.clipped ? &c.clip : nullptr, nullptr);
        c.draw();
        if (job.next < l.draws.size() && SDL_GetPerformanceCounter() > deadline) return false;
    }
    if (!l.draws.empty() && SDL_GetPerformanceCounter() > deadline && deadline != UINT64_MAX) {
        // Read back in the next part.
        job.next = l.draws.size() + 1;
        return false;
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderFlush(renderer_);
    return done(SDL_RenderReadPixels(renderer_, &b, SDL_PIXELFORMAT_ARGB8888, l.pixels.data(), b.w * 4) == 0);
}

bool Video::ReadyLayerTarget(SDL_Texture*& target, const SDL_Surface& s) {
    int tw = 0, th = 0;
    if (target) SDL_QueryTexture(target, nullptr, nullptr, &tw, &th);
    if (!target || tw != s.w || th != s.h) {
        if (target) SDL_DestroyTexture(target);
        target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, s.w, s.h);
    }
    return target != nullptr;
}

void Video::ClearLayerPart(const SDL_Rect& r) {
    SDL_RenderSetClipRect(renderer_, &r);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderFillRect(renderer_, &r);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

Video::LayerDrawing::LayerDrawing(Video& v, SDL_Texture* target)
    : v_(v), before_(SDL_GetRenderTarget(v.renderer_)), clipped_(SDL_RenderIsClipEnabled(v.renderer_) == SDL_TRUE),
      whole_(v.wholeReplay_), replaying_(v.replaying_) {
    SDL_RenderGetClipRect(v.renderer_, &clip_);
    SDL_SetRenderTarget(v.renderer_, target);
    v.wholeReplay_ = v.replaying_ = true;
    v.makingLayer_ = true;
}

Video::LayerDrawing::~LayerDrawing() {
    v_.makingLayer_ = false;
    v_.wholeReplay_ = whole_;
    v_.replaying_ = replaying_;
    SDL_SetRenderTarget(v_.renderer_, before_);
    SDL_RenderSetClipRect(v_.renderer_, clipped_ ? &clip_ : nullptr);
}

bool Video::BeginWarm(uint64_t deadline) {
    if (!cacheOn_ || replaying_ || layer_ || warming_) return false;
    warming_ = true;
    warmMissed_ = false;
    warmDeadline_ = deadline;
    warmFrom_ = useCounter_;
    warmClip_ = clipNow_;
    warmClipped_ = clippedNow_;
    recordInto_ = &warmDraws_;
    return true;
}

bool Video::EndWarm() {
    if (!warming_) return false;
    warming_ = false;
    recordInto_ = &frame_;
    clipNow_ = warmClip_;
    clippedNow_ = warmClipped_;
    warmDraws_.clear();
    const bool complete = !warmMissed_;
    if (complete && !warmNew_.empty()) {
        if (warmJobs_.empty()) warmPin_ = warmFrom_;
        for (auto& l : warmNew_) {
            LayerJob job;
            job.layer = std::move(l);
            warmJobs_.push_back(std::move(job));
        }
    }
    warmNew_.clear();
    return complete;
}

bool Video::WarmLayers(uint64_t deadline) {
    if (warmJobs_.empty()) ReadyPixelBuffer(deadline);
    while (!warmJobs_.empty() && SDL_GetPerformanceCounter() < deadline) {
        LayerJob& job = warmJobs_.front();
        if (!MakeLayerPart(job, warmTarget_, deadline)) break;
        std::shared_ptr<Layer> l = std::move(job.layer);
        warmJobs_.erase(warmJobs_.begin());
        if (!l->pixels.empty() && !KnownLayer(l->hash, true)) spareLayers_.insert(spareLayers_.begin(), std::move(l));
    }
    if (warmJobs_.empty()) warmPin_ = UINT64_MAX;
    return !warmJobs_.empty();
}

bool Video::KnownLayer(uint64_t hash, bool madeOnly) const {
    auto same = [&](const std::shared_ptr<Layer>& l) { return l->hash == hash && (l->made || !madeOnly); };
    return std::any_of(keptLayers_.begin(), keptLayers_.end(), same) ||
           std::any_of(frameLayers_.begin(), frameLayers_.end(), same) ||
           std::any_of(spareLayers_.begin(), spareLayers_.end(), same) ||
           (!madeOnly && (std::any_of(warmNew_.begin(), warmNew_.end(), same) ||
                          std::any_of(warmJobs_.begin(), warmJobs_.end(),
                                      [&](const LayerJob& j) { return j.layer->hash == hash; })));
}

void Video::DrawLayer(Layer& l, float k, float tx, float ty, float alpha) {
    if (!l.made) MakeLayer(l);
    Target t;
    if (l.pixels.empty() || k <= 0 || !DirectTarget(t)) return;
    const SDL_Rect& b = l.bounds;
    const float fx0 = k * static_cast<float>(b.x) + tx, fy0 = k * static_cast<float>(b.y) + ty;
    const float fx1 = fx0 + k * static_cast<float>(b.w), fy1 = fy0 + k * static_cast<float>(b.h);
    const int x0 = std::max(t.clip.x, static_cast<int>(std::floor(fx0)));
    const int x1 = std::min(t.clip.x + t.clip.w, static_cast<int>(std::ceil(fx1)));
    const int y0 = std::max(t.clip.y, static_cast<int>(std::floor(fy0)));
    const int y1 = std::min(t.clip.y + t.clip.h, static_cast<int>(std::ceil(fy1)));
    if (x0 >= x1 || y0 >= y1) return;
    const uint32_t m = static_cast<uint32_t>(std::lround(Clamp01(alpha) * 255.f)), m1 = m + (m >> 7);
    if (m == 0) return;
    // Each target pixel takes the picture's pixel under its centre (as SDL's stretch does). The
    // columns that fall inside the picture are one run (the mapping only grows); the loop below
    // covers that run alone.
    layerColumns_.resize(static_cast<size_t>(x1 - x0));
    int xa = x1, xb = x0;
    for (int x = x0; x < x1; ++x) {
        int sx = static_cast<int>(std::floor((static_cast<float>(x) + 0.5f - tx) / k)) - b.x;
        bool in = sx >= 0 && sx < b.w;
        layerColumns_[static_cast<size_t>(x - x0)] = in ? sx : -1;
        if (in) xa = std::min(xa, x), xb = std::max(xb, x + 1);
    }
    if (xa >= xb) return;
    const uint32_t amask = t.format->Amask;
    const int* col = layerColumns_.data();
    for (int y = y0; y < y1; ++y) {
        int sy = static_cast<int>(std::floor((static_cast<float>(y) + 0.5f - ty) / k)) - b.y;
        if (sy < 0 || sy >= b.h) continue;
        const uint32_t* src = l.pixels.data() + static_cast<size_t>(sy) * static_cast<size_t>(b.w);
        auto* line = reinterpret_cast<uint32_t*>(t.pixels + static_cast<ptrdiff_t>(y) * t.pitch);
        int x = xa;
#ifdef __SSE2__
        // Four pixels at a time: the picture's (faded by m) plus the target's times what it
        // leaves uncovered, each channel in 16 bits. The four are gathered straight into a
        // register (through memory they would wait for the stores to land).
        const __m128i zero = _mm_setzero_si128(), fade = _mm_set1_epi16(static_cast<short>(m1)),
                      full = _mm_set1_epi16(256), alphaBits = _mm_set1_epi32(static_cast<int>(amask)),
                      ones = _mm_set1_epi32(-1), colour = _mm_set1_epi32(0x00FFFFFF);
        for (; x + 4 <= xb; x += 4) {
            const int* c = col + (x - x0);
            __m128i s = c[3] == c[0] + 3 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c[0]))  // 1:1
                                         : _mm_setr_epi32(static_cast<int>(src[c[0]]), static_cast<int>(src[c[1]]),
                                                          static_cast<int>(src[c[2]]), static_cast<int>(src[c[3]]));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
            if (m1 == 256 && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(s, colour), ones)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), _mm_or_si128(s, alphaBits));
                continue;
            }
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
            __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
            if (m1 != 256) {
                slo = _mm_srli_epi16(_mm_mullo_epi16(slo, fade), 8);
                shi = _mm_srli_epi16(_mm_mullo_epi16(shi, fade), 8);
            }
            auto uncovered = [&](__m128i v) {
                __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
                return _mm_sub_epi16(full, _mm_add_epi16(a, _mm_srli_epi16(a, 7)));
            };
            __m128i dlo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), uncovered(slo)), 8);
            __m128i dhi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), uncovered(shi)), 8);
            __m128i out = _mm_adds_epu8(_mm_packus_epi16(slo, shi), _mm_packus_epi16(dlo, dhi));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), _mm_or_si128(out, alphaBits));
        }
#endif
        for (; x < xb; ++x) {
            uint32_t s = src[col[x - x0]];
            if (s == 0) continue;
            uint32_t ch[4] = {s & 0xFF, (s >> 8) & 0xFF, (s >> 16) & 0xFF, s >> 24};
            if (m1 != 256)
                for (uint32_t& v : ch) v = v * m1 >> 8;
            const uint32_t open = 256 - (ch[3] + (ch[3] >> 7)), d = line[x];
            uint32_t out = amask;
            for (int i = 0; i < 3; ++i) out |= std::min(255u, ch[i] + (((d >> (8 * i)) & 0xFF) * open >> 8)) << (8 * i);
            line[x] = out;
        }
    }
}

void Video::Finish() {
    if (!cacheOn_) {
        redrawn_ = static_cast<long long>(w_) * h_;
        return;
    }
    if (frame_.empty()) return;
    SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : surface_;
    if (!s) {
        frame_.clear();
        return;
    }
    bool whole = s != shownSurface_ || s->w != shownW_ || s->h != shownH_;
    if (!whole) {
        Damage(s);
        long long marked = 0;
        for (const SDL_Rect& r : damage_) marked += static_cast<long long>(r.w) * r.h;
        whole = marked >= static_cast<long long>(s->w) * s->h;
    }
    replaying_ = true;
    if (whole) {
        wholeReplay_ = true;
        damage_.assign(1, SDL_Rect{0, 0, s->w, s->h});
        // What lies under a draw covering the whole target (a panel's backdrop fading in) is
        // kept as a picture of its own: while the backdrop fades, the game screen under it is put
        // back from that picture and drawn again only where its own draws changed (the robot,
        // the notices, confetti), not whole at every step of the fade.
        const SDL_Rect all{0, 0, s->w, s->h};
        size_t under = 0;
        for (size_t i = frame_.size() - 1; i > 0; --i)
            if (SDL_RectEquals(&frame_[i].box, &all) && !frame_[i].clipped) {
                under = i;
                break;
            }
        size_t from = 0;
        Target t;
        const size_t row = static_cast<size_t>(s->w) * 4;
        auto copyRect = [&](const SDL_Rect& r, bool toTarget) {
            for (int y = r.y; y < r.y + r.h; ++y) {
                uint8_t* screen = t.pixels + static_cast<ptrdiff_t>(y) * t.pitch + static_cast<ptrdiff_t>(r.x) * 4;
                uint32_t* kept = under_.data() + static_cast<size_t>(y) * static_cast<size_t>(s->w) + r.x;
                if (toTarget) std::memcpy(screen, kept, static_cast<size_t>(r.w) * 4);
                else std::memcpy(kept, screen, static_cast<size_t>(r.w) * 4);
            }
        };
        if (under > 0 && !underDraws_.empty() && underW_ == s->w && underH_ == s->h && DirectTarget(t)) {
            Damage(s, underDraws_, underDraws_.size(), frame_, under, underDamage_);
            long long marked = 0;
            for (const SDL_Rect& r : underDamage_) marked += static_cast<long long>(r.w) * r.h;
            if (marked < static_cast<long long>(s->w) * s->h / 2) {
                copyRect(all, true);
                // The draws under the backdrop, each under the marked rectangles it reaches, as in
                // a frame drawn again in part.
                wholeReplay_ = false;
                for (size_t i = 0; i < under; ++i) {
                    const Command& c = frame_[i];
                    bool drawn = false;
                    for (const SDL_Rect& r : underDamage_) {
                        if (drawn || !SDL_HasIntersection(&c.box, &r)) continue;
                        area_ = r;
                        ApplyClip(c.clipped ? &c.clip : nullptr, c.uncut ? nullptr : &r);
                        c.draw();
                        drawn = c.uncut;
                    }
                }
                wholeReplay_ = true;
                SDL_RenderSetClipRect(renderer_, nullptr);
                SDL_RenderFlush(renderer_);
                if (DirectTarget(t))
                    for (const SDL_Rect& r : underDamage_) copyRect(r, false);
                KeepUnder(under);
                from = under;
            }
        }
        for (size_t i = from; i < frame_.size(); ++i) {
            if (i == under && under > 0 && from == 0 && DirectTarget(t)) {
                under_.resize(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
                for (int y = 0; y < s->h; ++y)
                    std::memcpy(under_.data() + static_cast<size_t>(y) * static_cast<size_t>(s->w),
                                t.pixels + static_cast<ptrdiff_t>(y) * t.pitch, row);
                underW_ = s->w, underH_ = s->h;
                KeepUnder(under);
            }
            const Command& c = frame_[i];
            ApplyClip(c.clipped ? &c.clip : nullptr, nullptr);
            c.draw();
        }
        if (under == 0) underDraws_.clear();
        wholeReplay_ = false;
    } else {
        // Each draw in order, under each marked rectangle it reaches (they do not overlap); one
        // that may not be cut lies wholly on marked tiles and is drawn once, as it is.
        for (const Command& c : frame_) {
            bool drawn = false;
            for (const SDL_Rect& r : damage_) {
                if (drawn || !SDL_HasIntersection(&c.box, &r)) continue;
                area_ = r;
                ApplyClip(c.clipped ? &c.clip : nullptr, c.uncut ? nullptr : &r);
                c.draw();
                drawn = c.uncut;
            }
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderFlush(renderer_);
    replaying_ = false;
    redrawn_ = 0;
    for (const SDL_Rect& r : damage_) redrawn_ += static_cast<long long>(r.w) * r.h;
    shownSurface_ = s;
    shownW_ = s->w;
    shownH_ = s->h;
    shown_.swap(frame_);
    frame_.clear();
    finishedUse_ = useCounter_;
    keptLayers_.swap(frameLayers_);
    // Pictures no longer drawn are put aside, the newest first, up to kSpareLayerPixels.
    for (auto& l : frameLayers_)
        if (l->made && !l->pixels.empty() &&
            std::find(keptLayers_.begin(), keptLayers_.end(), l) == keptLayers_.end() &&
            std::find(spareLayers_.begin(), spareLayers_.end(), l) == spareLayers_.end())
            spareLayers_.insert(spareLayers_.begin(), std::move(l));
    frameLayers_.clear();
    size_t pixels = 0;
    for (size_t i = 0; i < spareLayers_.size(); ++i) {
        pixels += spareLayers_[i]->pixels.size();
        if (pixels > kSpareLayerPixels) {
            // Their pixel buffers serve the next pictures made.
            for (size_t j = i; j < spareLayers_.size(); ++j)
                if (spareLayers_[j].use_count() == 1 && freePixels_.size() < 2)
                    freePixels_.push_back(std::move(spareLayers_[j]->pixels));
            while (freePixels_.size() > 2) freePixels_.erase(freePixels_.begin());
            spareLayers_.resize(i);
            break;
        }
    }
}

void Video::KeepUnder(size_t count) {
    // What shapes each draw, without the draw itself: enough to tell later what changed.
    underDraws_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Command& k = underDraws_[i];
        const Command& c = frame_[i];
        k.box = c.box, k.clip = c.clip, k.clipped = c.clipped, k.onlyWhole = c.onlyWhole, k.uncut = c.uncut;
        k.hash = c.hash;
    }
}

bool Video::DirectTarget(Target& t) {
    // Only the software renderer draws into memory the game may write too; a layer's picture is
    // made by the renderer alone.
    if (!software_ || makingLayer_) return false;
    SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : surface_;
    if (!s || s->format->BytesPerPixel != 4 || SDL_MUSTLOCK(s)) return false;
    SDL_RenderFlush(renderer_);
    t.pixels = static_cast<uint8_t*>(s->pixels);
    t.pitch = s->pitch;
    t.format = s->format;
    SDL_Rect all{0, 0, s->w, s->h};
    t.clip = all;
    if (SDL_RenderIsClipEnabled(renderer_)) {
        SDL_Rect c;
        SDL_RenderGetClipRect(renderer_, &c);
        if (!SDL_IntersectRect(&all, &c, &t.clip)) t.clip = {0, 0, 0, 0};
    }
    return true;
}

namespace {
bool WholeTarget(const SDL_Rect& clip, int w, int h) {
    return clip.x == 0 && clip.y == 0 && clip.w == w && clip.h == h;
}
}  // namespace

bool Video::RestoreKept(const std::vector<uint32_t>& signature) {
    // The frame cache draws again only what changed, the room's layers included.
    if (cacheOn_) return false;
    Target t;
    if (kept_.empty() || signature != keptSignature_ || !DirectTarget(t)) return false;
    SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : surface_;
    if (s->w != keptW_ || s->h != keptH_ || !WholeTarget(t.clip, s->w, s->h)) return false;
    const size_t row = static_cast<size_t>(keptW_) * 4;
    // One copy when the rows are packed (in the browser each copy call has a fixed cost).
    if (static_cast<size_t>(t.pitch) == row) {
        std::memcpy(t.pixels, kept_.data(), row * static_cast<size_t>(keptH_));
        return true;
    }
    for (int y = 0; y < keptH_; ++y)
        std::memcpy(t.pixels + static_cast<ptrdiff_t>(y) * t.pitch, kept_.data() + static_cast<size_t>(y) * keptW_,
                    row);
    return true;
}

void Video::Keep(const std::vector<uint32_t>& signature) {
    if (cacheOn_) return;
    if (signature != offered_) {
        offered_ = signature;
        return;
    }
    Target t;
    SDL_Surface* s = window_ ? SDL_GetWindowSurface(window_) : surface_;
    if (!DirectTarget(t) || !WholeTarget(t.clip, s->w, s->h)) {
        kept_.clear();
        keptSignature_.clear();
        return;
    }
    keptW_ = s->w;
    keptH_ = s->h;
    kept_.resize(static_cast<size_t>(keptW_) * static_cast<size_t>(keptH_));
    const size_t row = static_cast<size_t>(keptW_) * 4;
    for (int y = 0; y < keptH_; ++y)
        std::memcpy(kept_.data() + static_cast<size_t>(y) * keptW_, t.pixels + static_cast<ptrdiff_t>(y) * t.pitch,
                    row);
    keptSignature_ = signature;
}

void Video::FillConvex(const Vector2* pts, int n, Color c) {
    if (n < 3 || c.a <= 0) return;
    if (cacheOn_ && !replaying_) {
        std::vector<Vector2> copy(pts, pts + n);
        Record(Around(pts, n), Hasher().Of(Kind::Convex, c).Bytes(pts, sizeof(Vector2) * static_cast<size_t>(n)).h,
               [this, copy = std::move(copy), c] { FillConvex(copy.data(), static_cast<int>(copy.size()), c); });
        return;
    }
    Target t;
    if (!DirectTarget(t)) {
        std::vector<Vector2> poly(pts, pts + n);
        FillPolygon(poly, c);
        return;
    }
    float y0 = pts[0].y, y1 = pts[0].y;
    for (int i = 1; i < n; ++i) y0 = std::min(y0, pts[i].y), y1 = std::max(y1, pts[i].y);
    // Rows whose centre lies inside.
    int rowA = std::max(t.clip.y, static_cast<int>(std::ceil(y0 - 0.5f)));
    int rowB = std::min(t.clip.y + t.clip.h, static_cast<int>(std::ceil(y1 - 0.5f)));
    if (rowA >= rowB) return;
    SDL_Color sc = ToSdl(c);
    const SDL_PixelFormat* f = t.format;
    const Uint32 solid = SDL_MapRGBA(f, sc.r, sc.g, sc.b, 255);
    const bool opaque = sc.a == 255;
    const uint32_t a = sc.a, ia = 255 - a;
    const uint32_t pr = sc.r * a, pg = sc.g * a, pb = sc.b * a;
    // Red and blue in bytes 0 and 2, either way round (the desktop's ARGB, the browser canvas' XBGR).
    const bool fastBlend =
        f->Gshift == 8 && ((f->Rshift == 16 && f->Bshift == 0) || (f->Rshift == 0 && f->Bshift == 16));
    const uint32_t a1 = a + (a >> 7), ia1 = 256 - a1, amask = f->Amask;
    const uint32_t srb = (solid & 0xFF00FFu) * a1, sg = (solid & 0x00FF00u) * a1;
    for (int row = rowA; row < rowB; ++row) {
        float yc = static_cast<float>(row) + 0.5f;
        float xl = 1e30f, xr = -1e30f;
        for (int i = 0; i < n; ++i) {
            Vector2 p = pts[i], q = pts[(i + 1) % n];
            if ((p.y <= yc && q.y > yc) || (q.y <= yc && p.y > yc)) {
                float x = p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y);
                xl = std::min(xl, x);
                xr = std::max(xr, x);
            }
        }
        if (xl > xr) continue;
        int xa = std::max(t.clip.x, static_cast<int>(std::ceil(xl - 0.5f)));
        int xb = std::min(t.clip.x + t.clip.w, static_cast<int>(std::ceil(xr - 0.5f)));
        if (xa >= xb) continue;
        auto* line = reinterpret_cast<Uint32*>(t.pixels + static_cast<ptrdiff_t>(row) * t.pitch);
        if (opaque) {
            std::fill(line + xa, line + xb, solid);
            continue;
        }
        if (fastBlend) {
            int x = xa;
#ifdef __SSE2__
            // Four pixels at a time, each channel in 16 bits: the same sums as below.
            const __m128i zero = _mm_setzero_si128(), keep = _mm_set1_epi32(0x00FFFFFF),
                          alpha = _mm_set1_epi32(static_cast<int>(amask)),
                          weight = _mm_set1_epi16(static_cast<short>(ia1));
            const auto term = [&](int shift) { return static_cast<short>(((solid >> shift) & 0xFF) * a1); };
            const __m128i add = _mm_setr_epi16(term(0), term(8), term(16), 0, term(0), term(8), term(16), 0);
            for (; x + 4 <= xb; x += 4) {
                __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
                __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), weight), add), 8);
                __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), weight), add), 8);
                __m128i out = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), keep), alpha);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), out);
            }
#endif
            // Red and blue in one multiply, green in another (weights summing to 256).
            for (; x < xb; ++x) {
                uint32_t d = line[x];
                uint32_t rb = (((d & 0xFF00FFu) * ia1 + srb) >> 8) & 0xFF00FFu;
                uint32_t g = (((d & 0x00FF00u) * ia1 + sg) >> 8) & 0x00FF00u;
                line[x] = rb | g | amask;
            }
            continue;
        }
        for (int x = xa; x < xb; ++x) {
            Uint32 d = line[x];
            uint32_t dr = (d & f->Rmask) >> f->Rshift, dg = (d & f->Gmask) >> f->Gshift,
                     db = (d & f->Bmask) >> f->Bshift;
            uint32_t r = (pr + dr * ia) / 255, g = (pg + dg * ia) / 255, b = (pb + db * ia) / 255;
            line[x] = (r << f->Rshift) | (g << f->Gshift) | (b << f->Bshift) | f->Amask;
        }
    }
}

void Video::FillCircle(float cx, float cy, float r, Color c) {
    std::vector<Vector2> pts;
    // Bigger circles get more sides: a radius of 100 gives 80 of them, and from about 15 downward
    // it stays at twelve.
    int n = std::max(12, static_cast<int>(r * 0.8f));
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    FillPolygon(pts, c);
}

TTF_Font* Video::FontAt(int px) {
    px = std::clamp(px, 6, 200);
    auto it = fonts_.find(px);
    if (it != fonts_.end()) return it->second;
    // The spare face loses the glyphs it holds at every change of size; a size the panels use
    // often gets a face of its own, opened while drawing ahead (a quiet frame's time), so that a
    // panel's texts made as it opens find the glyphs its texts drawn ahead loaded.
    int& uses = sizeUses_[px];
    ++uses;
    if (warming_ && uses >= 4 && fonts_.size() < 8 && SDL_GetPerformanceCounter() < warmDeadline_) {
        if (TTF_Font* f = TTF_OpenFontIndex(fontChoice_.file.c_str(), px, fontChoice_.index)) {
            fonts_[px] = f;
            return f;
        }
    }
#if SDL_TTF_VERSION_ATLEAST(2, 0, 18)
    // Opening a CJK face again takes milliseconds, a frame's budget for a text whose size is
    // animated; one more face is opened once and set to each size that has none of its own (the
    // same metrics and pixels as a face opened at that size).
    if (!sizer_) sizer_ = TTF_OpenFontIndex(fontChoice_.file.c_str(), px, fontChoice_.index), sizerPx_ = px;
    if (sizer_ && (sizerPx_ == px || TTF_SetFontSize(sizer_, px) == 0)) {
        sizerPx_ = px;
        return sizer_;
    }
#endif
    TTF_Font* f = TTF_OpenFontIndex(fontChoice_.file.c_str(), px, fontChoice_.index);
    if (!f) return fonts_.begin()->second;
    fonts_[px] = f;
    return f;
}

Vector2 Video::MeasureText(const std::string& s, int px) {
    int w = 0, h = 0;
    // Measures the text as one line without wrapping, unlike TextPicture, which wraps at the box's
    // width. If SDL_ttf fails before setting them, the sizes stay zero.
    TTF_SizeUTF8(FontAt(px), s.c_str(), &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

const Video::CachedText* Video::TextPicture(const std::string& s, float w, float h, int px, SDL_Color sc, int hAlign) {
    // The wrap width shapes the picture, so it is part of the key; alpha is applied per draw so
    // that a fade does not fill the cache with one picture per step.
    int wrap = static_cast<int>(std::max(1.f, std::round(w)));
    TTF_Font* font = FontAt(px);
    int lineH = TTF_FontHeight(font), skip = std::max(1, TTF_FontLineSkip(font));
    bool oneLine = h < static_cast<float>(lineH + skip) - 0.5f;
    std::string key = fmt::format("{}|{}|{}|{}|{},{},{}|{}", px, wrap, hAlign, oneLine ? 1 : 0, sc.r, sc.g, sc.b, s);
    auto it = textCache_.find(key);
    if (it == textCache_.end()) {
        // A left-aligned text on one line narrower than its box comes out the same at any wider
        // box (centred or right-aligned lines are placed in a picture as wide as the box): a box
        // whose width moves (a panel's pop-in, say) uses one picture, not one a frame.
        auto alias = textAlias_.find(key);
        if (alias != textAlias_.end()) {
            key = alias->second;
            it = textCache_.find(key);
        } else if (hAlign < 0 && s.find_first_of("\r\n") == std::string::npos) {
            int tw = 0;
            if (TTF_SizeUTF8(font, s.c_str(), &tw, nullptr) == 0 && tw < wrap) {
                std::string fits =
                    fmt::format("{}|fits|{}|{}|{},{},{}|{}", px, hAlign, oneLine ? 1 : 0, sc.r, sc.g, sc.b, s);
                // Forgotten all at once now and then; a forgotten one is measured again.
                if (textAlias_.size() >= 4 * kTextCacheMax) textAlias_.clear();
                textAlias_.emplace(key, fits);
                key = std::move(fits);
                it = textCache_.find(key);
            }
        }
    }
    if (it == textCache_.end()) {
        if (warming_ && SDL_GetPerformanceCounter() > warmDeadline_) {
            // Out of this frame's time for warming: a later warm-up makes it.
            warmMissed_ = true;
            return nullptr;
        }
        if (textCache_.size() >= kTextCacheMax) {
            // Drop the least recently used half.
            std::vector<std::pair<uint64_t, std::string>> order;
            // A text drawn in the frame being recorded stays: its draw is still to come.
            // So does one a layer being made ahead draws.
            for (auto& [k, t] : textCache_)
                if ((!cacheOn_ || t.lastUse <= finishedUse_) && t.lastUse < warmPin_) order.push_back({t.lastUse, k});
            std::sort(order.begin(), order.end());
            for (size_t i = 0; i < order.size() / 2; ++i) {
                SDL_DestroyTexture(textCache_[order[i].second].tex);
                textCache_.erase(order[i].second);
            }
        }
        // Each wrapped line is aligned like the text itself.
        TTF_SetFontWrappedAlign(font, hAlign < 0    ? TTF_WRAPPED_ALIGN_LEFT
                                      : hAlign == 0 ? TTF_WRAPPED_ALIGN_CENTER
                                                    : TTF_WRAPPED_ALIGN_RIGHT);
        SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(font, s.c_str(), sc, static_cast<Uint32>(wrap));
        ++textsMade_;
        if (!surf) return nullptr;
        CachedText t;
        t.tex = SDL_CreateTextureFromSurface(renderer_, surf);
        t.w = surf->w;
        t.h = surf->h;
        // Lines that do not fit a one-line box would spill over its neighbours.
        t.shownH = oneLine ? std::min(t.h, lineH) : t.h;
        SDL_FreeSurface(surf);
        if (!t.tex) return nullptr;
        it = textCache_.emplace(key, t).first;
    }
    it->second.lastUse = ++useCounter_;
    return &it->second;
}

namespace {
// Where a picture of tw x th goes in a box of w x h: its top-left corner from the box's.
SDL_FPoint Placed(float w, float h, float tw, float th, int hAlign, int vAlign) {
    // Negative aligns to the start, zero centres and positive aligns to the end: a picture 40 wide
    // in a box of 100 starts at 0, 30 or 60. One wider than its box gets a negative offset and
    // sticks out evenly when centred.
    float tx = hAlign < 0 ? 0 : (hAlign == 0 ? (w - tw) / 2 : w - tw);
    float ty = vAlign < 0 ? 0 : (vAlign == 0 ? (h - th) / 2 : h - th);
    return {tx, ty};
}
}  // namespace

// Does the part that straight and turned text share: finds the cached picture and its offset
// within the box. A null text in the result means there is nothing to draw, be it for an empty
// string, zero alpha or a failed rendering.
Video::PlacedPicture Video::PlaceText(const std::string& s, float w, float h, int px, Color c, int hAlign, int vAlign) {
    PlacedPicture p;
    if (s.empty()) return p;
    SDL_Color sc = ToSdl(c);
    if (sc.a == 0) return p;
    p.alpha = sc.a;
    // The picture is made opaque and the alpha travels separately, so one cached picture serves
    // every step of a fade.
    sc.a = 255;
    p.text = TextPicture(s, w, h, px, sc, hAlign);
    if (!p.text) return p;
    // Taking shownH rather than the full height cuts off wrapped lines below the first in a
    // one-line box.
    p.src = {0, 0, p.text->w, p.text->shownH};
    p.at = Placed(w, h, static_cast<float>(p.src.w), static_cast<float>(p.src.h), hAlign, vAlign);
    return p;
}

void Video::DrawText(const std::string& s, float x, float y, float w, float h, int px, Color c, int hAlign,
                     int vAlign) {
    PlacedPicture p = PlaceText(s, w, h, px, c, hAlign, vAlign);
    if (!p.text) return;
    SDL_FRect dst{x + p.at.x, y + p.at.y, static_cast<float>(p.src.w), static_cast<float>(p.src.h)};
    // The picture is the text's: its words, size, wrap, alignment and colour, placed at dst.
    if (Record(dst, Hasher().Text(s).Of(Kind::Text, px, hAlign, vAlign, w, h, c, dst).h,
               [this, p, dst] { DrawText(p, dst); }))
        return;
    DrawText(p, dst);
}

void Video::DrawText(const PlacedPicture& p, const SDL_FRect& dst) {
    SDL_SetTextureAlphaMod(p.text->tex, p.alpha);
    SDL_RenderCopyF(renderer_, p.text->tex, &p.src, &dst);
}

void Video::DrawTextRotated(const std::string& s, float cx, float cy, float w, float h, int px, Color c, int hAlign,
                            int vAlign, float degrees) {
    PlacedPicture p = PlaceText(s, w, h, px, c, hAlign, vAlign);
    if (!p.text) return;
    float tw = static_cast<float>(p.src.w), th = static_cast<float>(p.src.h);
    // The picture's centre relative to the box's, turned with the box.
    float ox = p.at.x + tw / 2 - w / 2, oy = p.at.y + th / 2 - h / 2;
    float a = degrees * kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
    float px0 = cx + ox * cs - oy * sn, py0 = cy + ox * sn + oy * cs;
    SDL_FRect dst{px0 - tw / 2, py0 - th / 2, tw, th};
    auto draw = [this, p, dst, degrees] {
        SDL_SetTextureAlphaMod(p.text->tex, p.alpha);
        SDL_RenderCopyExF(renderer_, p.text->tex, &p.src, &dst, static_cast<double>(degrees), nullptr, SDL_FLIP_NONE);
    };
    if (Record(Turned(px0, py0, tw, th),
               Hasher().Text(s).Of(Kind::TextTurned, px, hAlign, vAlign, w, h, c, dst, degrees).h, draw, true))
        return;
    draw();
}

namespace {
// Milliseconds since this process started (to the kernel's clock tick).
long MsSinceProcessStart() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[1024] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    std::string s(buf, n);
    auto paren = s.rfind(')');  // the command name may hold spaces
    if (paren == std::string::npos) return -1;
    unsigned long long start = 0;
    // Field 22 (starttime) is the 20th after the closing parenthesis.
    if (std::sscanf(s.c_str() + paren + 1,
                    " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &start) != 1)
        return -1;
    double up = 0;
    if (std::FILE* u = std::fopen("/proc/uptime", "r")) {
        if (std::fscanf(u, "%lf", &up) != 1) up = 0;
        std::fclose(u);
    }
    // Both times count from boot, one in seconds and the other in clock ticks. A start at tick
    // 5000 with 100 ticks a second is 50000 ms; at an uptime of 52.3 s the process is 2300 ms old.
    return static_cast<long>(up * 1000.0 -
                             static_cast<double>(start) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK)));
}
}  // namespace

void Video::Present() {
    Finish();
    if (!window_) return;
    if (cacheOn_ && !wholeUpdate_) {
        // Only what changed goes to the window; nothing changed, nothing to send.
        if (!damage_.empty()) UpdateWindow(damage_.data(), static_cast<int>(damage_.size()));
        damage_.clear();
    } else if (presenter_) {
        SDL_RenderFlush(renderer_);
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        SDL_Rect all{0, 0, s ? s->w : w_, s ? s->h : h_};
        UpdateWindow(&all, 1);
        damage_.clear();
        wholeUpdate_ = false;
    } else {
        SDL_RenderPresent(renderer_);
        wholeUpdate_ = false;
    }
    if (!presented_) {
        presented_ = true;
        log::Debug("video: first frame shown {} ms after the process started", MsSinceProcessStart());
    }
}

void Video::UpdateWindow(const SDL_Rect* rects, int count) {
    if (presenter_ && presenter_->Present(SDL_GetWindowSurface(window_), rects, count)) return;
    if (presenter_) {
        log::Info("video: the window is updated by SDL from now on");
        presenter_.reset();
    }
    SDL_UpdateWindowSurfaceRects(window_, rects, count);
}

const Atlas& Video::art() {
    if (artTried_) return atlas_;
    // Set before loading, so a failure is logged once and not retried in each frame. The scale is
    // likewise fixed by the size at the first call: 720x1280 loads the 1x pictures and 1080x1920
    // the 2x ones, and a later resize does not reload them.
    artTried_ = true;
    Uint64 t0 = SDL_GetPerformanceCounter();
    int scale = unit() >= 1.5f ? 2 : 1;
    auto dir = Atlas::FindDir();
    if (!atlas_.Load(renderer_, dir, scale, artError_)) {
        // Clears whatever was loaded before the failure, so the atlas is not left half filled.
        atlas_.Reset();
        log::Error("art: {}", artError_);
        return atlas_;
    }
    double ms = static_cast<double>(SDL_GetPerformanceCounter() - t0) * 1000.0 /
                static_cast<double>(SDL_GetPerformanceFrequency());
    log::Info("art: {} pictures at {}x from {} in {:.1f} ms", atlas_.size(), scale, dir.string(), ms);
    return atlas_;
}

// Pixels per unit of a 720x1280 layout, taken from the tighter side so that the layout fits both
// ways: 1080x1280 gives 1, not 1.5.
float Video::unit() const { return std::min(static_cast<float>(w_) / 720.f, static_cast<float>(h_) / 1280.f); }

void Video::DrawPicturePart(const ArtPicture& p, float u0, float v0, float u1, float v1, float x, float y, float w,
                            float h, Color c) {
    if (w <= 0 || h <= 0 || c.a <= 0 || !p.texture) return;
    if (Record({x, y, w, h}, Hasher().Of(Kind::Part, p.texture, p.src, u0, v0, u1, v1, x, y, w, h, c).h,
               [=, this, pic = p] { DrawPicturePart(pic, u0, v0, u1, v1, x, y, w, h, c); }))
        return;
    SDL_Color s = ToSdl(c);
    SDL_SetTextureColorMod(p.texture, s.r, s.g, s.b);
    SDL_SetTextureAlphaMod(p.texture, s.a);
    SDL_Rect src{
        p.src.x + static_cast<int>(std::lround(u0 * p.src.w)), p.src.y + static_cast<int>(std::lround(v0 * p.src.h)),
        static_cast<int>(std::lround((u1 - u0) * p.src.w)), static_cast<int>(std::lround((v1 - v0) * p.src.h))};
    if (src.w <= 0 || src.h <= 0) return;
    SDL_FRect dst{x, y, w, h};
    CopyPicture(p.texture, src, dst);
}

void Video::DrawPicture(const ArtPicture& p, float x, float y, float w, float h, Color c, float degrees) {
    if (w <= 0 || h <= 0 || c.a <= 0 || !p.texture) return;
    if (Record(
            degrees == 0 ? SDL_FRect{x, y, w, h} : Turned(x + w / 2, y + h / 2, w, h),
            Hasher().Of(Kind::Picture, p.texture, p.src, p.slice, p.scale, x, y, w, h, c, degrees).h,
            [=, this, pic = p] { DrawPicture(pic, x, y, w, h, c, degrees); }, degrees != 0))
        return;
    if (p.sliced() && degrees == 0) {
        DrawPictureSliced(p, x, y, w, h, c);
        return;
    }
    SDL_Color s = ToSdl(c);
    SDL_SetTextureColorMod(p.texture, s.r, s.g, s.b);
    SDL_SetTextureAlphaMod(p.texture, s.a);
    SDL_FRect dst{x, y, w, h};
    if (degrees == 0) CopyPicture(p.texture, p.src, dst);
    else SDL_RenderCopyExF(renderer_, p.texture, &p.src, &dst, degrees, nullptr, SDL_FLIP_NONE);
}

void Video::DrawPictureSliced(const ArtPicture& p, float x, float y, float w, float h, Color c) {
    if (w <= 0 || h <= 0 || c.a <= 0 || !p.texture) return;
    if (Record({x, y, w, h}, Hasher().Of(Kind::Sliced, p.texture, p.src, p.slice, p.scale, x, y, w, h, c).h,
               [=, this, pic = p] { DrawPictureSliced(pic, x, y, w, h, c); }))
        return;
    SDL_Color s = ToSdl(c);
    SDL_SetTextureColorMod(p.texture, s.r, s.g, s.b);
    SDL_SetTextureAlphaMod(p.texture, s.a);
    for (const SlicePart& q : NineSlice(p, x, y, w, h, unit())) {
        SDL_Rect src{static_cast<int>(std::lround(q.sx)), static_cast<int>(std::lround(q.sy)),
                     static_cast<int>(std::lround(q.sw)), static_cast<int>(std::lround(q.sh))};
        SDL_FRect dst{q.dx, q.dy, q.dw, q.dh};
        CopyPicture(p.texture, src, dst);
    }
}

void Video::CopyPicture(SDL_Texture* t, const SDL_Rect& src, const SDL_FRect& dst) {
    // The software renderer places a copy at whole pixels, its size cut to whole pixels too.
    int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureColorMod(t, &r, &g, &b);
    SDL_GetTextureAlphaMod(t, &a);
    bool tinted = (r & g & b & a) != 255;
    if (software_ && (tinted || w != src.w || h != src.h) && w > 0 && h > 0 && w * h <= kScaledMaxPixels) {
        if (const ScaledPicture* kept = Scaled(t, src, w, h, SDL_Color{r, g, b, a})) {
            SDL_FRect at{dst.x, dst.y, static_cast<float>(w), static_cast<float>(h)};
            if (kept->tex) SDL_RenderCopyF(renderer_, kept->tex, nullptr, &at);
            else FillBands(*kept, at);
            return;
        }
    }
    SDL_RenderCopyF(renderer_, t, &src, &dst);
}

void StretchNearest(const uint32_t* src, int sw, int sh, int srcPitch, uint32_t* dst, int w, int h) {
    if (sw <= 0 || sh <= 0 || w <= 0 || h <= 0) return;
    const uint32_t incx = static_cast<uint32_t>((static_cast<uint64_t>(sw) << 16) / static_cast<uint64_t>(w));
    const uint32_t incy = static_cast<uint32_t>((static_cast<uint64_t>(sh) << 16) / static_cast<uint64_t>(h));
    std::vector<int> cols(static_cast<size_t>(w));
    uint32_t posx = incx / 2;
    for (int x = 0; x < w; ++x, posx += incx)
        cols[static_cast<size_t>(x)] = std::min(sw - 1, static_cast<int>(posx >> 16));
    uint32_t posy = incy / 2;
    const uint32_t* lastRow = nullptr;
    for (int y = 0; y < h; ++y, posy += incy) {
        const uint32_t* row = src + static_cast<ptrdiff_t>(std::min(sh - 1, static_cast<int>(posy >> 16))) * srcPitch;
        uint32_t* out = dst + static_cast<ptrdiff_t>(y) * w;
        if (row == lastRow) {
            std::memcpy(out, out - w, static_cast<size_t>(w) * 4);  // the same source row as the line above
            continue;
        }
        lastRow = row;
        for (int x = 0; x < w; ++x) out[x] = row[cols[static_cast<size_t>(x)]];
    }
}

void Video::FillBands(const ScaledPicture& p, const SDL_FRect& at) {
    // The software renderer puts a copy's corner at whole pixels, cut toward zero, as it does a
    // fill's; each band is a fill of its rows without blending, under the same clip.
    const float x = static_cast<float>(static_cast<int>(at.x));
    float y = static_cast<float>(static_cast<int>(at.y));
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRenderDrawColor(renderer_, &r, &g, &b, &a);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(renderer_, &mode);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    for (const auto& [rows, c] : p.bands) {
        SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c),
                               255);
        const SDL_FRect band{x, y, at.w, static_cast<float>(rows)};
        SDL_RenderFillRectF(renderer_, &band);
        y += static_cast<float>(rows);
    }
    SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_SetRenderDrawColor(renderer_, r, g, b, a);
}

bool Video::FillsAsCopies() {
    if (fillsAsCopies_ != 0) return fillsAsCopies_ > 0;
    fillsAsCopies_ = -1;
    SDL_Surface* target = window_ ? SDL_GetWindowSurface(window_) : surface_;
    if (!target) return false;
    // A few opaque colours copied by SDL's blit (what the renderer's copy does) and filled (what
    // its fill does) on each format, compared byte for byte.
    constexpr Uint32 kColours[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF123456u, 0xFFFEDCBAu, 0xFFFFF1D5u, 0xFF7F8081u};
    constexpr int n = static_cast<int>(std::size(kColours));
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormat(0, n, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    bool same = from != nullptr;
    if (same) {
        std::memcpy(from->pixels, kColours, sizeof kColours);
        SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    }
    for (Uint32 format : {static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888), target->format->format}) {
        if (!same) break;
        SDL_Surface* copied = SDL_CreateRGBSurfaceWithFormat(0, n, 1, 32, format);
        SDL_Surface* filled = SDL_CreateRGBSurfaceWithFormat(0, n, 1, 32, format);
        same = copied && filled && SDL_BlitSurface(from, nullptr, copied, nullptr) == 0;
        for (int i = 0; same && i < n; ++i) {
            const Uint32 c = kColours[i];
            SDL_Rect one{i, 0, 1, 1};
            same = SDL_FillRect(filled, &one,
                                SDL_MapRGBA(filled->format, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8),
                                            static_cast<Uint8>(c), 255)) == 0;
        }
        same = same && copied->pitch == filled->pitch &&
               std::memcmp(copied->pixels, filled->pixels, static_cast<size_t>(copied->pitch)) == 0;
        if (copied) SDL_FreeSurface(copied);
        if (filled) SDL_FreeSurface(filled);
    }
    if (from) SDL_FreeSurface(from);
    fillsAsCopies_ = same ? 1 : -1;
    return same;
}

const Video::ScaledPicture* Video::Scaled(SDL_Texture* t, const SDL_Rect& src, int w, int h, SDL_Color tint) {
    ScaledKey key{t,     src.x, src.y, src.w,
                  src.h, w,     h,     static_cast<uint32_t>(tint.r) << 24 | tint.g << 16 | tint.b << 8 | tint.a};
    if (scaled_.size() >= 4096) {
        // Sizes and tints seen once (tween steps) would pile up over a long run.
        for (auto it = scaled_.begin(); it != scaled_.end();)
            it = it->second.kept() ? std::next(it) : scaled_.erase(it);
    }
    ScaledPicture& e = scaled_[key];
    e.lastUse = ++scaledUse_;
    // A size or tint seen once may be a step of a tween: drawn as it is, kept from the second time.
    // With the frame cache it is kept at once: a part drawn again later (under a clip) must match
    // what was drawn first, and SDL's stretch of a blended picture samples other source pixels
    // than its plain stretch into a kept one, or a stretch cut by a clip.
    if (e.kept()) return &e;
    if (e.uses++ == 0 && !cacheOn_) return nullptr;
    if (scaledPixels_ + static_cast<size_t>(w) * static_cast<size_t>(h) > kScaledCachePixels) {
        // Drop the least recently used half.
        std::vector<std::pair<uint64_t, ScaledKey>> order;
        for (auto& [k, v] : scaled_)
            if (v.kept()) order.push_back({v.lastUse, k});
        std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (size_t i = 0; i < (order.size() + 1) / 2; ++i) {
            auto it = scaled_.find(order[i].second);
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            scaledPixels_ -= it->second.pixels;
            scaled_.erase(it);
        }
    }
    ++scaledMade_;
    // The stretch and the tint the renderer applies at every draw, made once into a picture of its
    // own, which then blends 1:1 on the renderer's fast path. The renderer tints the source at its
    // own size (its arithmetic), and the stretch is ours: SDL's tinted stretch goes through its
    // generic per-pixel blitter, some 15 ns a pixel (9 ms for a panel's middle), where picking
    // pixels by row and column takes one.
    SDL_BlendMode mode;
    SDL_GetTextureBlendMode(t, &mode);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    // Going from one picture to another as target drops the clip: it is set again after.
    SDL_Rect clipWas{};
    const bool clippedWas = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
    SDL_RenderGetClipRect(renderer_, &clipWas);
    // A picture made smaller (a big illustration shown small) is stretched by the renderer
    // itself, tint and all, straight to its size: the same pixels (StretchTest), where tinting the
    // whole source first would cost two fresh buffers of its size; the rest below is then 1:1.
    const bool shrink = w <= src.w && h <= src.h;
    const int sw = shrink ? w : src.w, sh = shrink ? h : src.h;
    SDL_Texture* tinted = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, sw, sh);
    std::vector<Uint32> source(static_cast<size_t>(sw) * static_cast<size_t>(sh));
    // Picked pixel by pixel as StretchNearest picks them, whatever the page's own scale mode.
    SDL_ScaleMode scaleMode = SDL_ScaleModeNearest;
    if (shrink) SDL_GetTextureScaleMode(t, &scaleMode), SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    bool ok = tinted && SDL_SetRenderTarget(renderer_, tinted) == 0 &&
              SDL_RenderCopy(renderer_, t, &src, nullptr) == 0 &&
              SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, source.data(), sw * 4) == 0;
    if (shrink) SDL_SetTextureScaleMode(t, scaleMode);
    SDL_SetRenderTarget(renderer_, before);
    if (before) SDL_RenderSetClipRect(renderer_, clippedWas ? &clipWas : nullptr);
    SDL_SetTextureBlendMode(t, mode);
    if (tinted) SDL_DestroyTexture(tinted);
    if (!ok) return nullptr;
    auto isOpaque = [](Uint32 p) { return p >= 0xFF000000u; };
    bool bands = std::all_of(source.begin(), source.end(), isOpaque);
    for (int y = 0; bands && y < sh; ++y) {
        const Uint32* row = source.data() + static_cast<size_t>(y) * static_cast<size_t>(sw);
        bands = std::all_of(row, row + sw, [c = row[0]](Uint32 p) { return p == c; });
    }
    if (bands && FillsAsCopies()) {
        // The rows the stretch picks (as StretchNearest picks them), runs of one colour merged.
        ScaledPicture& made = scaled_[key];
        const uint32_t incy = static_cast<uint32_t>((static_cast<uint64_t>(sh) << 16) / static_cast<uint64_t>(h));
        uint32_t posy = incy / 2;
        for (int y = 0; y < h; ++y, posy += incy) {
            const Uint32 c = source[static_cast<size_t>(std::min(sh - 1, static_cast<int>(posy >> 16))) *
                                    static_cast<size_t>(sw)];
            if (!made.bands.empty() && made.bands.back().second == c) ++made.bands.back().first;
            else made.bands.emplace_back(1, c);
        }
        // Counted as the one column a band needs, so the pictures of their own it would have
        // pushed out stay.
        made.pixels = static_cast<size_t>(h);
        scaledPixels_ += made.pixels;
        return &made;
    }
    // Stretched straight into the picture's own pixels.
    SDL_Texture* out = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    void* pixels = nullptr;
    int pitch = 0;
    if (!out || SDL_LockTexture(out, nullptr, &pixels, &pitch) != 0 || pitch != w * 4) {
        if (out) SDL_DestroyTexture(out);
        return nullptr;
    }
    auto* px = static_cast<Uint32*>(pixels);
    StretchNearest(source.data(), sw, sh, sw, px, w, h);
    // An opaque result (a frame's middle, a stretched band) is copied without blending.
    bool opaque = std::all_of(px, px + static_cast<size_t>(w) * static_cast<size_t>(h), isOpaque);
    SDL_UnlockTexture(out);
    SDL_SetTextureBlendMode(out, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    ScaledPicture& made = scaled_[key];
    made.tex = out;
    made.pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    scaledPixels_ += made.pixels;
    return &made;
}

bool Video::SaveShownWindow(const std::string& path, std::string& error) {
    if (!presenter_) {
        error = "the window is not updated through shared memory";
        return false;
    }
    SDL_Surface* w = SDL_GetWindowSurface(window_);
    SDL_Surface* s = w ? SDL_CreateRGBSurfaceWithFormat(0, w->w, w->h, 32, w->format->format) : nullptr;
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    bool ok = presenter_->ReadShown(s);
    if (!ok) error = "the window could not be read back";
    if (ok) {
        // The display's pixels carry no alpha.
        SDL_Surface* opaque = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
        ok = opaque && IMG_SavePNG(opaque, path.c_str()) == 0;
        if (!ok) error = SDL_GetError();
        SDL_FreeSurface(opaque);
    }
    SDL_FreeSurface(s);
    return ok;
}

bool Video::SaveScreenshot(const std::string& path, std::string& error) {
    Finish();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (ok) ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) error = SDL_GetError();
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace pb::sdl
