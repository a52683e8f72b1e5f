/*
 * Draws one level from above into an in-memory SDL surface and saves it as a PNG. RenderLevelPng
 * fills the picture with the wall colour, then paints floor, the optional swipe path, furniture,
 * dirt, envelopes, cats and the robot in that order, so later shapes cover earlier ones. Canvas
 * turns grid tiles into pixels and does the drawing with SDL_FillRect. Without
 * PAINTBOT_LEVELS_RENDER the SDL code is left out and the function just sets an error and returns
 * false.
 */
#include "Render.h"

#include <algorithm>

#include <fmt/format.h>

#include "levels/LevelTemplates.h"

#if PAINTBOT_LEVELS_RENDER
#include <SDL.h>
#include <SDL_image.h>
#endif

using namespace pb::maze;

#if PAINTBOT_LEVELS_RENDER
namespace {

// Borrows the surface, which RenderLevelPng creates and frees. rows is the grid's height, kept
// here because Py needs it to turn rows upside down.
struct Canvas {
    SDL_Surface* s;
    int tile, border, rows;

    void Fill(int x, int y, int w, int h, Uint32 c) {
        SDL_Rect r{x, y, w, h};
        SDL_FillRect(s, &r, c);
    }
    Uint32 Rgb(int r, int g, int b) const {
        return SDL_MapRGB(s->format, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b));
    }
    // Pixel of the top-left corner of a tile; row 0 is the near side, drawn at the bottom.
    int Px(int col) const { return border + col * tile; }
    int Py(int row) const { return border + (rows - 1 - row) * tile; }
    // Builds a filled circle from strips one pixel high: for each dy, dx grows to the widest
    // offset still inside the radius. With radius 4, dy = 0 gives dx = 4 and a strip of 9 pixels,
    // and dy = 3 gives dx = 2 and 5 pixels.
    void Disc(int cx, int cy, int radius, Uint32 c) {
        for (int dy = -radius; dy <= radius; ++dy) {
            int dx = 0;
            while ((dx + 1) * (dx + 1) + dy * dy <= radius * radius) ++dx;
            Fill(cx - dx, cy + dy, 2 * dx + 1, 1, c);
        }
    }
};

// A steady colour per furniture name so rooms read the same from one render to the next.
void FurnitureColour(std::string_view name, int& r, int& g, int& b) {
    // FNV-1a hash; unsigned arithmetic wraps, so overflow is harmless. The channels use different
    // bits and stay within r 90..179, g 60..129 and b 40..99.
    unsigned h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    r = 90 + static_cast<int>(h % 90);
    g = 60 + static_cast<int>((h >> 8) % 70);
    b = 40 + static_cast<int>((h >> 16) % 60);
}

}  // namespace
#endif

bool RenderLevelPng(const LevelData& level, const LevelGrid& grid, const std::vector<SwipeDirection>& path, int tilePx,
                    const std::string& out, std::string* error) {
#if PAINTBOT_LEVELS_RENDER
    // At least 8 pixels per tile keeps fractions such as t / 8 above zero. The border is half a
    // tile on every side: 10 x 8 tiles at 32 pixels make 352 x 288.
    int t = std::clamp(tilePx, 8, 128), border = t / 2;
    int w = grid.Width() * t + 2 * border, h = grid.Height() * t + 2 * border;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        *error = fmt::format("cannot make a {} x {} picture: {}", w, h, SDL_GetError());
        return false;
    }
    Canvas c{s, t, border, grid.Height()};
    c.Fill(0, 0, w, h, c.Rgb(70, 70, 80));  // walls
    for (int x = 0; x < grid.Width(); ++x)
        for (int y = 0; y < grid.Height(); ++y) {
            bool odd = (x + y) % 2;
            c.Fill(c.Px(x), c.Py(y), t, t, odd ? c.Rgb(236, 232, 222) : c.Rgb(220, 214, 202));
        }
    // The solution's path: a band along every tile the robot crosses, darker for later swipes.
    if (!path.empty()) {
        int at = grid.Start();
        std::vector<int> run;
        for (size_t k = 0; k < path.size(); ++k) {
            // run starts with the tile the robot stands on, so this swipe's band joins the one
            // before.
            run.clear();
            run.push_back(at);
            at = grid.Slide(at, path[k], &run);
            // Fades from 220 at the first swipe to 70 at the last: four swipes give 220, 170, 120,
            // 70. The max avoids dividing by zero when there is a single swipe.
            int shade = 220 - static_cast<int>(150 * k / std::max<size_t>(1, path.size() - 1));
            Uint32 col = c.Rgb(90, shade, 255);
            for (size_t i = 0; i + 1 < run.size(); ++i) {
                int x0 = std::min(grid.X(run[i]), grid.X(run[i + 1])),
                    x1 = std::max(grid.X(run[i]), grid.X(run[i + 1]));
                int y0 = std::min(grid.Y(run[i]), grid.Y(run[i + 1])),
                    y1 = std::max(grid.Y(run[i]), grid.Y(run[i + 1]));
                int band = std::max(2, t / 8);
                // The higher row y1 is the upper edge in the picture. Adding band to both sides
                // closes the corners: at t = 32 a step of one tile sideways is 36 x 4 pixels.
                c.Fill(c.Px(x0) + t / 2 - band / 2, c.Py(y1) + t / 2 - band / 2, (x1 - x0) * t + band,
                       (y1 - y0) * t + band, col);
            }
        }
    }
    for (const auto& o : level.obstaclesList) {
        const LevelTemplate* tp = FindLevelTemplate(o.name);
        if (!tp) continue;
        if (tp->kind == TemplateKind::Furniture) {
            TileRange r = TilesUnder(FloorBoxOf(*tp, o.obstaclePosition, o.obstacleRotation, o.obstacleScale));
            int cr, cg, cb;
            FurnitureColour(o.name, cr, cg, cb);
            int inset = std::max(1, t / 16);
            c.Fill(c.Px(r.x0) + inset, c.Py(r.z1) + inset, (r.x1 - r.x0 + 1) * t - 2 * inset,
                   (r.z1 - r.z0 + 1) * t - 2 * inset, c.Rgb(cr, cg, cb));
            c.Fill(c.Px(r.x0) + 3 * inset, c.Py(r.z1) + 3 * inset, (r.x1 - r.x0 + 1) * t - 6 * inset,
                   std::max(1, t / 10), c.Rgb(std::min(255, cr + 50), std::min(255, cg + 50), std::min(255, cb + 50)));
        }
    }
    for (int tile : grid.DirtTiles())
        c.Disc(c.Px(grid.X(tile)) + t / 2, c.Py(grid.Y(tile)) + t / 2, t / 3, c.Rgb(120, 92, 60));
    for (int tile : grid.GoldTiles()) {
        int x = c.Px(grid.X(tile)) + t / 4, y = c.Py(grid.Y(tile)) + t / 5;
        c.Fill(x, y, t / 2, t * 3 / 5, c.Rgb(210, 30, 40));
        c.Fill(x, y + t / 5, t / 2, std::max(1, t / 12), c.Rgb(250, 200, 60));
    }
    for (int tile : grid.CatTiles()) {
        int cx = c.Px(grid.X(tile)) + t / 2, cy = c.Py(grid.Y(tile)) + t / 2 + t / 12;
        c.Disc(cx, cy, t / 4, c.Rgb(240, 150, 40));
        c.Fill(cx - t / 4, cy - t / 3, t / 8, t / 6, c.Rgb(240, 150, 40));
        c.Fill(cx + t / 4 - t / 8, cy - t / 3, t / 8, t / 6, c.Rgb(240, 150, 40));
    }
    int rx = c.Px(grid.X(grid.Start())) + t / 2, ry = c.Py(grid.Y(grid.Start())) + t / 2;
    c.Disc(rx, ry, t * 3 / 8, c.Rgb(40, 90, 200));
    c.Disc(rx, ry, t / 8, c.Rgb(255, 255, 255));
    int rc = IMG_SavePNG(s, out.c_str());
    // Freed before rc is looked at, so both outcomes release the surface.
    SDL_FreeSurface(s);
    if (rc != 0) {
        *error = fmt::format("{}: cannot be written: {}", out, IMG_GetError());
        return false;
    }
    return true;
#else
    (void)level, (void)grid, (void)path, (void)tilePx, (void)out;
    *error = "this build has no SDL2_image, so it cannot render";
    return false;
#endif
}
