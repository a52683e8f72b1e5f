/*
 * Draws the whole user interface through Video: the canvases' object trees, particle effects,
 * simulated host overlays and toasts. DrawCanvases sets up the frame's time, the scale factors and
 * a stack of poses, then Walk goes down each tree, pushing a pose per object that DrawImage and
 * DrawText read from the top of the stack. Objects that are being scaled or faded go through a
 * Video layer, and frames without such work draw hidden panels ahead. LayoutOverlay gives both the
 * drawing and the touch handling of overlays their rectangles, so the two agree.
 */
#include "platform/sdl/UiRenderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/Particles.h"
#include "platform/TweenEase.h"
#include "platform/sdl/SdlVideo.h"
#include "platform/sdl/SpriteBatch.h"

namespace pb::sdl {

namespace {

Color Mul(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
Color Tint(Color base, Color tint) { return {base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a * tint.a}; }

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

bool Has(const std::string& s, std::string_view word) { return s.find(word) != std::string::npos; }

// `frac` is the diameter as a share of the shorter side: in a 100 x 60 box 0.9 gives a radius of
// 27.
void Disc(Video& v, const PixRect& r, float frac, Color c) {
    float rad = std::min(r.w, r.h) * frac / 2;
    v.FillCircle(r.x + r.w / 2, r.y + r.h / 2, rad, c);
}

void Check(Video& v, const PixRect& r, Color c) {
    float cx = r.x + r.w / 2, cy = r.y + r.h / 2, s = std::min(r.w, r.h) * 0.28f, t = s * 0.28f;
    v.FillPolygon({{cx - s, cy},
                   {cx - s + t, cy - t},
                   {cx - s * 0.3f, cy + s * 0.45f},
                   {cx - s * 0.3f - t * 0.6f, cy + s * 0.45f + t}},
                  c);
    // Starts with the two points the short stroke ended on, so both strokes share an edge at the
    // bend and leave no gap.
    v.FillPolygon({{cx - s * 0.3f - t * 0.6f, cy + s * 0.45f + t},
                   {cx - s * 0.3f, cy + s * 0.45f},
                   {cx + s, cy - s * 0.6f},
                   {cx + s - t, cy - s * 0.6f - t}},
                  c);
}

// A filled rectangle with round corners of radius rad.
void RoundRect(Video& v, float x, float y, float w, float h, float rad, Color c) {
    // A radius above half the shorter side would make the inner rectangles negative in size;
    // limited, the shape ends as a pill.
    rad = std::min(rad, std::min(w, h) / 2);
    v.FillRect(x + rad, y, w - 2 * rad, h, c);
    v.FillRect(x, y + rad, w, h - 2 * rad, c);
    for (float cx : {x + rad, x + w - rad})
        for (float cy : {y + rad, y + h - rad}) v.FillCircle(cx, cy, rad, c);
}

// A hand pointing up with its index finger, as the guides show where to touch.
void Finger(Video& v, const PixRect& r, Color c) {
    auto hand = [&](float g, Color col) {
        float fw = r.w * 0.24f;
        RoundRect(v, r.x + r.w * 0.36f - g, r.y + r.h * 0.04f - g, fw + 2 * g, r.h * 0.6f + 2 * g, fw / 2 + g, col);
        RoundRect(v, r.x + r.w * 0.2f - g, r.y + r.h * 0.46f - g, r.w * 0.62f + 2 * g, r.h * 0.5f + 2 * g,
                  r.w * 0.14f + g, col);
    };
    // The larger, darker hand goes first and stays visible only as a rim round the second one, 3.5
    // pixels wide for a box 100 wide.
    hand(std::max(1.f, r.w * 0.035f), Mul(c, 0.55f));
    hand(0, c);
}

void Cross(Video& v, const PixRect& r, Color c) {
    float cx = r.x + r.w / 2, cy = r.y + r.h / 2, s = std::min(r.w, r.h) * 0.3f, t = s * 0.22f;
    v.FillPolygon(
        {{cx - s - t, cy - s + t}, {cx - s + t, cy - s - t}, {cx + s + t, cy + s - t}, {cx + s - t, cy + s + t}}, c);
    v.FillPolygon(
        {{cx + s - t, cy - s - t}, {cx + s + t, cy - s + t}, {cx - s + t, cy + s + t}, {cx - s - t, cy + s - t}}, c);
}

void Envelope(Video& v, const PixRect& r, Color tint) {
    // Keeps a width to height ratio of 0.8 in whatever box is given: 100 x 100 becomes 80 x 100,
    // centred.
    float w = std::min(r.w, r.h * 0.8f), h = w / 0.8f;
    PixRect e{r.x + (r.w - w) / 2, r.y + (r.h - h) / 2, w, h};
    v.FillRect(e.x, e.y, e.w, e.h, Tint(Color::Rgb255(222, 52, 45), tint));
    v.FillPolygon({{e.x, e.y}, {e.x + e.w, e.y}, {e.x + e.w / 2, e.y + e.h * 0.42f}},
                  Tint(Color::Rgb255(190, 36, 34), tint));
    v.FillCircle(e.x + e.w / 2, e.y + e.h * 0.42f, e.w * 0.17f, Tint(Color::Rgb255(250, 206, 80), tint));
}

void Coin(Video& v, const PixRect& r, Color tint) {
    Disc(v, r, 0.9f, Tint(Color::Rgb255(236, 170, 40), tint));
    Disc(v, r, 0.66f, Tint(Color::Rgb255(252, 210, 80), tint));
}

void Avatar(Video& v, const PixRect& r, Color tint) {
    Disc(v, r, 1.f, Tint(Color::Rgb255(210, 226, 240), tint));
    float cx = r.x + r.w / 2, cy = r.y + r.h / 2, s = std::min(r.w, r.h);
    v.FillCircle(cx, cy - s * 0.1f, s * 0.17f, Tint(Color::Rgb255(110, 140, 170), tint));
    v.FillPolygon({{cx - s * 0.3f, cy + s * 0.33f},
                   {cx - s * 0.18f, cy + s * 0.12f},
                   {cx + s * 0.18f, cy + s * 0.12f},
                   {cx + s * 0.3f, cy + s * 0.33f}},
                  Tint(Color::Rgb255(110, 140, 170), tint));
}

void Star(Video& v, const PixRect& r, Color c) {
    float cx = r.x + r.w / 2, cy = r.y + r.h / 2, R = std::min(r.w, r.h) * 0.48f, ri = R * 0.45f;
    std::vector<Vector2> pts{{cx, cy}};
    // Even steps are tips and odd ones notches, starting straight up because screen y grows
    // downwards. Step 10 repeats step 0 so that the outline round the centre point closes.
    for (int i = 0; i <= 10; ++i) {
        float a = -kPi / 2 + static_cast<float>(i) * kPi / 5, rr = (i % 2) ? ri : R;
        pts.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    v.FillPolygon(pts, c);
}

// Corner of an image's rectangle in window pixels from its uv (0..1, y up).
struct Quad {
    // The names follow the order in which QuadOf receives the corners: lower left, upper left,
    // upper right, lower right, as seen on screen.
    Vector2 ll, ul, ur, lr;
    // Built from three corners only, which is exact for a parallelogram; At(0, 0) is `ll` and
    // At(1, 0) is `lr`.
    Vector2 At(float u, float w) const { return ll + (lr - ll) * u + (ul - ll) * w; }
    // Tests only that the sides run along the axes, within a hundredth of a pixel. A box turned by
    // 180 degrees or mirrored passes too, which is why DrawText also checks the directions.
    bool axisAligned() const { return std::fabs(ll.x - ul.x) < 0.01f && std::fabs(ll.y - lr.y) < 0.01f; }
    PixRect Bounds() const {
        float x0 = std::min({ll.x, ul.x, ur.x, lr.x}), x1 = std::max({ll.x, ul.x, ur.x, lr.x});
        float y0 = std::min({ll.y, ul.y, ur.y, lr.y}), y1 = std::max({ll.y, ul.y, ur.y, lr.y});
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

template <typename P>
Quad Mapped(Quad q, const P& m) {
    // Scale first, then shift: with k 0.5 and tx 100 an x of 40 lands on 120.
    auto f = [&](Vector2 p) { return Vector2{m.k * p.x + m.tx, m.k * p.y + m.ty}; };
    return {f(q.ll), f(q.ul), f(q.ur), f(q.lr)};
}

Quad QuadOf(const RectTransform& rt, float sx, float sy, int screenH) {
    auto c = rt.GetWorldCorners();
    // World y grows upwards from the bottom and window y downwards from the top, so a corner at
    // height 100 in a window 1280 high gets y 1180 when sy is 1. No pose is included; callers that
    // need it apply Mapped.
    auto p = [&](const Vector3& w) { return Vector2{w.x * sx, static_cast<float>(screenH) - w.y * sy}; };
    return {p(c[0]), p(c[1]), p(c[2]), p(c[3])};
}

// The part of the unit square a radial fill shows: centre first, then the edge points in order.
std::vector<Vector2> RadialUv(float amount, int origin, bool clockwise) {
    const float start[4] = {-90.f, 0.f, 90.f, 180.f};  // bottom, right, top, left (y up)
    // An origin outside 0 to 3 is clamped so it cannot index past the table. With y up, clockwise
    // means falling angles.
    float a0 = start[std::clamp(origin, 0, 3)], sweep = amount * 360.f, dir = clockwise ? -1.f : 1.f;
    auto edge = [](float deg) {
        float a = deg * kDeg2Rad, c = std::cos(a), s = std::sin(a);
        // Stretches the ray until its larger component reaches 0.5, which puts the point on the
        // square's edge: 0 degrees gives (1, 0.5) and 45 degrees gives the corner (1, 1).
        float t = 0.5f / std::max(std::fabs(c), std::fabs(s));
        return Vector2{0.5f + c * t, 0.5f + s * t};
    };
    std::vector<Vector2> out{{0.5f, 0.5f}, edge(a0)};
    // The square's corners lie at 45 + 90k degrees; the edge is straight between them.
    for (float d = 0; d < sweep;) {
        float ang = a0 + dir * d;
        // Steps from corner to corner. A quarter fill from the bottom, anticlockwise, starts at
        // -90 with 45 degrees to the next corner, adds (1, 0), then has 45 left and adds (1, 0.5).
        // With the centre and the start (0.5, 0) that makes four points. An amount of 0 leaves
        // just two, which is no area.
        float rel = std::fmod(ang - 45.f, 90.f);
        // fmod keeps the sign of its first argument, so negative angles are brought back into 0 to
        // 90.
        if (rel < 0) rel += 90.f;
        float toCorner = clockwise ? (rel == 0 ? 90.f : rel) : 90.f - rel;
        if (toCorner < 1e-3f) toCorner += 90.f;  // sitting on a corner already
        // The last step is cut to what remains of the sweep, so the fill ends between corners
        // where its amount says.
        float step = std::min(toCorner, sweep - d);
        d += step;
        out.push_back(edge(a0 + dir * d));
    }
    return out;
}

std::string ButtonLabel(const std::string& name) {
    // Only the text shown is translated; the name itself remains the key passed to Press. A name
    // not listed here is shown as it is.
    if (name == "close") return "关闭";
    if (name == "ok") return "确定";
    return name;
}

// Gives null when the current transport is of another kind, or when there is none; the callers
// then have no overlays to draw or press.
SimHostTransport* SimHost() { return dynamic_cast<SimHostTransport*>(host::TransportPtr().get()); }

// Non-modal overlays under the modal ones, each group in opening order.
std::vector<const SimHostOverlay*> DrawOrder(const SimHostTransport& sim, int w, int h) {
    // The pointers lead into the transport's own overlay list, so the result is good only until
    // that list changes.
    std::vector<const SimHostOverlay*> out;
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& o : sim.Overlays())
            if (LayoutOverlay(o, w, h).modal == (pass == 1)) out.push_back(&o);
    return out;
}

}  // namespace

// The first matching word decides, so the order of the branches is part of the behaviour: a name
// holding both "now" and "finish" gets the "now" picture. Some tests look at the file name alone,
// others at the whole path, where a folder's name is enough. Returning false means nothing was
// drawn and leaves the choice to the caller.
bool DrawCodeSprite(Video& v, std::string_view path, const PixRect& r, Color c) {
    // Without a slash the whole path is the name; "ui/Day/Now.png" gives "now.png".
    std::string name = Lower(path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1));
    std::string full = Lower(path);
    if (Has(full, "levelindex")) {
        // The level badges carry their number as a text on top: plain discs, by state.
        Color disc = Has(name, "now")      ? Color::Rgb255(246, 142, 40)
                     : Has(name, "before") ? Color::Rgb255(250, 200, 90)
                                           : Color::Rgb255(196, 186, 174);
        Disc(v, r, 0.9f, Tint(disc, c));
        if (Has(name, "now")) Disc(v, r, 0.62f, Tint(Color::Rgb255(255, 236, 200), c));
    } else if (Has(name, "later") || Has(name, "lock")) {
        Disc(v, r, 0.9f, Tint(Color::Rgb255(170, 170, 170), c));
        // The body starts at 46 % of the height while the shackle's outline reaches down to 50 %,
        // so the two parts join.
        PixRect b{r.x + r.w * 0.36f, r.y + r.h * 0.46f, r.w * 0.28f, r.h * 0.22f};
        v.FillRect(b.x, b.y, b.w, b.h, Tint(Color::White(), c));
        v.DrawRect(r.x + r.w * 0.41f, r.y + r.h * 0.3f, r.w * 0.18f, r.h * 0.2f, Tint(Color::White(), c),
                   std::max(1.f, r.w * 0.04f));
    } else if (Has(name, "now") || Has(name, "current")) {
        Disc(v, r, 0.9f, Tint(Color::Rgb255(246, 142, 40), c));
        Disc(v, r, 0.36f, Tint(Color::White(), c));
    } else if (Has(name, "finger")) {
        Finger(v, r, Tint(Color::White(), c));
    } else if (Has(full, "newpeople")) {
        // The seven day buttons carry their "第N天" label: a tile in the day's state, a small
        // check in the corner of a day already reached.
        bool got = !Has(name, "noget");
        v.FillRect(r.x, r.y, r.w, r.h, Tint(got ? Color::Rgb255(255, 210, 92) : Color::Rgb255(217, 212, 205), c));
        if (got) {
            // The badge takes 42 % of the shorter side and sits flush in the top right corner: in
            // a 100 x 100 tile it covers x 58 to 100 and y 0 to 42.
            float s = std::min(r.w, r.h) * 0.42f;
            PixRect corner{r.x + r.w - s, r.y, s, s};
            Disc(v, corner, 0.9f, Tint(Color::Rgb255(82, 186, 96), c));
            Check(v, corner, Tint(Color::White(), c));
        }
    } else if (Has(name, "noget")) {
        // Has to be tested before the next branch, because "noget" contains "get" and would
        // otherwise be drawn as the green, finished state.
        Disc(v, r, 0.9f, Tint(Color::Rgb255(190, 184, 176), c));
        Check(v, r, Tint(Color::Rgb255(240, 240, 240), c));
    } else if (Has(name, "pass") || Has(name, "done") || Has(name, "get") || Has(name, "finish")) {
        Disc(v, r, 0.9f, Tint(Color::Rgb255(82, 186, 96), c));
        Check(v, r, Tint(Color::White(), c));
    } else if (Has(name, "close") || Has(name, "exit")) {
        Disc(v, r, 0.9f, Tint(Color::Rgb255(0, 0, 0, 90), c));
        Cross(v, r, Tint(Color::White(), c));
    } else if (Has(full, "hb") || Has(name, "hongbao") || Has(name, "red")) {
        Envelope(v, r, c);
    } else if (Has(name, "coin") || Has(name, "gold") || Has(name, "cash") || Has(name, "money")) {
        Coin(v, r, c);
    } else if (Has(name, "tx") || Has(name, "head") || Has(name, "avatar")) {
        Avatar(v, r, c);
    } else if (Has(name, "star")) {
        Star(v, r, Tint(Color::Rgb255(250, 196, 50), c));
    } else {
        return false;
    }
    return true;
}

// Pure geometry with no state of its own: the same overlay and window size give the same
// rectangles. DrawHostOverlays and PressOverlayAt both rely on that, so a change here moves the
// picture and the touch area together.
OverlayLayout LayoutOverlay(const SimHostOverlay& o, int w, int h) {
    using K = SimHostOverlay::Kind;
    OverlayLayout L;
    // Sizes are written for a 720 x 1280 window and `u` is the largest scale that fits both ways:
    // 1080 x 1920 gives 1.5, while 1440 x 1280 stays at 1.
    float fw = static_cast<float>(w), fh = static_cast<float>(h), u = std::min(fw / 720.f, fh / 1280.f);
    auto button = [&](const std::string& name, PixRect r) { L.buttons.push_back({name, ButtonLabel(name), r}); };
    switch (o.kind) {
        case K::RewardedVideo:
        case K::Splash:
            L.modal = true;
            L.box = {0, 0, fw, fh};
            // Measured from the right edge, so the button keeps its margin of 30 units in a window
            // of any width.
            for (const auto& b : o.buttons) button(b, {fw - 170 * u, 40 * u, 140 * u, 64 * u});
            break;
        case K::Interstitial:
            L.modal = true;
            L.box = {fw / 2 - 300 * u, fh / 2 - 360 * u, 600 * u, 720 * u};
            for (const auto& b : o.buttons) button(b, {L.box.x + L.box.w - 130 * u, L.box.y + 20 * u, 110 * u, 56 * u});
            break;
        case K::Dialog:
            L.modal = true;
            L.box = {fw / 2 - 280 * u, fh / 2 - 150 * u, 560 * u, 300 * u};
            for (size_t i = 0; i < o.buttons.size(); ++i)
                button(o.buttons[i], {L.box.x + L.box.w / 2 - 100 * u + static_cast<float>(i) * 220 * u,
                                      L.box.y + L.box.h - 100 * u, 200 * u, 70 * u});
            break;
        // A strip along the bottom edge. No buttons are laid out for it, so a touch on it can be
        // swallowed but never pressed on.
        case K::Banner: L.box = {0, fh - 110 * u, fw, 110 * u}; break;
        case K::MessageAd: {
            // The game gives the place and size in the phone's pixels (720 wide).
            float k = fw / 720.f;
            // Without a place of its own it keeps to the strip below the panels' boxes (they end
            // 190 units above the bottom), so it never covers a panel's buttons.
            float bw = (o.width > 0 ? static_cast<float>(o.width) : 640.f) * k;
            float bh = (o.height > 0 ? static_cast<float>(o.height) : 170.f) * k;
            // A negative coordinate means no place was given. In a 1080 x 1920 window k is 1.5, so
            // the default 640 x 170 becomes 960 x 255 at x 60, y 1650. Vertical values use the
            // width's scale as well.
            float bx = o.x >= 0 ? static_cast<float>(o.x) * k : (fw - bw) / 2;
            float by = o.y >= 0 ? static_cast<float>(o.y) * k : fh - bh - 10.f * k;
            L.box = {bx, by, bw, bh};
            break;
        }
    }
    return L;
}

// Returns true when an overlay took the touch, so that the caller can keep it from the game
// underneath. x and y must be in the same pixels as w and h.
bool UiRenderer::PressOverlayAt(float x, float y, int w, int h) {
    SimHostTransport* sim = SimHost();
    if (!sim) return false;
    auto order = DrawOrder(*sim, w, h);
    // Reverse of the drawing order: the overlay seen on top is asked first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const SimHostOverlay& o = **it;
        OverlayLayout L = LayoutOverlay(o, w, h);
        for (const auto& b : L.buttons)
            if (b.r.Contains(x, y)) {
                // Id and name are copied and the function returns straight after Press, so no
                // overlay or list is read again should the press close something.
                uint64_t id = o.id;
                std::string name = b.name;
                sim->Press(id, name);
                return true;
            }
        // A modal overlay swallows touches everywhere, even beside its box; another one only those
        // inside its box, and the rest go on to the overlay below.
        if (L.modal || L.box.Contains(x, y)) return true;
    }
    return false;
}

namespace {
// Scales and alphas multiply while offsets add, so a clip at 0.5 and a press at 0.9 give 0.45. The
// second offset is not scaled by the first pose.
DrawPose Combined(DrawPose a, const DrawPose& b) {
    a.scale *= b.scale;
    a.offset = a.offset + b.offset;
    a.alpha *= b.alpha;
    return a;
}
}  // namespace

void UiRenderer::DrawCanvases(Video& v) {
    images_ = texts_ = 0;
    Engine* e = Engine::Current();
    if (!e) return;
    Vector2 screen = e->input().screenSize();
    // Window pixels per unit of the game's screen; an unset screen size falls back to 1 instead of
    // dividing by zero.
    float sx = screen.x > 0 ? static_cast<float>(v.width()) / screen.x : 1;
    float sy = screen.y > 0 ? static_cast<float>(v.height()) / screen.y : 1;
    now_ = e->time().time;
    // The bottom entry is the identity pose. Compose reads the top of the stack for the first
    // object too, so the stack must never be empty.
    poses_.assign(1, Pose{});
    // Tells Walk whether looking up swells is worth it, and holds back drawing ahead while effects
    // run.
    swelling_ = fx::Effects().alive();
    // Walk sets this when it opens a layer; it marks the frame as busy for the test further down.
    layered_ = false;
    auto canvases = Canvas::All();
    // All() lists the one taking touches first; it is drawn last.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) Walk(v, (*it)->gameObject(), sx, sy, v.height());
    if (warmedOn_ != v.serial() || warmedIn_ != e) {
        // Another target or another game: what was drawn ahead is not there.
        warmedOn_ = v.serial(), warmedIn_ = e;
        warmed_.clear();
        warmedAll_ = false;
    }
    // Panels made later (with the game screen, say) are looked for again now and then.
    if (warmedAll_ && ++sinceWarmed_ >= 10) warmedAll_ = false;
    // Runs after the visible canvases and only in a quiet frame: no layer opened, no effect alive,
    // something perhaps left to prepare. Once a search has found nothing, the tenth frame after it
    // searches again.
    if (!layered_ && !swelling_ && !warmedAll_) WarmPanels(v, sx, sy, v.height());
    // The clip belongs to Video and outlives this call, so it is cleared for whatever is drawn
    // next.
    v.SetClip(nullptr);
}

namespace {
// A quiet frame's time for drawing ahead: what the frame itself draws stays well under 4 ms.
constexpr double kWarmMs = 1.0;
}  // namespace

// Depth-first search for a hidden panel not yet drawn ahead. An inactive object ends the descent
// whether it is a panel or not, so panels nested in something hidden are not found until that is
// shown.
GameObject* UiRenderer::NextToWarm(GameObject* g) const {
    if (g->destroyed()) return nullptr;
    if (!g->activeSelf()) return g->GetComponent<PanelMotion>() && !warmed_.count(g->id()) ? g : nullptr;
    for (Transform* ch : g->transform().children())
        if (GameObject* p = NextToWarm(ch->gameObject())) return p;
    return nullptr;
}

// Does one small piece of work per call: either layers already waiting, or a single panel.
// Repeated quiet frames work through the rest.
void UiRenderer::WarmPanels(Video& v, float sx, float sy, int screenH) {
    // The performance counter runs in ticks of its own frequency; at 1,000,000,000 ticks a second
    // the limit lies 1,000,000 ticks ahead.
    const Uint64 deadline = SDL_GetPerformanceCounter() +
                            static_cast<Uint64>(static_cast<double>(SDL_GetPerformanceFrequency()) * kWarmMs / 1000.0);
    if (v.WarmLayers(deadline)) return;
    GameObject* panel = nullptr;
    auto canvases = Canvas::All();
    for (auto it = canvases.rbegin(); it != canvases.rend() && !panel; ++it) panel = NextToWarm((*it)->gameObject());
    if (!panel) {
        warmedAll_ = true;
        sinceWarmed_ = 0;
        return;
    }
    // Nothing has been marked yet, so a refusal simply leaves this panel to be found again in a
    // later frame.
    if (!v.BeginWarm(deadline)) return;
    // The pose its parents give it, as the walk would.
    std::vector<GameObject*> above;
    // Collected from the nearest parent up to the root and then read backwards, because each pose
    // builds on the one above it.
    for (Transform* t = panel->transform().parent(); t; t = t->parent()) above.push_back(t->gameObject());
    poses_.assign(1, Pose{});
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        DrawPose extra;
        if (auto* a = (*it)->GetComponent<Animator>()) extra = Combined(extra, a->PoseAt(now_));
        if (auto* sel = (*it)->GetComponent<Selectable>()) extra = Combined(extra, sel->PressPose(now_));
        poses_.push_back(Compose(*it, extra, sx, sy, screenH));
    }
    DrawPose own;
    if (auto* a = panel->GetComponent<Animator>()) own = Combined(own, a->PoseAt(now_));
    poses_.push_back(Compose(panel, own, sx, sy, screenH));
    // Its windows as its first frame draws them: each popping (a picture of its own), a backdrop
    // covering the screen fading.
    warming_ = true;
    for (Transform* ch : panel->transform().children()) {
        // Any scale other than 1 and above 0 makes Walk ask for a layer. The layer is drawn at
        // full size, so this particular 0.5 only affects how it is put down, not the picture
        // inside.
        DrawPose pop{0.5f, {0, 0}, 0.5f};
        if (auto* rt = ch->gameObject()->GetComponent<RectTransform>()) {
            PixRect b = QuadOf(*rt, sx, sy, screenH).Bounds();
            // The same 90 % test as in Walk. The two must agree, or a window would be prepared in
            // another form than the one its first frame uses.
            if (b.w >= 0.9f * static_cast<float>(v.width()) && b.h >= 0.9f * static_cast<float>(screenH))
                pop = DrawPose{1, {0, 0}, 0.5f};
        }
        // The panel is still inactive, so asking for activeInHierarchy would reject all its
        // children. Passing true for `closing` makes Walk look at each object's own flag instead.
        Walk(v, ch->gameObject(), sx, sy, screenH, pop, true);
    }
    warming_ = false;
    // Back to the state DrawCanvases starts from: just the identity pose and no clips.
    poses_.assign(1, Pose{});
    clips_.clear();
    // The panel counts as done only if EndWarm reports success; otherwise its id stays out and it
    // is tried again.
    if (v.EndWarm()) warmed_.insert(panel->id());
}

// Puts one object's own pose on top of its parent's and returns the result without pushing it. A
// Pose maps an unposed window point p to k * p + (tx, ty), so every child uses the same plain
// arithmetic however deep it sits.
UiRenderer::Pose UiRenderer::Compose(const GameObject* g, const DrawPose& p, float sx, float sy, int screenH) const {
    Pose base = poses_.back();
    if (p.identity()) return base;
    // An object without a RectTransform has no centre to use and scales about the window's origin.
    Vector2 c{0, 0};
    if (auto* rt = g->GetComponent<RectTransform>()) {
        Quad q = QuadOf(*rt, sx, sy, screenH);
        c = (q.ll + q.ur) * 0.5f;
    }
    // p -> c + (p - c) s + o, then the mapping above.
    float ox = c.x * (1 - p.scale) + p.offset.x * sx, oy = c.y * (1 - p.scale) - p.offset.y * sy;
    return {base.k * p.scale, base.k * ox + base.tx, base.k * oy + base.ty, base.alpha * p.alpha};
}

// Draws an object and then its children, so children cover their parent and later siblings cover
// earlier ones. `extra` is the pose the parent asks for on top of its own. `closing` says that a
// hidden panel above is still being shown. `posed` is true when Walk calls itself for the same
// object from inside a layer: `extra` is then final and the layer tests are skipped, without which
// it would recurse forever.
void UiRenderer::Walk(Video& v, GameObject* g, float sx, float sy, int screenH, DrawPose extra, bool closing,
                      bool posed) {
    if (g->destroyed()) return;
    const auto* motion = g->GetComponent<PanelMotion>();
    // Under a closing panel activeInHierarchy is false for everything, so only the object's own
    // flag can tell whether it belongs in the picture.
    if (!(closing ? g->activeSelf() : g->activeInHierarchy())) {
        // A pop-up hidden a moment ago is still drawn while it shrinks away.
        if (!motion || g->activeSelf() || !motion->ClosingAt(now_)) return;
        closing = true;
    }
    // A fully transparent group hides its whole subtree, so nothing below it is visited.
    if (auto* cg = g->GetComponent<CanvasGroup>(); cg && cg->alpha() <= 0) return;
    if (!posed) {
        // This object's pose: what its parent gives it, its clip, its press.
        if (auto* a = g->GetComponent<Animator>()) extra = Combined(extra, a->PoseAt(now_));
        if (auto* sel = g->GetComponent<Selectable>()) extra = Combined(extra, sel->PressPose(now_));
        if (swelling_) {
            // A bar that money reached swells by 5 % and settles.
            float since = fx::Effects().Since("swell", g->id());
            // Half a sine wave: the factor is 1 at 0 s, 1.05 at 0.15 s and 1 again at 0.3 s, so it
            // starts and ends without a jump.
            if (since >= 0 && since < 0.3f) extra.scale *= 1 + 0.05f * std::sin(kPi * since / 0.3f);
        }
        // Something scaling (a panel popping, a button pressed) is drawn at its own size into a
        // picture of its own, which is scaled and faded as one: its draws are made again only
        // when they change, not at every step of the scale.
        // A group fading (a panel's window that covers the screen) is one picture faded too.
        const bool group = extra.alpha != 1 && !g->transform().children().empty();
        // If BeginLayer refuses, control falls through and the object is drawn directly with its
        // scaled pose. A scale of 0 or below never opens a layer.
        if ((extra.scale != 1 || group) && extra.scale > 0 && v.BeginLayer()) {
            layered_ = true;
            // The layer's content is drawn with the parent's pose, so the layer itself must be
            // moved by the difference between the two. With base tx 10 and popped k 0.5, tx 60,
            // the shift is 55: a point at 100 is drawn at 110 and put down at 0.5 * 110 + 55 =
            // 110, just where the popped pose sends it.
            const Pose base = poses_.back(), popped = Compose(g, extra, sx, sy, screenH);
            const float k = base.k > 0 ? popped.k / base.k : 1;
            Walk(v, g, sx, sy, screenH, DrawPose{}, closing, true);
            // Only the object's own alpha is given here, as the parent's is already in the
            // content.
            v.EndLayer(k, popped.tx - k * base.tx, popped.ty - k * base.ty, extra.alpha);
            return;
        }
        // The same for an object whose own scale is on its way (a panel's main part growing in):
        // drawn at scale 1, the picture scaled about its pivot.
        Transform& tr = g->transform();
        const Vector3 ls = tr.localScale();
        // Only while it changes: a part kept at another scale is drawn at that scale, sharp.
        if (lastScale_.size() > 8192) lastScale_.clear();  // objects gone long ago
        bool moving = false;
        if (!warming_) {  // drawing ahead is not a frame shown
            // Objects not seen before start at 1, so one that first appears at 0.5 counts as
            // moving in that frame, and is drawn directly once its scale holds still. Only x is
            // remembered.
            float& was = lastScale_.try_emplace(g->id(), 1.f).first->second;
            moving = ls.x != was;
            was = ls.x;
        }
        // A layer has a single scale factor, so differing x and y scales are left to the ordinary
        // path.
        if (moving && ls.x == ls.y && ls.x > 0 && ls.x != 1 && v.BeginLayer()) {
            layered_ = true;
            const Vector3 at = tr.position();
            const Vector2 pivot{at.x * sx, static_cast<float>(screenH) - at.y * sy};
            const Pose base = poses_.back();
            // Changes the live object for the length of one nested Walk, so that its corners and
            // those of its children come out at full size. The scale must be put back before
            // anything else reads it, and there is no return between the two calls.
            tr.SetLocalScale({1, 1, ls.z});
            Walk(v, g, sx, sy, screenH, extra, closing, true);
            tr.SetLocalScale(ls);
            const float k = ls.x;
            // Keeps the pivot in place: at k 0.5 a pivot drawn at 300 gets a shift of 150, and 0.5
            // * 300 + 150 is 300 again. Alpha is 1 because the nested walk has already applied all
            // fading.
            v.EndLayer(k, (1 - k) * (base.k * pivot.x + base.tx), (1 - k) * (base.k * pivot.y + base.ty), 1);
            return;
        }
    }
    poses_.push_back(Compose(g, extra, sx, sy, screenH));
    // The backdrop's fade is meant for this object's own images and texts. The pose is put back
    // before the children, which get their fade through their own pose and would otherwise be
    // faded twice.
    Pose own = poses_.back();
    if (motion) poses_.back().alpha *= motion->BackdropAlpha(now_);  // the panel's own backdrop
    for (const auto& c : g->components()) {
        if (!c->enabled()) continue;
        if (auto* img = dynamic_cast<const Image*>(c.get())) DrawImage(v, *img, sx, sy, screenH);
        else if (auto* txt = dynamic_cast<const Text*>(c.get())) DrawText(v, *txt, sx, sy, screenH);
    }
    poses_.back() = own;
    auto* scroll = g->GetComponent<ScrollRect>();
    bool clipped = false;
    if (scroll && scroll->enabled()) {
        // Without a viewport the scroll area's own rectangle limits its children. The object's own
        // images were drawn before this and are not clipped by it.
        const RectTransform* port = scroll->viewport ? scroll->viewport : g->GetComponent<RectTransform>();
        if (port) {
            PixRect b = QuadOf(*port, sx, sy, screenH).Bounds();
            SDL_Rect r{static_cast<int>(std::floor(b.x)), static_cast<int>(std::floor(b.y)),
                       static_cast<int>(std::ceil(b.w)), static_cast<int>(std::ceil(b.h))};
            if (!clips_.empty()) {
                SDL_Rect out;
                // A nested area may show only what the outer one shows. Where the two do not meet,
                // the clip becomes an empty rectangle.
                if (!SDL_IntersectRect(&r, &clips_.back(), &out)) out = {0, 0, 0, 0};
                r = out;
            }
            clips_.push_back(r);
            v.SetClip(&r);
            clipped = true;
        }
    }
    for (Transform* ch : g->transform().children()) {
        DrawPose child;
        if (motion) {
            // A panel's window pops; what covers the whole screen (a backdrop) only fades.
            bool full = false;
            if (auto* rt = ch->gameObject()->GetComponent<RectTransform>()) {
                PixRect b = QuadOf(*rt, sx, sy, screenH).Bounds();
                full = b.w >= 0.9f * static_cast<float>(v.width()) && b.h >= 0.9f * static_cast<float>(screenH);
            }
            // Asked again every frame with the frame's time, so the pop moves on without any state
            // kept here.
            child = motion->WindowPose(now_);
            if (full) child = DrawPose{1, {0, 0}, motion->BackdropAlpha(now_)};
        }
        // `closing` is passed down so that the whole subtree of a hidden panel stays visible until
        // its animation ends.
        Walk(v, ch->gameObject(), sx, sy, screenH, child, closing);
    }
    if (clipped) {
        clips_.pop_back();
        // Returns to the enclosing scroll area's clip, or to none at the outermost one, so later
        // siblings are not cut off.
        v.SetClip(clips_.empty() ? nullptr : &clips_.back());
    }
    // Matches the push before the components. The early returns all lie above that push, so the
    // stack is balanced on every way out.
    poses_.pop_back();
}

// A radial fill of a picture: the part of the unit square `uv` gives (centre first, then its
// edge, as RadialUv makes it) cut out of the picture and drawn into q as one textured fan.
static void DrawPictureRadial(Video& v, const ArtPicture& pic, const Quad& q, const std::vector<Vector2>& uv, Color c) {
    int tw = 0, th = 0;
    // Fewer than three points enclose no area, and a texture size of zero would be divided by
    // below.
    if (!pic.texture || uv.size() < 3 || SDL_QueryTexture(pic.texture, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 ||
        th <= 0)
        return;
    auto byte = [](float f) { return static_cast<Uint8>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f)); };
    SDL_Color col{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    auto vertex = [&](Vector2 p) {
        Vector2 s = q.At(p.x, p.y);
        SDL_Vertex out;
        out.position = {s.x, s.y};
        out.color = col;
        // Texture rows run downwards, the fill's second coordinate upwards.
        out.tex_coord = {
            (static_cast<float>(pic.src.x) + p.x * static_cast<float>(pic.src.w)) / static_cast<float>(tw),
            (static_cast<float>(pic.src.y) + (1 - p.y) * static_cast<float>(pic.src.h)) / static_cast<float>(th)};
        return out;
    };
    std::vector<SDL_Vertex> fan;
    // A fan of n points has n - 2 triangles: the four points of a quarter fill give two triangles
    // and six vertices.
    fan.reserve((uv.size() - 2) * 3);
    for (size_t i = 1; i + 1 < uv.size(); ++i)
        for (Vector2 p : {uv[0], uv[i], uv[i + 1]}) fan.push_back(vertex(p));
    // Sent without indices, so each run of three vertices is one triangle; the centre is repeated
    // in all of them.
    v.DrawGeometry(pic.texture, fan.data(), static_cast<int>(fan.size()), nullptr, 0, false);
}

// A picture from the atlas in an image's box: sliced pictures stretch to it, the others keep
// their shape, centred in it. A fill shows the part of the picture its amount reaches.
static void DrawArt(Video& v, const Image& img, const ArtPicture& pic, const Quad& q, Color c) {
    // A full radial fill goes on to the ordinary drawing below, and an empty one draws nothing.
    if (img.type == ImageType::Filled && img.fillMethod == FillMethod::Radial360 && img.fillAmount() < 1) {
        if (img.fillAmount() > 0)
            DrawPictureRadial(v, pic, q, RadialUv(img.fillAmount(), img.fillOrigin, img.fillClockwise), c);
        return;
    }
    Vector2 across = q.lr - q.ll, up = q.ul - q.ll;
    float w = across.Magnitude(), h = up.Magnitude();
    Vector2 centre = (q.ll + q.ur) * 0.5f;
    float degrees = q.axisAligned() ? 0.f : std::atan2(across.y, across.x) * kRad2Deg;
    if (!pic.sliced() && pic.w > 0 && pic.h > 0) {
        // The smaller ratio makes the picture fit both ways: 100 x 50 in a 200 x 200 box gets k 2
        // and is drawn 200 x 100.
        float k = std::min(w / pic.w, h / pic.h);
        w = pic.w * k, h = pic.h * k;
    }
    float x = centre.x - w / 2, y = centre.y - h / 2;
    if (img.type == ImageType::Filled && img.fillAmount() < 1 && img.fillMethod != FillMethod::Radial360) {
        float f = img.fillAmount();
        if (f <= 0) return;
        bool horizontal = img.fillMethod == FillMethod::Horizontal, fromEnd = img.fillOrigin == 1;
        if (pic.sliced()) {
            // A bar: the frame shrinks to the filled part, its rounded ends kept.
            if (horizontal) v.DrawPictureSliced(pic, fromEnd ? x + w * (1 - f) : x, y, w * f, h, c);
            else v.DrawPictureSliced(pic, x, fromEnd ? y : y + h * (1 - f), w, h * f, c);
        } else if (horizontal) {
            // Picture and box are cut by the same fractions, so the visible part is not stretched:
            // a quarter filled from the end shows 0.75 to 1, drawn at x + 0.75 w.
            float u0 = fromEnd ? 1 - f : 0, u1 = fromEnd ? 1 : f;
            v.DrawPicturePart(pic, u0, 0, u1, 1, x + w * u0, y, w * (u1 - u0), h, c);
        } else {
            // Vertical fills grow from the bottom (origin 0) or the top.
            float v0 = fromEnd ? 0 : 1 - f, v1 = fromEnd ? f : 1;
            // v counts from the picture's top, so a quarter grown from the bottom is 0.75 to 1.
            v.DrawPicturePart(pic, 0, v0, 1, v1, x, y + h * v0, w, h * (v1 - v0), c);
        }
        return;
    }
    v.DrawPicture(pic, x, y, w, h, c, degrees);
}

// Tries the ways to draw an image from best to plainest: an atlas picture, a plain filled shape, a
// shape drawn by code for the sprite's name, a neutral tile, and last a flat colour. Walk must
// have pushed the object's pose first.
void UiRenderer::DrawImage(Video& v, const Image& img, float sx, float sy, int screenH) {
    auto* rt = img.gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    const Pose& pose = poses_.back();
    float alpha = img.DrawAlpha() * pose.alpha;
    // What is practically invisible is left out before it is counted or looked up.
    if (alpha <= 0.002f) return;
    Quad q = Mapped(QuadOf(*rt, sx, sy, screenH), pose);
    Color c = WithAlpha(img.color, alpha);
    ++images_;
    const ArtPicture* pic = img.sprite.valid() ? v.art().Resolve(img.sprite.path) : nullptr;
    // A button held down shows its pressed picture where there is one.
    if (pic) {
        if (auto* sel = img.gameObject()->GetComponent<Selectable>(); sel && sel->held()) {
            std::string name(Atlas::ArtNameOf(img.sprite.path));
            // For art named "play" this looks for "play_pressed"; if there is none, the normal
            // picture stays.
            if (const ArtPicture* down = v.art().Find(name + "_pressed")) pic = down;
        }
    }
    if (pic) {
        DrawArt(v, img, *pic, q, c);
        return;
    }
    if (img.type == ImageType::Filled) {
        float f = img.fillAmount();
        if (f <= 0) return;
        std::vector<Vector2> pts;
        if (img.fillMethod == FillMethod::Radial360 && f < 1) {
            for (Vector2 uv : RadialUv(f, img.fillOrigin, img.fillClockwise)) pts.push_back(q.At(uv.x, uv.y));
        } else {
            float u0 = 0, u1 = 1, w0 = 0, w1 = 1;
            // The conditional picks which bound to move: at 0.3 from the far end the lower bound
            // becomes 0.7, otherwise the upper one becomes 0.3. The vertical case works alike on
            // w0 and w1.
            if (img.fillMethod == FillMethod::Horizontal)
                (img.fillOrigin == 1 ? u0 : u1) = img.fillOrigin == 1 ? 1 - f : f;
            if (img.fillMethod == FillMethod::Vertical)
                (img.fillOrigin == 1 ? w0 : w1) = img.fillOrigin == 1 ? 1 - f : f;
            pts = {q.At(u0, w0), q.At(u0, w1), q.At(u1, w1), q.At(u1, w0)};
        }
        if (q.axisAligned() && pts.size() == 4) {
            PixRect b = Quad{pts[0], pts[1], pts[2], pts[3]}.Bounds();
            v.FillRect(b.x, b.y, b.w, b.h, c);
        } else {
            v.FillPolygon(pts, c);
        }
        return;
    }
    // The code-drawn shapes need an upright rectangle, so a turned sprite without a picture ends
    // as a flat polygon below.
    if (img.sprite.valid() && q.axisAligned()) {
        PixRect b = q.Bounds();
        if (DrawCodeSprite(v, img.sprite.path, b, c)) return;
        // Any other sprite: a neutral tile in the image's colour with a darker rim.
        Color base = Tint(Color::Rgb255(226, 220, 210), c);
        v.FillRect(b.x, b.y, b.w, b.h, base);
        v.DrawRect(b.x, b.y, b.w, b.h, Mul(base, 0.8f), std::max(1.f, std::min(b.w, b.h) * 0.04f));
        return;
    }
    if (q.axisAligned()) {
        PixRect b = q.Bounds();
        v.FillRect(b.x, b.y, b.w, b.h, c);
    } else {
        v.FillPolygon({q.ll, q.ul, q.ur, q.lr}, c);
    }
}

void UiRenderer::DrawText(Video& v, const Text& t, float sx, float sy, int screenH) {
    if (t.text.empty()) return;
    auto* rt = t.gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    const Pose& pose = poses_.back();
    float alpha = t.DrawAlpha() * pose.alpha;
    if (alpha <= 0.002f) return;
    Quad q = Mapped(QuadOf(*rt, sx, sy, screenH), pose);
    // Letters follow the object's world scale, the window's scale and the pose. A font size of 28
    // with world scale 1, sy 1.5 and a pose of 0.5 gives 21 pixels. The absolute value keeps a
    // mirrored object from yielding a negative size.
    float scale = std::fabs(t.transform().lossyScale().y) * sy * pose.k;
    int px = static_cast<int>(std::lround(static_cast<float>(t.fontSize) * scale));
    // The box's own width and height, whatever way it is turned.
    Vector2 across = q.lr - q.ll, up = q.ul - q.ll;
    float w = across.Magnitude(), h = up.Magnitude();
    if (px < 4 || w < 1) return;
    int a = static_cast<int>(t.alignment);
    // The alignment is read as a 3 x 3 grid counted row by row. Value 5 is column 2, row 1, and is
    // passed on as 1 and 0, where -1, 0 and 1 stand for start, middle and end.
    int col = a % 3, row = a / 3;
    ++texts_;
    Color c = WithAlpha(t.color, alpha);
    // A box turned by 180 degrees also has sides along the axes; its lower edge then runs
    // leftwards, and it takes the turned path.
    bool upright = q.axisAligned() && across.x > 0 && up.y < 0;
    if (upright) {
        PixRect b = q.Bounds();
        v.DrawText(t.text, b.x, b.y, b.w, b.h, px, c, col - 1, row - 1);
        return;
    }
    // Turned: drawn in its own box about its centre (screen y points down, so the angle from
    // the box's lower edge is clockwise).
    Vector2 centre = (q.ll + q.ur) * 0.5f;
    float degrees = std::atan2(across.y, across.x) * kRad2Deg;
    v.DrawTextRotated(t.text, centre.x, centre.y, w, h, px, c, col - 1, row - 1, degrees);
}

// A frame picture of the atlas stretched over r; without the atlas a plain box in `fallback`.
static void OverlayFrame(Video& v, std::string_view name, const PixRect& r, Color tint, Color fallback) {
    // An empty atlas and a name it cannot resolve end the same way, in the plain box. `tint`
    // affects only the picture.
    if (const ArtPicture* pic = v.art().empty() ? nullptr : v.art().Resolve(name)) {
        v.DrawPictureSliced(*pic, r.x, r.y, r.w, r.h, tint);
        return;
    }
    v.FillRect(r.x, r.y, r.w, r.h, fallback);
}

void UiRenderer::DrawEffects(Video& v) {
    Engine* e = Engine::Current();
    if (!e) return;
    fx::ParticleSystem& fx = fx::Effects();
    // Brings the particle system to the frame's time before anything is read from it; every age
    // below is measured against the `t` taken afterwards.
    fx.Advance(e->time().time);
    if (!fx.alive()) return;
    float t = fx.now();
    Vector2 screen = e->input().screenSize();
    float sx = screen.x > 0 ? static_cast<float>(v.width()) / screen.x : 1;
    float sy = screen.y > 0 ? static_cast<float>(v.height()) / screen.y : 1;
    float H = static_cast<float>(v.height());
    auto px = [&](Vector2 p) { return Vector2{p.x * sx, H - p.y * sy}; };
    SpriteBatch batch;
    for (const fx::Emitter& em : fx.emitters()) {
        if (em.def().space != fx::Space::Screen) continue;
        for (const fx::Particle& p : em.particles()) {
            const ArtPicture* pic = em.def().sprites.empty() ? nullptr : v.art().Find(em.def().sprites[p.sprite]);
            float size = em.SizeOf(p) * sy;
            float w = size, h = size * em.def().stretch;
            // With a picture its own proportions set the height and the emitter's stretch is not
            // used.
            if (pic && pic->w > 0) h = w * pic->h / pic->w;
            Vector2 at = px({p.pos.x, p.pos.y});
            // Paper turning over: its width swings with its spin.
            if (em.def().spinMax > 300) w *= 0.35f + 0.65f * std::fabs(std::cos(p.rot * kDeg2Rad * 0.7f));
            // The height was fixed before the width was narrowed, so a turning piece gets thinner,
            // down to 35 %, but not shorter.
            batch.Add(pic, at.x, at.y, w, h, p.rot, em.ColorOf(p));
        }
    }
    for (const fx::Flight& f : fx.flights()) {
        float k = f.Progress(t);
        // Below 0 the flight has not set off yet, and from 1 on it has arrived.
        if (k < 0 || k >= 1) continue;
        Vector2 at = px(f.At(t));
        const ArtPicture* pic = v.art().Find(f.sprite);
        // Shrinks steadily on the way and is close to three quarters of its size on arrival.
        float size = f.size * sy * (1 - 0.25f * k);
        float h = pic && pic->w > 0 ? size * pic->h / pic->w : size;
        Color c = pic ? Color::White() : Color::Rgb255(252, 200, 60);
        batch.Add(pic, at.x, at.y, size, h, 0, c);
    }
    // The batch is drawn here, before banners and texts, so that particles and flights stay
    // beneath them.
    batch.Flush(v);
    for (const fx::Banner& b : fx.banners()) {
        float age = b.Age(t);
        if (age < 0) continue;
        // Drops in from above with a small overshoot, rests, fades at the end.
        float drop = ease::Evaluate(Ease::OutBack, Clamp01(age / 0.35f));
        // Full until the last quarter second: with a life of 2 s, age 1.9 gives 0.1 / 0.25 = 0.4.
        float alpha = Clamp01((b.life - age) / 0.25f);
        float u = static_cast<float>(v.height()) / 1280.f;
        float w = 440 * u, h = 150 * u;
        // Starts 260 units above its resting place; the overshoot takes `drop` past 1 for a
        // moment, which carries the banner slightly below it.
        float cx = static_cast<float>(v.width()) / 2, cy = H * 0.45f - (1 - drop) * 260 * u;
        Color ink = WithAlpha(Color::White(), alpha);
        if (const ArtPicture* ribbon = v.art().Find("fx_banner"))
            v.DrawPicture(*ribbon, cx - w / 2, cy - h / 2, w, h, ink);
        else RoundRect(v, cx - w / 2, cy - h / 2, w, h, h * 0.3f, WithAlpha(Color::Rgb255(0xE8, 0x55, 0x2B), alpha));
        int size = std::max(8, static_cast<int>(std::lround(84 * u)));
        v.DrawText(b.text, cx - w / 2, cy - h / 2, w, h * 0.8f, size, WithAlpha(Color::Rgb255(255, 246, 214), alpha), 0,
                   0);
    }
    for (const fx::FloatingText& ft : fx.texts()) {
        if (!ft.Shown(t)) continue;
        float k = ft.Age(t) / ft.life;
        Vector2 at = px({ft.at.x, ft.at.y + ft.rise * k * fx::ScreenScale()});
        // Opaque for the first 60 % of its life, then fading evenly: at 0.8 the alpha is 0.5.
        float alpha = k < 0.6f ? 1.f : 1 - (k - 0.6f) / 0.4f;
        int size = std::max(8, static_cast<int>(std::lround(static_cast<float>(ft.fontSize) * H / 1280.f)));
        float bw = 300 * sx, bh = static_cast<float>(size) * 1.6f;
        // The shadow, two pixels down and to the right, must come before the text it lies under.
        v.DrawText(ft.text, at.x - bw / 2 + 2, at.y - bh / 2 + 2, bw, bh, size,
                   Color(0.45f, 0.12f, 0.05f, 0.5f * alpha), 0, 0);
        v.DrawText(ft.text, at.x - bw / 2, at.y - bh / 2, bw, bh, size, WithAlpha(ft.color, alpha), 0, 0);
    }
}

void UiRenderer::DrawHostOverlays(Video& v) {
    using K = SimHostOverlay::Kind;
    SimHostTransport* sim = SimHost();
    if (!sim) return;
    int w = v.width(), h = v.height();
    float u = std::min(static_cast<float>(w) / 720.f, static_cast<float>(h) / 1280.f);
    auto px = [u](float s) { return std::max(8, static_cast<int>(std::lround(s * u))); };
    const Color ink = Color::White(), brown = Color::Rgb255(0x5A, 0x3A, 0x1E);
    for (const SimHostOverlay* op : DrawOrder(*sim, w, h)) {
        const SimHostOverlay& o = *op;
        OverlayLayout L = LayoutOverlay(o, w, h);
        const PixRect& b = L.box;
        // Rounded up, so 2.1 seconds show as 3 and a 0 appears only when no time is left. A
        // negative value means there is no countdown, and the empty text hides the pill.
        std::string seconds = o.remaining >= 0 ? fmt::format("{}", static_cast<int>(std::ceil(o.remaining))) : "";
        switch (o.kind) {
            case K::RewardedVideo: {
                // A stand-in for the video: a dusk sky over dark ground with a play mark, the
                // countdown in a pill. Opaque, as a video is: no ghost of the game through it.
                v.FillRect(b.x, b.y, b.w, b.h, Color(0.09f, 0.1f, 0.17f, 1));
                v.FillRect(b.x, b.y + b.h * 0.62f, b.w, b.h * 0.38f, Color(0.16f, 0.13f, 0.2f, 1));
                float cx = b.w / 2, cy = b.h * 0.42f, r = 90 * u;
                v.FillCircle(cx, cy, r + 10 * u, Color(1, 1, 1, 0.12f));
                v.FillCircle(cx, cy, r, Color::Rgb255(0xE8, 0x39, 0x2E));
                v.FillPolygon({{cx - r * 0.3f, cy - r * 0.45f}, {cx + r * 0.5f, cy}, {cx - r * 0.3f, cy + r * 0.45f}},
                              ink);
                v.DrawText(o.text, 0, cy + r + 30 * u, b.w, 60 * u, px(44), ink, 0, 0);
                if (!o.position.empty())
                    v.DrawText(o.position, 0, cy + r + 100 * u, b.w, 40 * u, px(24), Color(1, 1, 1, 0.6f), 0, 0);
                if (!seconds.empty()) {
                    PixRect pill{24 * u, 40 * u, 300 * u, 64 * u};
                    OverlayFrame(v, "overlay_pill", pill, Color::White(), Color(0, 0, 0, 0.5f));
                    v.DrawText(seconds + " 秒后获得奖励", pill.x, pill.y, pill.w, pill.h, px(28), ink, 0, 0);
                }
                break;
            }
            case K::Splash:
                v.FillRect(b.x, b.y, b.w, b.h, Color::Rgb255(255, 244, 226));
                if (const ArtPicture* logo = v.art().empty() ? nullptr : v.art().Resolve("logo")) {
                    float lw = logo->w * u, lh = logo->h * u;
                    v.DrawPicture(*logo, b.x + (b.w - lw) / 2, b.y + b.h * 0.4f - lh - 20 * u, lw, lh, Color::White());
                }
                v.DrawText(o.text, 0, b.h * 0.4f, b.w, 80 * u, px(56), Color::Rgb255(232, 85, 43), 0, 0);
                if (!seconds.empty()) {
                    PixRect pill{b.w - 130 * u, 40 * u, 100 * u, 64 * u};
                    OverlayFrame(v, "overlay_pill", pill, Color::White(), Color(0, 0, 0, 0.4f));
                    v.DrawText(seconds, pill.x, pill.y, pill.w, pill.h, px(32), ink, 0, 0);
                }
                break;
            case K::Interstitial:
                // Dims the entire window, not just the box, as the overlay blocks touches
                // everywhere.
                v.FillRect(0, 0, static_cast<float>(w), static_cast<float>(h), Color(0, 0, 0, 0.55f));
                OverlayFrame(v, "panel_frame", b, Color::Rgb255(0xFF, 0xF6, 0xE5), Color::Rgb255(250, 250, 250));
                OverlayFrame(v, "card_rounded", {b.x + 40 * u, b.y + 100 * u, b.w - 80 * u, b.h - 200 * u},
                             Color::Rgb255(0x8F, 0xB3, 0xC9), Color::Rgb255(120, 170, 230));
                v.DrawText(o.text, b.x, b.y + b.h / 2 - 40 * u, b.w, 80 * u, px(48), ink, 0, 0);
                break;
            case K::Dialog:
                OverlayFrame(v, "overlay_pill", b, Color::White(), Color(0.1f, 0.1f, 0.12f, 0.92f));
                v.DrawText(o.text, b.x + 20 * u, b.y + 30 * u, b.w - 40 * u, b.h - 150 * u, px(34), ink, 0, 0);
                break;
            case K::Banner:
                OverlayFrame(v, "overlay_pill", b, Color::White(), Color::Rgb255(60, 60, 70));
                v.DrawText(o.text, b.x, b.y, b.w, b.h, px(30), ink, 0, 0);
                break;
            case K::MessageAd:
                OverlayFrame(v, "panel_frame", b, Color::White(), Color::Rgb255(245, 245, 245));
                v.DrawText(o.text, b.x, b.y, b.w, b.h, px(32), brown, 0, 0);
                break;
        }
        // Drawn last, over their own overlay, at the rectangles PressOverlayAt tests.
        for (const auto& btn : L.buttons) {
            OverlayFrame(v, "button_primary", btn.r, Color::White(), Color::Rgb255(246, 142, 40));
            v.DrawText(btn.label, btn.r.x, btn.r.y, btn.r.w, btn.r.h, px(28), ink, 0, 0);
        }
    }
}

// `now` has to come from the same clock as the one given to DrawToasts, which compares it with the
// stored end time. Each toast stays for at least half a second, and a fourth one pushes out the
// oldest even if its time is not up.
void UiRenderer::ShowToast(const std::string& text, float seconds, double now) {
    if (text.empty()) return;
    toasts_.push_back({text, now + std::max(0.5f, seconds)});
    if (toasts_.size() > 3) toasts_.erase(toasts_.begin());
}

void UiRenderer::DrawToasts(Video& v, double now) {
    // Expired toasts are removed only here, while drawing.
    toasts_.erase(std::remove_if(toasts_.begin(), toasts_.end(), [now](const Toast& t) { return t.until <= now; }),
                  toasts_.end());
    float w = static_cast<float>(v.width()), h = static_cast<float>(v.height());
    float u = std::min(w / 720.f, h / 1280.f);
    int px = std::max(8, static_cast<int>(std::lround(28 * u)));
    float y = h * 0.8f;
    // The newest stands lowest, its bottom edge at 80 % of the window's height, and older ones are
    // stacked above it.
    for (auto it = toasts_.rbegin(); it != toasts_.rend(); ++it) {
        Vector2 size = v.MeasureText(it->text, px);
        // A long text cannot push the box past the window's margins of 20 units on either side.
        float bw = std::min(w - 40 * u, size.x + 48 * u), bh = size.y + 24 * u;
        v.FillRect((w - bw) / 2, y - bh, bw, bh, Color(0.1f, 0.1f, 0.1f, 0.82f));
        v.DrawText(it->text, (w - bw) / 2, y - bh, bw, bh, px, Color::White(), 0, 0);
        y -= bh + 12 * u;
    }
}

}  // namespace pb::sdl
