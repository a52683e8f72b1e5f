/*
 * Collects sprites as ready-transformed quads, grouped by texture, so that a crowd of particles
 * costs one draw call per texture. Add does all the geometry on the CPU and appends to that
 * texture's page; Flush hands the pages to Video in the order their textures were first used, then
 * empties the batch. Nothing is visible until Flush runs.
 */
#include "platform/sdl/SpriteBatch.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/SdlVideo.h"

namespace pb::sdl {

void SpriteBatch::Add(const ArtPicture* pic, float cx, float cy, float w, float h, float degrees, Color c) {
    if (w <= 0.5f || h <= 0.5f || c.a <= 0.004f) return;
    SDL_Texture* tex = pic ? pic->texture : nullptr;
    auto it = std::find_if(pages_.begin(), pages_.end(), [tex](const auto& e) { return e.first == tex; });
    // A linear search keeps first-use order; a null texture is a key like the others and gathers
    // the plain squares.
    if (it == pages_.end()) it = pages_.insert(pages_.end(), {tex, Page{}});
    Page& p = it->second;
    float a = degrees * kDeg2Rad, ca = std::cos(a), sa = std::sin(a);
    float hw = w / 2, hh = h / 2;
    SDL_Color col{
        static_cast<Uint8>(std::lround(Clamp01(c.r) * 255)), static_cast<Uint8>(std::lround(Clamp01(c.g) * 255)),
        static_cast<Uint8>(std::lround(Clamp01(c.b) * 255)), static_cast<Uint8>(std::lround(Clamp01(c.a) * 255))};
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (tex) {
        int tw = 1, th = 1;
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        u0 = static_cast<float>(pic->src.x) / static_cast<float>(tw);
        v0 = static_cast<float>(pic->src.y) / static_cast<float>(th);
        u1 = static_cast<float>(pic->src.x + pic->src.w) / static_cast<float>(tw);
        v1 = static_cast<float>(pic->src.y + pic->src.h) / static_cast<float>(th);
    }
    const float corner[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    // Indices count from the page's first vertex, so a second quad starts at 4 and gets 4, 5, 6,
    // 4, 6, 7.
    int first = static_cast<int>(p.verts.size());
    for (int i = 0; i < 4; ++i) {
        float x = corner[i][0], y = corner[i][1];
        p.verts.push_back({{cx + x * ca - y * sa, cy + x * sa + y * ca}, col, {uv[i][0], uv[i][1]}});
    }
    for (int k : {0, 1, 2, 0, 2, 3}) p.index.push_back(first + k);
    ++count_;
}

void SpriteBatch::Flush(Video& v) {
    for (auto& [tex, p] : pages_) {
        if (p.index.empty()) continue;
        // The pictures' own tint stays with the vertices.
        v.DrawGeometry(tex, p.verts.data(), static_cast<int>(p.verts.size()), p.index.data(),
                       static_cast<int>(p.index.size()), true);
    }
    pages_.clear();
    count_ = 0;
}

}  // namespace pb::sdl
