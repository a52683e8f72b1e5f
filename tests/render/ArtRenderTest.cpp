// The game's pictures: nine-slice geometry, the atlas drawn through the renderer, and a layout
// naming a picture that has no art.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "platform/Paths.h"
#include "platform/sdl/Atlas.h"

using namespace pb;
using namespace pb::sdl;
using namespace render_test;

namespace {

ArtPicture Frame(float scale) {
    // A 160 x 160 frame with insets 48, 44, 48, 52, at `scale` page pixels per reference pixel.
    ArtPicture p;
    p.src = {100, 200, static_cast<int>(160 * scale), static_cast<int>(160 * scale)};
    p.scale = scale;
    p.w = p.h = 160;
    p.slice[0] = 48, p.slice[1] = 44, p.slice[2] = 48, p.slice[3] = 52;
    return p;
}

TEST(NineSlice, CornersKeepTheirSizeEdgesAndCentreStretchAndThePartsTileTheBox) {
    struct Case {
        float scale, unit, x, y, w, h;
        float cornerW, cornerTop, cornerBottom;  // the destination corners expected
    };
    for (Case c : {Case{1, 1, 10, 20, 600, 400, 48, 44, 52}, Case{2, 1, 10, 20, 600, 400, 48, 44, 52},
                   // a small window: 24.75 and 29.25 px corners land on whole pixels, so
                   // neighbouring pieces share their edges and no seam shows between them
                   Case{2, 0.5625f, 10, 20, 300, 200, 27, 25, 29},
                   // a box off the pixel grid (a phone's window at 0.82 of the layout): its
                   // outer edges are rounded too, or its first piece is cut a pixel short
                   Case{1, 0.82f, 10.4f, 19.7f, 300.3f, 200.2f, 40, 36, 43},
                   // narrower than its two corners: they shrink evenly, the centre column goes
                   Case{1, 1, 10, 20, 48, 400, 24, 44, 52}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " box " << c.w << "x" << c.h << " at " << c.x);
        ArtPicture p = Frame(c.scale);
        auto parts = NineSlice(p, c.x, c.y, c.w, c.h, c.unit);
        ASSERT_EQ(parts.size(), c.w > 96 ? 9u : 6u);
        const SlicePart& tl = parts.front();
        EXPECT_FLOAT_EQ(tl.dx, std::round(c.x));
        EXPECT_FLOAT_EQ(tl.dy, std::round(c.y));
        EXPECT_NEAR(tl.dw, c.cornerW, 1e-3);
        EXPECT_NEAR(tl.dh, c.cornerTop, 1e-3);
        // The source corner is the inset in page pixels, whatever the box.
        EXPECT_FLOAT_EQ(tl.sw, 48 * c.scale);
        EXPECT_FLOAT_EQ(tl.sh, 44 * c.scale);
        const SlicePart& br = parts.back();
        EXPECT_NEAR(br.dx + br.dw, std::round(c.x + c.w), 1e-3);
        EXPECT_NEAR(br.dy + br.dh, std::round(c.y + c.h), 1e-3);
        EXPECT_NEAR(br.dh, c.cornerBottom, 1e-3);
        EXPECT_FLOAT_EQ(br.sx + br.sw, static_cast<float>(p.src.x + p.src.w));
        // The parts cover the box exactly once, each edge on a whole pixel.
        float area = 0;
        for (const auto& q : parts) {
            area += q.dw * q.dh;
            EXPECT_FLOAT_EQ(q.dx, std::round(q.dx));
            EXPECT_FLOAT_EQ(q.dy + q.dh, std::round(q.dy + q.dh));
        }
        EXPECT_NEAR(area, (std::round(c.x + c.w) - std::round(c.x)) * (std::round(c.y + c.h) - std::round(c.y)), 0.5);
    }
}

class Art : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        video_ = Video::Create(false, 720, 1280, "", error);
        ASSERT_TRUE(video_) << error;
        ASSERT_FALSE(video_->art().empty()) << video_->artError();
    }
    std::unique_ptr<Video> video_;
};

TEST_F(Art, APictureIsDrawnFromTheAtlasTintedAndSlicedFramesKeepTheirCentrePlain) {
    Video& v = *video_;
    const ArtPicture* seal = v.art().Find("envelope_seal");
    const ArtPicture* frame = v.art().Find("panel_frame");
    ASSERT_TRUE(seal && frame);
    v.Clear(Color::Rgb255(0, 0, 0));
    v.DrawPicture(*seal, 0, 0, 180, 180, Color::White());
    v.DrawPicture(*frame, 200, 0, 500, 900, Color::White());
    v.DrawPicture(*seal, 0, 300, 180, 180, Color(1, 1, 1, 0));  // fully transparent: nothing
    Pixels px = Pixels::Read(v);
    // The seal is gold (#FFC940 .. #FFE48A) at its centre.
    Rgb c = px.At(90, 90);
    EXPECT_GT(c.r, 230);
    EXPECT_GT(c.g, 170);
    EXPECT_LT(c.b, 150);
    // A stretched frame's centre is the panel cream #FFF6E5 far from its corners, and its
    // corners stay round: the very corner pixel is background.
    EXPECT_TRUE(Near(px.At(450, 450), {0xFF, 0xF6, 0xE5}, 10))
        << px.At(450, 450).r << "," << px.At(450, 450).g << "," << px.At(450, 450).b;
    EXPECT_EQ(px.At(201, 1), (Rgb{0, 0, 0}));
    EXPECT_EQ(px.Differing(0, 300, 180, 180, {0, 0, 0}), 0);
}

TEST_F(Art, EveryShippedLayoutNamesArtThatExistsAndAMissingNameIsReportedWithFileAndWidget) {
    EXPECT_EQ(CheckLayoutArt(PAINTBOT_TEST_ASSETS, video_->art()), std::vector<std::string>{});
    auto dir = std::filesystem::temp_directory_path() / ("paintbot-art-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "ui");
    std::ofstream(dir / "ui" / "Broken.json") << R"({"class": "Broken", "root": {"name": "Broken", "children": [
             {"name": "ok", "type": "image", "sprite": "button_green"},
             {"name": "old", "type": "image", "sprite": "LevelIndexImage/now"},
             {"name": "signBtn", "type": "button", "sprite": "icon_sgin_in"}]}})";
    auto faults = CheckLayoutArt(dir, video_->art());
    std::filesystem::remove_all(dir);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "ui/Broken.json: widget 'signBtn' names the picture 'icon_sgin_in', which has no art");
}

TEST_F(Art, AKeptStretchedMiddleIsTheTintedSourceStretched) {
    // From its second draw a stretched part is kept: a frame's middle (one colour a row) as bands
    // filled, the rest as pictures of their own; either way the tinted source, stretched by
    // StretchNearest, copied to whole pixels.
    Video& v = *video_;
    SDL_Renderer* r = v.renderer();
    struct Case {
        const char* name;
        float x, y, w, h;
        SDL_Color tint;
    };
    // Boxes at whole and part pixels, plain and tinted as panels tint their frames.
    const Case cases[] = {{"panel_frame", 100.6f, 40.3f, 504, 1064, {255, 255, 255, 255}},
                          {"panel_frame", 0, 0, 472, 472, {255, 246, 229, 255}},
                          {"card_rounded", 300, 200.5f, 380, 700, {143, 179, 201, 255}},
                          {"card_rounded", 10.7f, 1100.2f, 640, 120, {255, 255, 255, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArtPicture* p = v.art().Find(c.name);
        ASSERT_TRUE(p);
        const Color tint = Color::Rgb255(c.tint.r, c.tint.g, c.tint.b);
        for (int draw = 0; draw < 2; ++draw) {
            v.Clear(Color::Rgb255(40, 90, 160));
            v.DrawPicture(*p, c.x, c.y, c.w, c.h, tint);
        }
        std::vector<uint32_t> shown(static_cast<size_t>(v.width()) * static_cast<size_t>(v.height()));
        ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), v.width() * 4), 0);
        // The biggest part: the middle.
        std::vector<SlicePart> parts = NineSlice(*p, c.x, c.y, c.w, c.h, v.unit());
        const SlicePart q = *std::max_element(parts.begin(), parts.end(), [](const SlicePart& a, const SlicePart& b) {
            return a.dw * a.dh < b.dw * b.dh;
        });
        SDL_Rect src{static_cast<int>(std::lround(q.sx)), static_cast<int>(std::lround(q.sy)),
                     static_cast<int>(std::lround(q.sw)), static_cast<int>(std::lround(q.sh))};
        const int w = static_cast<int>(q.dw), h = static_cast<int>(q.dh);
        const int x0 = static_cast<int>(q.dx), y0 = static_cast<int>(q.dy);
        // The source tinted by the renderer at its own size, as the kept pictures are made.
        SDL_Texture* tinted = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, src.w, src.h);
        ASSERT_TRUE(tinted);
        SDL_BlendMode mode;
        SDL_GetTextureBlendMode(p->texture, &mode);
        SDL_SetTextureBlendMode(p->texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(p->texture, c.tint.r, c.tint.g, c.tint.b);
        SDL_SetRenderTarget(r, tinted);
        SDL_RenderCopy(r, p->texture, &src, nullptr);
        std::vector<uint32_t> source(static_cast<size_t>(src.w) * static_cast<size_t>(src.h));
        ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, source.data(), src.w * 4), 0);
        SDL_SetRenderTarget(r, nullptr);
        SDL_SetTextureBlendMode(p->texture, mode);
        SDL_DestroyTexture(tinted);
        ASSERT_TRUE(std::all_of(source.begin(), source.end(), [](uint32_t px) { return px >= 0xFF000000u; }));
        std::vector<uint32_t> want(static_cast<size_t>(w) * static_cast<size_t>(h));
        StretchNearest(source.data(), src.w, src.h, src.w, want.data(), w, h);
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differ += shown[static_cast<size_t>(y0 + y) * static_cast<size_t>(v.width()) + static_cast<size_t>(x0 + x)] !=
                                  want[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]
                              ? 1
                              : 0;
        EXPECT_EQ(differ, 0) << w << "x" << h << " at " << x0 << "," << y0;
    }
}

TEST(ArtLoad, AMissingOrBrokenAtlasIsAnErrorNamingTheFile) {
    std::string error;
    auto v = Video::Create(false, 64, 64, "", error);
    ASSERT_TRUE(v) << error;
    auto dir = std::filesystem::temp_directory_path() / ("paintbot-atlas-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Atlas a;
    EXPECT_FALSE(a.Load(v->renderer(), dir, 1, error));
    EXPECT_NE(error.find("art@1x.json"), std::string::npos) << error;
    std::ofstream(dir / "art@1x.json") << R"({"pages": [{"file": "art@1x_0.png"}], "pictures": {}})";
    EXPECT_FALSE(a.Load(v->renderer(), dir, 1, error));
    EXPECT_NE(error.find("art@1x_0.png"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
