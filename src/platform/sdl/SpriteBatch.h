#pragma once
// Many small pictures of the atlas (particles) drawn as textured triangles, one geometry call per
// atlas page; pieces without a picture go as plain coloured quads in one call of their own.
#include <utility>
#include <vector>

#include <SDL.h>

#include "platform/Math.h"
#include "platform/sdl/Atlas.h"

namespace pb::sdl {

class Video;

class SpriteBatch {
public:
    // A picture (or, when null, a plain square) centred at (cx, cy) in window pixels, w x h,
    // turned by `degrees` clockwise, tinted by c.
    void Add(const ArtPicture* pic, float cx, float cy, float w, float h, float degrees, Color c);
    void Flush(Video& v);
    size_t size() const { return count_; }

private:
    struct Page {
        std::vector<SDL_Vertex> verts;
        std::vector<int> index;
    };
    // In the order first used, so that the same frame always draws the same way.
    std::vector<std::pair<SDL_Texture*, Page>> pages_;
    size_t count_ = 0;
};

}  // namespace pb::sdl
