#ifdef PAINTBOT_HAVE_SDL
#include "GameRender.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

#include "maze/MazeApi.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/TweenEase.h"
#include "platform/UiCamera.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SpriteBatch.h"
#include "platform/sdl/UiRenderer.h"

using pb::Color;
using pb::GameObject;
using pb::Transform;
using pb::Vector3;
using pb::maze::Look;
using pb::maze::LookKind;
using pb::sdl::SceneRenderer;

namespace {

// Painter layers: walls seen from inside, the floor, the tiles' overlays, dirt on the floor,
// then everything standing in the room (and walls between the camera and the room).
// Shadows lie on the floor under everything that stands on it.
enum Layer { kWallsBehind = 0, kFloor = 1, kOverlay = 2, kShadow = 3, kDirt = 4, kStanding = 5 };

// The floor's checker, unpainted.
constexpr Color kTileA = Color::Rgb255(0xF4, 0xEB, 0xDD), kTileB = Color::Rgb255(0xEA, 0xDD, 0xC8);
constexpr Color kDirtTint = Color::Rgb255(150, 128, 104);
constexpr float kDirtMix = 0.f;  // the overlay is the unpainted floor itself, with its borders
constexpr Color kBorder = Color::Rgb255(132, 108, 88);
// The paint, by level group of ten, cycling.
constexpr Color kPaints[] = {Color::Rgb255(0x19, 0x76, 0xD2), Color::Rgb255(0xD8, 0x43, 0x2F),
                             Color::Rgb255(0x0E, 0x8A, 0x7D), Color::Rgb255(0x6A, 0x4F, 0xE0),
                             Color::Rgb255(0xC2, 0x41, 0x0C)};
constexpr int kLevelsPerPaint = 10;
constexpr Color kDefaultPaint = kPaints[0];
constexpr Color kShadowColor = Color::Rgb255(60, 30, 10, 30);
constexpr float kBorderWidth = 0.09f;
constexpr float kRobotHeight = 0.8f;

Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, t); }
Color Scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

struct Renderers {
    SceneRenderer scene;
    pb::sdl::UiRenderer ui;
    Color paint = kDefaultPaint;
    const pb::sdl::Atlas* art = nullptr;  // the room's pictures; boxes stand in without them
    float unit = 1;                       // window pixels per reference pixel
    // The wave of light after a win: how far it has crossed the floor (negative: none).
    float wave = -1;
    int roomW = 1, roomH = 1;
};
Renderers& R() {
    static Renderers r;
    return r;
}

// The four top corners of a tile (local y 0.5), lower-left first, going round: (-x,-z), (-x,+z),
// (+x,+z), (+x,-z).
struct TopFace {
    Vector3 c[4];
    Vector3 At(float u, float w) const {  // u along +x, w along +z, both 0..1
        Vector3 a = c[0] + (c[3] - c[0]) * u, b = c[1] + (c[2] - c[1]) * u;
        return a + (b - a) * w;
    }
};

TopFace TopOf(const Transform& t, float half = 0.5f, float lift = 0) {
    Vector3 k[8];
    SceneRenderer::BoxCorners(t, {-half, -0.5f, -half}, {half, 0.5f + lift, half}, k);
    return {{k[2], k[3], k[7], k[6]}};
}

void Quad(SceneRenderer& s, int layer, const TopFace& f, float u0, float w0, float u1, float w1, Color c, float depth) {
    Vector3 q[4] = {f.At(u0, w0), f.At(u0, w1), f.At(u1, w1), f.At(u1, w0)};
    s.AddPolygon(layer, q, 4, c, depth);
}

Color PaintOf() {
    auto* lm = pb::maze::LevelsManager::instance;
    int level = lm ? std::max(1, lm->levelIndex) : 1;
    return kPaints[((level - 1) / kLevelsPerPaint) % std::size(kPaints)];
}

const pb::sdl::ArtPicture* Art(const std::string& name) { return R().art ? R().art->Find(name) : nullptr; }

// The art name of a look's model: "Table_Paint" -> "furniture_table_paint", "Chir" ->
// "furniture_chair", "Robot2" -> "robot_2", "Cat3" -> "cat_3".
std::string ArtNameFor(const Look& look) {
    std::string m = look.model;
    auto slash = m.rfind('/');
    if (slash != std::string::npos) m = m.substr(slash + 1);
    auto numbered = [&](const char* prefix) {
        size_t d = m.find_last_not_of("0123456789");
        std::string n = d + 1 < m.size() ? m.substr(d + 1) : "1";
        return std::string(prefix) + n;
    };
    switch (look.kind) {
        case LookKind::Robot: return numbered("robot_");
        case LookKind::Cat: return numbered("cat_");
        case LookKind::Dirt: return numbered("dirt_");
        case LookKind::Coin: return "floor_envelope";
        default: break;
    }
    if (m == "Chir") m = "chair";
    if (m == "DeskLamp") m = "desk_lamp";
    std::string out = "furniture_";
    for (char c : m) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A soft shadow on the floor: two translucent ellipses, the inner one darker.
void Shadow(SceneRenderer& s, Vector3 at, float rx, float rz) {
    for (float k : {1.15f, 0.8f}) {
        Vector3 pts[16];
        for (int i = 0; i < 16; ++i) {
            float a = static_cast<float>(i) * pb::kPi / 8;
            pts[i] = at + Vector3{std::cos(a) * rx * k, 0.005f, std::sin(a) * rz * k};
        }
        s.AddPolygon(kShadow, pts, 16, kShadowColor);
    }
}

// A picture standing at `base` (a world point on the floor), facing the screen, `width` world
// units wide, its foot a little in front of the point, with its shadow under it. False without
// the picture.
// How a standing picture is squashed (wider, lower, its foot kept on the floor) and lifted.
struct Squash {
    float wide = 1, tall = 1, hop = 0;  // hop: pixels up
};

bool Billboard(SceneRenderer& s, const Look& look, Vector3 base, float width, float lift = 0, int layer = kStanding,
               Squash sq = {}) {
    const pb::sdl::ArtPicture* pic = Art(ArtNameFor(look));
    pb::Vector2 p;
    if (!pic || pic->w <= 0 || !s.Project(base, p)) return pic != nullptr;
    float depth = s.Depth(base);
    float ppu = s.PixelsPerUnit(depth);
    float w = width * ppu, h = w * pic->h / pic->w;
    if (layer == kStanding) Shadow(s, base, width * 0.42f, width * 0.3f);
    // Centred on its footprint, raised a little for its height (and by `lift` world units).
    float cy = layer == kStanding ? p.y - h * 0.12f - lift * ppu : p.y;
    float foot = cy + h / 2;
    float sw = w * sq.wide, sh = h * sq.tall;
    s.AddPicture(layer, pic, p.x - sw / 2, foot - sh - sq.hop, sw, sh, Color::White(), depth);
    return true;
}

// The robot's squash when it stops (1.15 x 0.85, back in 0.12 s) and its idle bob (2 reference
// pixels every 1.5 s), from the effects' clock.
Squash RobotSquash(const GameObject& go, float unit) {
    Squash sq;
    auto& fx = pb::fx::Effects();
    float since = fx.Since("robot_stop", go.id());
    if (since >= 0 && since < 0.12f) {
        float k = std::sin(pb::kPi * since / 0.12f);
        sq.wide = 1 + 0.15f * k;
        sq.tall = 1 - 0.15f * k;
    }
    const auto* rc = go.GetComponent<pb::maze::RobotController>();
    if (rc && rc->isStop) {
        float t = pb::Engine::Current() ? pb::Engine::Current()->time().time : 0.f;
        sq.hop = 2 * unit * (0.5f - 0.5f * std::cos(2 * pb::kPi * t / 1.5f));
    }
    return sq;
}

Vector3 FloorPoint(const Transform& t) {
    Vector3 p = t.position();
    p.y = t.TransformPoint({0, 0.1f, 0}).y;
    return p;
}

void DrawTile(SceneRenderer& s, const GameObject& go, const Look& look) {
    const auto* tile = go.GetComponent<pb::maze::Tile>();
    TopFace top = TopOf(go.transform());
    float depth = s.Depth(top.At(0.5f, 0.5f));
    bool painted = tile && tile->isClean;
    // An unpainted tile's overlay covers it whole: drawing both would fill it twice.
    if (const Transform& tt = go.transform(); !painted && tt.childCount() > 1) {
        const GameObject* o = tt.children()[1]->gameObject();
        if (o->activeInHierarchy() && std::fabs(o->transform().localScale().x) >= 0.999f && o->GetComponent<Look>() &&
            o->GetComponent<Look>()->enabled())
            return;
    }
    Color c = painted ? R().paint : (look.material == "clean1_mat" ? kTileB : kTileA);
    if (painted && tile) {
        // A freshly painted tile pops from 90 % to its size; after a win, light runs over the
        // painted floor from one corner to the other.
        if (float since = pb::fx::Effects().Since("tile_paint", go.id()); since >= 0 && since < 0.1f)
            top = TopOf(go.transform(), 0.45f + 0.05f * since / 0.1f);
        if (R().wave >= 0) {
            float along =
                static_cast<float>(tile->x + tile->y) / static_cast<float>(std::max(1, R().roomW + R().roomH - 2));
            float d = (along - R().wave) / 0.14f;
            c = Mix(c, Color::Rgb255(255, 250, 225), 0.7f * std::exp(-d * d));
        }
    }
    s.AddPolygon(kFloor, top.c, 4, c, depth);
}

// Drops of paint and the room's other particles, over the room.
void DrawRoomEffects(pb::sdl::Video& v, const SceneRenderer& s) {
    auto& fx = pb::fx::Effects();
    if (!fx.alive()) return;
    pb::sdl::SpriteBatch batch;
    for (const pb::fx::Emitter& em : fx.emitters()) {
        if (em.def().space != pb::fx::Space::World) continue;
        for (const pb::fx::Particle& p : em.particles()) {
            pb::Vector2 at;
            if (!s.Project(p.pos, at)) continue;
            float size = em.SizeOf(p) * s.PixelsPerUnit(s.Depth(p.pos));
            const pb::sdl::ArtPicture* pic = em.def().sprites.empty() ? nullptr : Art(em.def().sprites[p.sprite]);
            Color c = em.ColorOf(p);
            // The paint, a little lighter, so that drops read over the painted floor.
            Color paint = Mix(R().paint, Color::White(), 0.3f);
            c = {c.r * paint.r, c.g * paint.g, c.b * paint.b, c.a};
            batch.Add(pic, at.x, at.y, size, size, 0, c);
        }
    }
    batch.Flush(v);
}

// The dirt overlay of an unpainted tile: its sprite's name says which sides carry a border
// ("Materias/TilePics/up_left_mat"; "darty_mat" has none).
void DrawOverlay(SceneRenderer& s, const GameObject& go, const Look& look) {
    const Transform* parent = go.transform().parent();
    if (!parent) return;
    const Look* floor = parent->gameObject()->GetComponent<Look>();
    Color under = floor && floor->material == "clean1_mat" ? kTileB : kTileA;
    float k = std::fabs(go.transform().localScale().x);
    if (k <= 0.001f) return;
    TopFace top = TopOf(*parent);
    float depth = s.Depth(top.At(0.5f, 0.5f));
    float a = 0.5f - 0.5f * k, b = 0.5f + 0.5f * k;
    Quad(s, kOverlay, top, a, a, b, b, Mix(under, kDirtTint, kDirtMix), depth);
    std::string_view name = look.sprite.path;
    auto slash = name.rfind('/');
    if (slash != std::string_view::npos) name = name.substr(slash + 1);
    float bw = kBorderWidth * k;
    if (name.find("up_") != std::string_view::npos) Quad(s, kOverlay, top, a, b - bw, b, b, kBorder, depth);
    if (name.find("down_") != std::string_view::npos) Quad(s, kOverlay, top, a, a, b, a + bw, kBorder, depth);
    if (name.find("left_") != std::string_view::npos) Quad(s, kOverlay, top, a, a, a + bw, b, kBorder, depth);
    if (name.find("right_") != std::string_view::npos) Quad(s, kOverlay, top, b - bw, a, b, b, kBorder, depth);
}

void Box(SceneRenderer& s, int layer, const Transform& t, Vector3 lo, Vector3 hi, Color c, float depth) {
    Vector3 k[8];
    SceneRenderer::BoxCorners(t, lo, hi, k);
    s.AddBox(layer, k, c, depth);
}

// Furniture stands on the floor (local y 0.1, the tiles' top) and is drawn as a few boxes by
// its model; parts of one piece share its depth and go back to front in the order given.
void DrawFurniture(SceneRenderer& s, const GameObject& go, const Look& look) {
    const Transform& t = go.transform();
    Vector3 span = t.TransformPoint({look.size.x * 0.5f, 0, 0}) - t.TransformPoint({-look.size.x * 0.5f, 0, 0});
    if (Billboard(s, look, FloorPoint(t), std::min(std::fabs(span.x) + std::fabs(span.z), 1.6f) * 0.95f)) return;
    float depth = s.Depth(t.TransformPoint({0, look.size.y * 0.5f + 0.1f, 0}));
    float hx = look.size.x * 0.5f - 0.06f, hz = look.size.z * 0.5f - 0.06f, y0 = 0.1f, h = look.size.y;
    Color c = look.color;
    const std::string& m = look.model;
    auto legs = [&](float top, float side) {
        for (float sx : {-1.f, 1.f})
            for (float sz : {-1.f, 1.f})
                Box(s, kStanding, t, {sx * hx - (sx > 0 ? side : 0), y0, sz * hz - (sz > 0 ? side : 0)},
                    {sx * hx + (sx < 0 ? side : 0), top, sz * hz + (sz < 0 ? side : 0)}, Scaled(c, 0.75f), depth);
    };
    if (m == "Table" || m == "Table_Paint") {
        legs(y0 + h - 0.1f, 0.1f);
        Box(s, kStanding, t, {-hx, y0 + h - 0.1f, -hz}, {hx, y0 + h, hz}, c, depth);
    } else if (m == "Chir") {
        legs(y0 + h * 0.45f, 0.08f);
        Box(s, kStanding, t, {-hx, y0 + h * 0.45f, -hz}, {hx, y0 + h * 0.55f, hz}, c, depth);
        Box(s, kStanding, t, {-hx, y0 + h * 0.55f, -hz}, {-hx + 0.1f, y0 + h, hz}, Scaled(c, 0.9f), depth);
    } else if (m == "Bed") {
        Box(s, kStanding, t, {-hx, y0, -hz}, {hx, y0 + h * 0.7f, hz}, Scaled(c, 0.8f), depth);
        Box(s, kStanding, t, {-hx, y0 + h * 0.7f, -hz}, {hx, y0 + h, hz}, c, depth);
        Box(s, kStanding, t, {-hx + 0.08f, y0 + h, hz - 0.35f}, {hx - 0.08f, y0 + h + 0.1f, hz - 0.06f},
            Color::Rgb255(250, 250, 245), depth);
    } else if (m == "Sofa") {
        Box(s, kStanding, t, {-hx, y0, -hz}, {hx, y0 + h * 0.55f, hz}, c, depth);
        Box(s, kStanding, t, {-hx, y0 + h * 0.55f, -hz}, {-hx + 0.18f, y0 + h, hz}, Scaled(c, 0.85f), depth);
    } else if (m == "TV") {
        Box(s, kStanding, t, {-hx * 0.4f, y0, -hz * 0.4f}, {hx * 0.4f, y0 + h * 0.3f, hz * 0.4f}, Scaled(c, 0.8f),
            depth);
        Box(s, kStanding, t, {-hx, y0 + h * 0.3f, -hz * 0.5f}, {hx, y0 + h, hz * 0.5f}, c, depth);
    } else if (m == "Cactus" || m == "Bottle" || m == "DeskLamp" || m == "Trash_Bin") {
        // Small things stand narrower than their tile.
        Box(s, kStanding, t, {-hx * 0.55f, y0, -hz * 0.55f}, {hx * 0.55f, y0 + h, hz * 0.55f}, c, depth);
        if (m == "Cactus" || m == "DeskLamp")
            Box(s, kStanding, t, {-hx * 0.7f, y0, -hz * 0.7f}, {hx * 0.7f, y0 + 0.2f, hz * 0.7f},
                m == "Cactus" ? Color::Rgb255(190, 110, 70) : Scaled(c, 0.7f), depth);
    } else {
        Box(s, kStanding, t, {-hx, y0, -hz}, {hx, y0 + h, hz}, c, depth);
    }
}

void DrawRobot(SceneRenderer& s, const GameObject& go, const Look& look) {
    const Transform& t = go.transform();
    if (Billboard(s, look, t.position(), 0.95f, 0, kStanding, RobotSquash(go, R().unit))) return;
    float depth = s.Depth(t.TransformPoint({0, 0.4f, 0}));
    Color c = look.color;
    Box(s, kStanding, t, {-0.32f, 0.0f, -0.32f}, {0.32f, 0.12f, 0.32f}, Color::Rgb255(70, 70, 80), depth);
    Box(s, kStanding, t, {-0.3f, 0.12f, -0.3f}, {0.3f, 0.52f, 0.3f}, c, depth);
    Box(s, kStanding, t, {-0.22f, 0.52f, -0.22f}, {0.22f, kRobotHeight, 0.22f}, Color::Lerp(c, Color::White(), 0.3f),
        depth);
    // Eyes on the side it faces (local +x).
    for (float z : {-0.1f, 0.1f})
        Box(s, kStanding, t, {0.2f, 0.62f, z - 0.04f}, {0.24f, 0.7f, z + 0.04f}, Color::Rgb255(30, 30, 40), depth);
}

void DrawCat(SceneRenderer& s, const GameObject& go, const Look& look) {
    const Transform& t = go.transform();
    // A riding cat sits on the robot's head.
    const Transform* p = t.parent();
    float lift = p && p->gameObject()->CompareTag("Player") ? kRobotHeight - t.localPosition().y : 0.f;
    if (Billboard(s, look, t.position(), 0.7f, lift)) return;
    float depth = s.Depth(t.TransformPoint({0, lift + 0.2f, 0}));
    Color c = look.color;
    Box(s, kStanding, t, {-0.14f, lift, -0.22f}, {0.14f, lift + 0.22f, 0.18f}, c, depth);
    Box(s, kStanding, t, {-0.13f, lift + 0.12f, 0.12f}, {0.13f, lift + 0.36f, 0.34f},
        Color::Lerp(c, Color::White(), 0.15f), depth);
    for (float x : {-0.09f, 0.09f}) {
        Vector3 ear[3] = {t.TransformPoint({x - 0.04f, lift + 0.36f, 0.24f}),
                          t.TransformPoint({x + 0.04f, lift + 0.36f, 0.24f}),
                          t.TransformPoint({x, lift + 0.45f, 0.24f})};
        s.AddPolygon(kStanding, ear, 3, pb::Color::Lerp(c, Color::Black(), 0.2f), depth);
    }
    Box(s, kStanding, t, {-0.03f, lift + 0.15f, -0.34f}, {0.03f, lift + 0.2f, -0.2f},
        Color::Lerp(c, Color::Black(), 0.15f), depth);
}

void DrawCoin(SceneRenderer& s, const GameObject& go, const Look& look) {
    const Transform& t = go.transform();
    if (Billboard(s, look, t.position(), 0.7f)) return;
    float depth = s.Depth(t.TransformPoint({0, 0, 0}));
    // Thicker than the real thing, so that it reads from the camera high above.
    Vector3 h = look.size * 0.5f;
    h.z = std::max(h.z, 0.12f);
    Box(s, kStanding, t, -h, h, look.color, depth);
    Box(s, kStanding, t, {-h.x * 0.35f, -h.x * 0.15f, -h.z - 0.01f}, {h.x * 0.35f, h.x * 0.55f, h.z + 0.01f},
        Color::Rgb255(250, 206, 80), depth);
}

void DrawDirt(SceneRenderer& s, const GameObject& go, const Look& look) {
    const Transform& t = go.transform();
    if (Billboard(s, look, t.position(), look.size.x * 1.2f, 0, kDirt)) return;
    Vector3 pts[8];
    float r = look.size.x * 0.5f;
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * pb::kPi / 4, k = (i % 2) ? 0.72f : 1.f;
        pts[i] = t.TransformPoint({std::cos(a) * r * k, 0.01f, std::sin(a) * r * k});
    }
    s.AddPolygon(kDirt, pts, 8, look.color);
}

void DrawWall(SceneRenderer& s, const GameObject& go, const Look& look, const Vector3& roomCentre, bool haveRoom) {
    const Transform& t = go.transform();
    Vector3 pos = t.position(), sc = t.lossyScale();
    int layer = kWallsBehind;
    if (haveRoom) {
        // A wall the camera looks at from outside the room stands in front of the floor.
        Vector3 cam = s.view().position;
        bool thinZ = std::fabs(sc.z) < std::fabs(sc.x);
        float wallAt = thinZ ? pos.z : pos.x, camAt = thinZ ? cam.z : cam.x,
              roomAt = thinZ ? roomCentre.z : roomCentre.x;
        if ((camAt - wallAt) * (roomAt - wallAt) < 0) layer = kStanding;
    }
    Vector3 h = look.size * 0.5f;
    Box(s, layer, t, -h, h, look.color, -1);
}

}  // namespace

namespace game_render {
Color UnpaintedColor(bool evenMaterial) { return Mix(evenMaterial ? kTileB : kTileA, kDirtTint, kDirtMix); }
Color PaintedColor() { return R().paint; }
std::vector<Color> PaintColors() { return {std::begin(kPaints), std::end(kPaints)}; }
}  // namespace game_render

void RenderRoom(pb::sdl::Video& v) {
    pb::Engine* e = pb::Engine::Current();
    GameObject* cam = e ? e->FindWithTag("MainCamera") : nullptr;
    if (!cam) {
        v.Clear(game_render::kBackground);
        return;
    }
    pb::CameraView view;
    view.position = cam->transform().position();
    view.rotation = cam->transform().rotation();
    if (auto* c = cam->GetComponent<pb::maze::Camera>()) view.fieldOfView = c->fieldOfView;
    else if (auto* uc = cam->GetComponent<pb::Camera>()) view = uc->view();
    SceneRenderer& s = R().scene;
    s.Begin(view, v.width(), v.height());
    // The walls behind, the floor and its overlays stay put while nobody moves the camera or
    // paints a tile: drawn once, then put back whole (the flush clears to the background).
    s.KeepLayersBelow(kShadow, game_render::kBackground);
    R().paint = PaintOf();
    R().art = v.art().empty() ? nullptr : &v.art();
    R().unit = v.unit();
    auto& fx = pb::fx::Effects();
    fx.Advance(e->time().time);
    float won = fx.Since("level_won");
    R().wave = won >= 0 ? won / 0.7f * 1.3f - 0.15f : -1;
    Vector3 centre;
    bool haveRoom = false;
    if (auto* lm = pb::maze::LevelsManager::instance; lm && lm->width > 0) {
        R().roomW = lm->width, R().roomH = lm->height;
        centre = {static_cast<float>(lm->width) * 0.5f - 0.5f, 1, static_cast<float>(lm->height) * 0.5f - 0.5f};
        centre = lm->transform().TransformPoint(centre);
        haveRoom = true;
    }
    for (Look* look : e->FindObjectsOfType<Look>()) {
        if (!look->enabled()) continue;
        const GameObject& go = *look->gameObject();
        switch (look->kind) {
            case LookKind::Floor: DrawTile(s, go, *look); break;
            case LookKind::Sprite: DrawOverlay(s, go, *look); break;
            case LookKind::Box: DrawFurniture(s, go, *look); break;
            case LookKind::Robot: DrawRobot(s, go, *look); break;
            case LookKind::Cat: DrawCat(s, go, *look); break;
            case LookKind::Coin: DrawCoin(s, go, *look); break;
            case LookKind::Dirt: DrawDirt(s, go, *look); break;
            case LookKind::Wall: DrawWall(s, go, *look, centre, haveRoom); break;
        }
    }
    s.Flush(v);
    DrawRoomEffects(v, s);
}

void RenderGame(pb::sdl::Video& v) {
    RenderRoom(v);
    pb::Engine* e = pb::Engine::Current();
    if (!e) return;
    auto& r = R();
    r.ui.DrawCanvases(v);
    r.ui.DrawEffects(v);
    r.ui.DrawHostOverlays(v);
    r.ui.DrawToasts(v, e->time().realtimeSinceStartup);
    if (!v.hasPointerFilter())
        v.SetPointerFilter(
            [&v](float x, float y) { return pb::sdl::UiRenderer::PressOverlayAt(x, y, v.width(), v.height()); });
}

bool PanelsDrawnAhead() { return R().ui.warmedAll(); }

void ShowGameToast(const std::string& text, float seconds) {
    pb::Engine* e = pb::Engine::Current();
    R().ui.ShowToast(text, seconds, e ? e->time().realtimeSinceStartup : 0.0);
}
#endif
