/*
 * Turns a renderer's output or a PNG into the same tightly packed ARGB8888 pixels, so the same
 * region counts work on either. Levels are loaded by number from the game's resources, and a level
 * that is missing or cannot be read comes back empty. The search for the largest level goes
 * through that same loader.
 */
#include "RenderFixture.h"

#include <cstring>

#include <SDL_image.h>

#include "platform/Resources.h"

namespace render_test {

Pixels Pixels::Read(pb::sdl::Video& v) {
    Pixels p;
    p.w_ = v.width();
    p.h_ = v.height();
    p.px_.resize(static_cast<size_t>(p.w_) * static_cast<size_t>(p.h_));
    SDL_RenderReadPixels(v.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, p.px_.data(), p.w_ * 4);
    return p;
}

std::optional<Pixels> Pixels::LoadPng(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return std::nullopt;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) return std::nullopt;
    Pixels p;
    p.w_ = c->w;
    p.h_ = c->h;
    p.px_.resize(static_cast<size_t>(p.w_) * static_cast<size_t>(p.h_));
    // Copied row by row because a surface's pitch may be wider than its w * 4 bytes of pixels,
    // while px_ has no padding.
    for (int y = 0; y < p.h_; ++y)
        std::memcpy(&p.px_[static_cast<size_t>(y * p.w_)], static_cast<const char*>(c->pixels) + y * c->pitch,
                    static_cast<size_t>(p.w_) * 4);
    SDL_FreeSurface(c);
    return p;
}

Rgb Pixels::At(int x, int y) const {
    // A point outside gets a colour no real pixel is near, so Count needs no clipping; Differing
    // drops it by its negative red.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return {-1000, -1000, -1000};
    // 0xFF846C58 gives 132, 108, 88; the alpha byte is ignored.
    uint32_t v = px_[static_cast<size_t>(y * w_ + x)];
    return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
}

int Pixels::Count(int x, int y, int w, int h, Rgb c, int tol) const {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += Near(At(i, j), c, tol) ? 1 : 0;
    return n;
}

int Pixels::Differing(int x, int y, int w, int h, Rgb bg, int tol) const {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            Rgb p = At(i, j);
            n += (p.r >= 0 && !Near(p, bg, tol)) ? 1 : 0;
        }
    return n;
}

std::optional<pb::maze::LevelData> ShippedLevel(int n) {
    auto text = pb::Resources::LoadText("Level/Level" + std::to_string(n));
    if (!text) return std::nullopt;
    auto r = pb::maze::ReadLevel(*text, "Level" + std::to_string(n));
    if (!r.level) return std::nullopt;
    return *r.level;
}

int LargestShippedLevel() {
    int best = 1, most = 0;
    // Numbers without a level are skipped, and the strict comparison keeps the lowest number on a
    // tie.
    for (int n = 1; n <= 100; ++n)
        if (auto d = ShippedLevel(n); d && d->levelWidth * d->levelHeight > most) {
            most = d->levelWidth * d->levelHeight;
            best = n;
        }
    return best;
}

}  // namespace render_test
