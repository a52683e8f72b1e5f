// Stretched pictures are made by our own pick of pixels: it must take the very pixels SDL's
// software renderer takes for the same plain stretch, at any size up or down (a picture made
// smaller is left to the renderer's own stretch: the same pixels).
#include <cstdint>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/sdl/SdlVideo.h"

namespace {

struct Case {
    int sw, sh, w, h;
};

TEST(Stretch, PicksThePixelsSdlsRendererPicks) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    ASSERT_TRUE(r) << SDL_GetError();
    // A panel's middle blown up from a corner of the atlas, bands stretched one way, odd sizes
    // down, and a size that does not divide.
    const Case cases[] = {{64, 64, 584, 1064}, {48, 64, 48, 1104}, {144, 80, 624, 160}, {480, 640, 195, 260},
                          {7, 5, 3, 2},        {33, 17, 100, 51},  {1, 1, 9, 4},        {64, 64, 64, 65},
                          {480, 640, 201, 317}, {300, 200, 299, 101}, {120, 40, 120, 39}};
    // Plain, and tinted as the panels tint their frames (the renderer tints the source at its own
    // size first).
    const SDL_Color tints[] = {{255, 255, 255, 255}, {255, 246, 229, 255}, {143, 179, 201, 200}};
    for (const Case& c : cases)
        for (const SDL_Color& tint : tints) {
            SCOPED_TRACE(testing::Message()
                         << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h << " tint " << int{tint.r} << ","
                         << int{tint.g} << "," << int{tint.b} << "," << int{tint.a});
            // A source whose every pixel differs, alpha included.
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, c.sw, c.sh, 32, SDL_PIXELFORMAT_ARGB8888);
            ASSERT_TRUE(s);
            std::vector<uint32_t> source(static_cast<size_t>(c.sw) * static_cast<size_t>(c.sh));
            for (int y = 0; y < c.sh; ++y)
                for (int x = 0; x < c.sw; ++x) {
                    uint32_t v = static_cast<uint32_t>(x * 2654435761u ^ y * 40503u) | 0x01000000u;
                    source[static_cast<size_t>(y * c.sw + x)] = v;
                    static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = v;
                }
            SDL_Texture* tex = SDL_CreateTextureFromSurface(r, s);
            SDL_FreeSurface(s);
            ASSERT_TRUE(tex);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
            SDL_SetTextureAlphaMod(tex, tint.a);
            // SDL's stretch, tint and all, into a picture of the stretched size.
            SDL_Texture* out = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, c.w, c.h);
            ASSERT_TRUE(out);
            SDL_SetRenderTarget(r, out);
            SDL_RenderCopy(r, tex, nullptr, nullptr);
            std::vector<uint32_t> sdl(static_cast<size_t>(c.w) * static_cast<size_t>(c.h));
            ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, sdl.data(), c.w * 4), 0);
            // Ours: the tinted source at its own size, then stretched.
            SDL_Texture* same = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, c.sw, c.sh);
            ASSERT_TRUE(same);
            SDL_SetRenderTarget(r, same);
            SDL_RenderCopy(r, tex, nullptr, nullptr);
            ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, source.data(), c.sw * 4), 0);
            SDL_SetRenderTarget(r, nullptr);
            SDL_DestroyTexture(same);
            std::vector<uint32_t> ours(sdl.size());
            pb::sdl::StretchNearest(source.data(), c.sw, c.sh, c.sw, ours.data(), c.w, c.h);
            int differ = 0;
            for (size_t i = 0; i < ours.size(); ++i) differ += ours[i] != sdl[i] ? 1 : 0;
            EXPECT_EQ(differ, 0);
            SDL_DestroyTexture(out);
            SDL_DestroyTexture(tex);
        }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}

}  // namespace
