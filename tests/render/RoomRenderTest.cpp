// The room and the interface drawn offscreen, read back pixel by pixel.
#include <cmath>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GameRender.h"
#include "RenderFixture.h"
#include "core/Singletons.h"
#include "maze/LevelsManager.h"
#include "maze/Look.h"
#include "maze/MazeApi.h"
#include "maze/Tile.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/HostSim.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/UiCamera.h"
#include "platform/sdl/UiRenderer.h"
#include "support/GameFixture.h"
#include "ui/UiScene.h"

using namespace pb;
using namespace render_test;

namespace {

// WCAG contrast ratio of two sRGB colours (1..21).
double ContrastRatio(Color a, Color b) {
    auto lum = [](Color c) {
        auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    };
    double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Painted floor stands out from unpainted floor: every paint against both checker colours.
TEST(RoomColours, EveryPaintContrastsWithBothFloorColours) {
    EXPECT_NEAR(ContrastRatio(Color::White(), Color::Black()), 21.0, 1e-6);  // the formula itself
    for (Color paint : game_render::PaintColors())
        for (bool even : {false, true}) {
            double r = ContrastRatio(paint, game_render::UnpaintedColor(even));
            EXPECT_GE(r, 3.0) << "paint " << paint.r << "," << paint.g << "," << paint.b << " floor " << even;
        }
}

int maze_remaining_before(const std::vector<bool>& painted) {
    int n = 0;
    for (bool b : painted) n += b ? 0 : 1;
    return n;
}

class RoomRender : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ResetGameWorld();
        MazeImports::Reset();
        log::ClearCaptured();
        paths::SetAssetsDir(PAINTBOT_TEST_ASSETS);
        std::string error;
        video_ = sdl::Video::Create(false, 720, 1280, "", error);
        ASSERT_TRUE(video_) << error;
    }
    void TearDown() override {
        sim_.reset();
        video_.reset();
        testing_support::ResetGameWorld();
        MazeImports::Reset();
    }
    void Build(int level) {
        auto d = ShippedLevel(level);
        ASSERT_TRUE(d) << level;
        level_ = *d;
        sim_ = std::make_unique<maze::LevelSimulation>();
        ASSERT_TRUE(sim_->Build(level_));
    }
    // Screen pixel (top-left origin) of a world point through the engine's own camera maths.
    Vector2 ScreenOf(Vector3 world) const {
        GameObject* cam = sim_->engine().FindWithTag("MainCamera");
        CameraView view;
        view.position = cam->transform().position();
        view.rotation = cam->transform().rotation();
        view.fieldOfView = cam->GetComponent<maze::Camera>()->fieldOfView;
        Vector3 s = view.WorldToScreenPoint(world, {720, 1280});
        return {s.x, 1280 - s.y};
    }
    int PaintedPixels() {
        Pixels p = Pixels::Read(*video_);
        return p.Count(0, 0, 720, 1280, ToRgb(game_render::PaintedColor()), 2);
    }

    std::unique_ptr<sdl::Video> video_;
    std::unique_ptr<maze::LevelSimulation> sim_;
    maze::LevelData level_;
};

TEST_F(RoomRender, ASwipePaintsTilesInTheirColourWhereTheCameraSeesThem) {
    Build(LargestShippedLevel());
    RenderGame(*video_);
    Pixels before = Pixels::Read(*video_);
    // The unpainted floor is a checkerboard with the overlays' borders.
    EXPECT_GT(before.Count(0, 0, 720, 1280, ToRgb(game_render::UnpaintedColor(true)), 2), 5000);
    EXPECT_GT(before.Count(0, 0, 720, 1280, ToRgb(game_render::UnpaintedColor(false)), 2), 5000);
    int paintedBefore = before.Count(0, 0, 720, 1280, ToRgb(game_render::PaintedColor()), 2);

    // The first swipe that paints something new.
    std::vector<bool> was = sim_->Painted();
    bool moved = false;
    for (maze::SwipeDirection s : maze::kAllSwipes)
        if (sim_->Play(s) && sim_->Remaining() < maze_remaining_before(was)) {
            moved = true;
            break;
        }
    ASSERT_TRUE(moved);
    sim_->Frames(40);  // the overlays' shrink and the drops of paint have ended
    RenderGame(*video_);
    Pixels after = Pixels::Read(*video_);
    if (const char* dump = std::getenv("PAINTBOT_RENDER_DUMP")) {
        std::string err;
        video_->SaveScreenshot(dump, err);
    }
    int paintedAfter = after.Count(0, 0, 720, 1280, ToRgb(game_render::PaintedColor()), 2);
    EXPECT_GT(paintedAfter, paintedBefore + 1000);

    // Every newly painted tile away from the robot shows the paint at its centre's projection.
    std::vector<bool> now = sim_->Painted();
    int robot = sim_->RobotTile(), checked = 0;
    for (size_t i = 0; i < now.size(); ++i) {
        if (!now[i] || was[i] || static_cast<int>(i) == robot) continue;
        int x = static_cast<int>(i) % level_.levelWidth, z = static_cast<int>(i) / level_.levelWidth;
        Vector2 s = ScreenOf({static_cast<float>(x), 1.1f, static_cast<float>(z)});
        EXPECT_TRUE(Near(after.At(static_cast<int>(s.x), static_cast<int>(s.y)), ToRgb(game_render::PaintedColor()), 2))
            << "tile " << x << "," << z;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST_F(RoomRender, BordersFollowThePaintedNeighbours) {
    Build(LargestShippedLevel());
    auto* lm = maze::LevelsManager::instance;
    ASSERT_NE(lm, nullptr);
    // An unpainted tile with a painted neighbour on its left and an unpainted one on its right:
    // the border colour sits at the left edge and not at the right one.
    Color border = Color::Rgb255(132, 108, 88);
    int found = 0;
    RenderRoom(*video_);
    Pixels p = Pixels::Read(*video_);
    for (int x = 1; x + 1 < lm->width && found < 3; ++x)
        for (int z = 1; z + 1 < lm->height && found < 3; ++z) {
            maze::Tile* t = lm->TileAt(x, z);
            if (t->isClean || !lm->TileAt(x - 1, z)->isClean || lm->TileAt(x + 1, z)->isClean) continue;
            Vector2 left = ScreenOf({x - 0.47f, 1.1f, static_cast<float>(z)});
            Vector2 right = ScreenOf({x + 0.47f, 1.1f, static_cast<float>(z)});
            // Something may stand in front; only tiles whose centre is visible count.
            Vector2 mid = ScreenOf({static_cast<float>(x), 1.1f, static_cast<float>(z)});
            Rgb m = p.At(static_cast<int>(mid.x), static_cast<int>(mid.y));
            if (!Near(m, ToRgb(game_render::UnpaintedColor(true)), 2) &&
                !Near(m, ToRgb(game_render::UnpaintedColor(false)), 2))
                continue;
            EXPECT_TRUE(Near(p.At(static_cast<int>(left.x), static_cast<int>(left.y)), ToRgb(border), 2))
                << x << "," << z;
            EXPECT_FALSE(Near(p.At(static_cast<int>(right.x), static_cast<int>(right.y)), ToRgb(border), 2))
                << x << "," << z;
            ++found;
        }
    EXPECT_GT(found, 0);
}

// The floor and walls drawn once and put back on the next frames: the same pixels as drawing
// them, and a painted tile is seen on the very next frame.
TEST_F(RoomRender, AKeptFloorShowsTheSamePixelsAndAPaintedTileAtOnce) {
    Build(LargestShippedLevel());
    auto same = [](const Pixels& a, const Pixels& b) {
        int differ = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) differ += a.At(x, y) == b.At(x, y) ? 0 : 1;
        return differ;
    };
    // A picture stretched again is stretched once and kept from its second draw on, so the
    // frames compared are the second (the floor drawn) and the third (the floor put back).
    RenderRoom(*video_);
    RenderRoom(*video_);
    EXPECT_TRUE(video_->hasKept());
    Pixels drawn = Pixels::Read(*video_);
    RenderRoom(*video_);
    EXPECT_EQ(same(drawn, Pixels::Read(*video_)), 0);

    bool moved = false;
    for (maze::SwipeDirection s : maze::kAllSwipes)
        if (std::vector<bool> was = sim_->Painted(); sim_->Play(s) && sim_->Remaining() < maze_remaining_before(was)) {
            moved = true;
            break;
        }
    ASSERT_TRUE(moved);
    sim_->Frames(40);
    int before = drawn.Count(0, 0, 720, 1280, ToRgb(game_render::PaintedColor()), 2);
    RenderRoom(*video_);
    EXPECT_GT(PaintedPixels(), before + 1000);
    RenderRoom(*video_);
    RenderRoom(*video_);
    Pixels kept = Pixels::Read(*video_);
    // A fresh target, which has kept nothing yet, draws the same picture.
    std::string error;
    auto fresh = sdl::Video::Create(false, 720, 1280, "", error);
    ASSERT_TRUE(fresh) << error;
    RenderRoom(*fresh);
    RenderRoom(*fresh);
    EXPECT_EQ(same(kept, Pixels::Read(*fresh)), 0);
}

TEST_F(RoomRender, NoCameraDrawsJustTheBackground) {
    sim_ = std::make_unique<maze::LevelSimulation>();
    RenderGame(*video_);
    Pixels p = Pixels::Read(*video_);
    EXPECT_EQ(p.Differing(0, 0, 720, 1280, ToRgb(game_render::kBackground), 1), 0);
}

class UiRender : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        RegisterUiFramework();
        std::string error;
        video_ = sdl::Video::Create(false, 720, 1280, "", error);
        ASSERT_TRUE(video_) << error;
    }
    void TearDown() override {
        video_.reset();
        GameFixture::TearDown();
    }
    std::unique_ptr<sdl::Video> video_;
};

TEST_F(UiRender, TheLoadingPanelsTextIsDrawnOverItsBackground) {
    auto scene = BuildUiScene();
    ASSERT_TRUE(scene.ok()) << (scene.errors.empty() ? "" : scene.errors[0]);
    Frames(2);
    RenderGame(*video_);
    Pixels p = Pixels::Read(*video_);
    const Rgb panel{0xFF, 0xE7, 0xC2}, titleInk{0xE8, 0x55, 0x2B};
    // The panel covers the room; its title (centre + 220 up, 640 x 120) has glyph pixels in its
    // ink, and a strip of the panel away from every widget has none.
    EXPECT_GT(p.Count(0, 0, 720, 1280, panel, 1), 500000);
    int titleTop = 640 - 220 - 60;
    EXPECT_GT(p.Count(40, titleTop, 640, 120, titleInk, 10), 1500);
    EXPECT_GT(p.Differing(40, titleTop, 640, 120, panel, 8), 3000);
    EXPECT_EQ(p.Differing(0, 150, 720, 100, panel, 1), 0);
}

TEST_F(UiRender, HostOverlaysDrawAboveTheInterfaceAndTakeTheirPresses) {
    auto sim = std::make_shared<SimHostTransport>();
    host::SetTransport(sim);
    auto scene = BuildUiScene();
    ASSERT_TRUE(scene.ok());
    Frames(2);
    int received = 0;
    int id = host::RegisterReceiver(host::kAdReceiver, [&](const std::string& method, const std::string&) {
        if (method == "AdCloseCallback") ++received;
    });
    host::Call("showRwAd", {std::string("test")});
    ASSERT_NE(sim->Find(SimHostOverlay::Kind::RewardedVideo), nullptr);
    RenderGame(*video_);
    Pixels p = Pixels::Read(*video_);
    // The video's dark cover hides the loading panel.
    EXPECT_LT(p.Count(0, 0, 720, 1280, Rgb{0xFF, 0xE7, 0xC2}, 1), 1000);

    auto layout = sdl::LayoutOverlay(*sim->Find(SimHostOverlay::Kind::RewardedVideo), 720, 1280);
    ASSERT_EQ(layout.buttons.size(), 1u);
    // A press beside the button is swallowed by the modal overlay and closes nothing.
    EXPECT_TRUE(sdl::UiRenderer::PressOverlayAt(360, 900, 720, 1280));
    EXPECT_NE(sim->Find(SimHostOverlay::Kind::RewardedVideo), nullptr);
    const auto& b = layout.buttons[0].r;
    EXPECT_TRUE(sdl::UiRenderer::PressOverlayAt(b.x + b.w / 2, b.y + b.h / 2, 720, 1280));
    EXPECT_EQ(sim->Find(SimHostOverlay::Kind::RewardedVideo), nullptr);
    Frames(1);
    EXPECT_EQ(received, 1);
    // With no overlay left, presses go to the game.
    EXPECT_FALSE(sdl::UiRenderer::PressOverlayAt(360, 900, 720, 1280));
    host::UnregisterReceiver(id);
}

// The feed advertisement the envelope and ice panels ask for without a place of their own
// keeps below their boxes, so it covers none of their buttons.
TEST(SimOverlayLayout, AFeedAdWithoutAPlaceStaysBelowThePanelsThatShowIt) {
    struct Box {
        const char* file;
        const char* node;
    };
    SimHostOverlay ad;
    ad.kind = SimHostOverlay::Kind::MessageAd;
    auto layout = sdl::LayoutOverlay(ad, 720, 1280);
    EXPECT_LE(layout.box.y + layout.box.h, 1280.f);
    for (Box b : {Box{"HBPanel.json", "gethbPart"}, Box{"SuperHbPanel.json", "two"}, Box{"IcePanel.json", "window"}}) {
        std::ifstream in(std::string(PAINTBOT_TEST_ASSETS) + "/ui/" + b.file);
        auto j = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(j.is_object()) << b.file;
        std::function<const nlohmann::json*(const nlohmann::json&)> find =
            [&](const nlohmann::json& n) -> const nlohmann::json* {
            if (n.value("name", "") == b.node) return &n;
            if (n.contains("children"))
                for (const auto& c : n["children"])
                    if (auto* f = find(c)) return f;
            return nullptr;
        };
        const nlohmann::json* n = find(j["root"]);
        ASSERT_NE(n, nullptr) << b.file << " " << b.node;
        const auto& r = (*n)["rect"];
        ASSERT_EQ(r.value("anchor", ""), "center") << b.file;
        float y = r.contains("pos") ? r["pos"][1].get<float>() : 0.f;
        float bottom = 640.f - y + r["size"][1].get<float>() / 2;  // from the top, in canvas units
        EXPECT_GE(layout.box.y, bottom) << b.file << " " << b.node;
    }
}

TEST_F(UiRender, ToastsShowAndExpire) {
    ShowGameToast("已复制", 2.f);
    RenderGame(*video_);
    Pixels shown = Pixels::Read(*video_);
    EXPECT_GT(shown.Differing(0, 900, 720, 150, ToRgb(game_render::kBackground), 8), 1000);
    Seconds(2.5f);
    RenderGame(*video_);
    Pixels gone = Pixels::Read(*video_);
    EXPECT_EQ(gone.Differing(0, 900, 720, 150, ToRgb(game_render::kBackground), 1), 0);
}

}  // namespace
