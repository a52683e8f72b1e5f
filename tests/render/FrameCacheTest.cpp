// The frame cache draws again only where a frame differs from the one before; every frame it
// finishes must hold exactly the pixels of the same frame drawn whole, whatever changed: a panel
// popping in and out, a text or an amount changed with nothing else, the robot painting, effects.
// (One target: the game's renderers keep pictures of the target they draw on.)
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "GameRun.h"
#include "GameWiring.h"
#include "RenderFixture.h"
#include "core/Singletons.h"
#include "platform/Engine.h"
#include "platform/UiCanvas.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"
#include "ui/UIBase.h"
#include "ui/UIManager.h"

using namespace pb;
using namespace render_test;

namespace {

// Pixels where two pictures of the same size differ.
int Differences(const Pixels& a, const Pixels& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.At(x, y) == b.At(x, y) ? 0 : 1;
    return n;
}

// The first shown text under a panel's object.
Text* ShownText(GameObject* g) {
    if (!g->activeInHierarchy()) return nullptr;
    if (auto* t = g->GetComponent<Text>(); t && t->enabled() && !t->text.empty()) return t;
    for (Transform* c : g->transform().children())
        if (Text* t = ShownText(c->gameObject())) return t;
    return nullptr;
}

}  // namespace

// The game screen shown (240 frames in) and a 720x1280 target to draw it on.
class FrameCache : public testing::Test {
protected:
    void SetUp() override {
        GameOptions o = testing_support::HeadlessOptions(dir_.path());
        o.host = "sim";
        run_.emplace(o);
        ASSERT_TRUE(run_->Start());
        video_ = sdl::Video::Create(false, 720, 1280, "", error_);
        ASSERT_TRUE(video_) << error_;
        run_->engine().RunFrames(240);
    }
    void TearDown() override {
        video_.reset();
        run_.reset();
        singletons::ResetAll();
    }
    // One game frame, drawn and shown.
    void Frame() {
        run_->engine().RunFrames(1);
        RenderWired(*run_, *video_);
        video_->Finish();
    }
    testing_support::TempDir dir_;
    std::optional<GameRun> run_;
    std::unique_ptr<sdl::Video> video_;
    std::string error_;
};

TEST_F(FrameCache, EveryFrameMatchesTheSameFrameDrawnWhole) {
    GameRun& run = *run_;
    sdl::Video* video = video_.get();
    video->SetFrameCache(true);
    ASSERT_TRUE(video->frameCache());
    Engine& e = run.engine();
    {
        int frame = 0, partial = 0;
        auto check = [&](const std::string& step) {
            SCOPED_TRACE(step + ", frame " + std::to_string(frame));
            RenderWired(run, *video);
            video->Finish();
            Pixels a = Pixels::Read(*video);
            ++frame;
            if (video->redrawnPixels() < 720LL * 1280) ++partial;
            // Every third frame is drawn whole again to compare: the two between build on what
            // the cache kept (the screen under a panel's backdrop is put back from what it kept
            // and drawn again only where it changed, though the frame is sent whole).
            if (frame % 3 != 0) return;
            video->RedrawWhole();
            RenderWired(run, *video);
            video->Finish();
            ASSERT_EQ(video->redrawnPixels(), 720LL * 1280);
            ASSERT_EQ(Differences(a, Pixels::Read(*video)), 0);
        };
        auto play = [&](const std::string& step, int frames) {
            for (int i = 0; i < frames && !testing::Test::HasFatalFailure(); ++i) {
                e.RunFrames(1);
                check(step);
            }
        };
        play("the game screen", 20);
        // Swipes: the robot slides and paints, paint drops fly (and the level may be won).
        for (Key k : {Key::Left, Key::Up, Key::Right, Key::Down, Key::Left, Key::Down}) {
            e.input().KeyPress(k);
            play("a swipe", 25);
        }
        Key swipes[] = {Key::Right, Key::Up, Key::Left};
        int n = 0;
        for (const char* panel : {"SignPanel", "DayTaskPanel", "LottryPanel"}) {
            // The robot slides and paints under the backdrop fading in.
            e.input().KeyPress(swipes[n++]);
            UIManager::Instance().Show(panel);
            play(std::string(panel) + " popping in", 4);
            // A text of the game screen changed once under the backdrop fading in.
            if (Text* t = ShownText(UIManager::Instance().allUIs().at("GamePanel")->gameObject()))
                t->text = t->text == "8.88元" ? "6.66元" : "8.88元";
            play(std::string(panel) + " popping in", 26);
            // A text of the open panel changed with nothing else: shown the same frame.
            UIBase* base = UIManager::Instance().allUIs().at(panel);
            GameObject* ui = base->gameObject();
            if (Text* t = ShownText(ui)) {
                Pixels before = Pixels::Read(*video);
                t->text = t->text == "8.88元" ? "6.66元" : "8.88元";
                check(std::string(panel) + " with a changed text");
                EXPECT_GT(Differences(before, Pixels::Read(*video)), 0) << "the changed text is not drawn";
            }
            UIManager::Instance().Hide(base);
            play(std::string(panel) + " closing", 20);
        }
        EXPECT_GT(partial, frame / 2) << "the cache drew most frames whole";
    }
}

namespace {
// Pixels where two pictures of the same size differ by more than `tolerance` in some channel.
int FarApart(const Pixels& a, const Pixels& b, int tolerance) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!Near(a.At(x, y), b.At(x, y), tolerance)) ++n;
        }
    return n;
}
}  // namespace

// A panel popping in is drawn once at its final size and that picture scaled and faded: every
// step of the pop looks as the panel drawn at that step draw by draw (up to the sampling of the
// scaled picture's edges), and a text changed mid-pop shows in that very frame.
TEST_F(FrameCache, APoppingPanelLooksAsDrawnDrawByDraw) {
    GameRun& run = *run_;
    sdl::Video* video = video_.get();
    std::string& error = error_;
    Engine& e = run.engine();
    {
        for (const char* panel : {"SignPanel", "CashPanel", "DayTaskPanel"}) {
            const long long layers0 = video->layersMade();
            UIManager::Instance().Show(panel);
            UIBase* base = UIManager::Instance().allUIs().at(panel);
            for (int i = 0; i < 26 && !testing::Test::HasFatalFailure(); ++i) {
                SCOPED_TRACE(std::string(panel) + " frame " + std::to_string(i));
                e.RunFrames(1);
                Text* changed = nullptr;
                if (i == 6) changed = ShownText(base->gameObject());
                video->SetFrameCache(true);
                RenderWired(run, *video);
                video->Finish();
                const Pixels before = Pixels::Read(*video);
                if (changed) {
                    changed->text = changed->text == "8.88元" ? "6.66元" : "8.88元";
                    RenderWired(run, *video);
                    video->Finish();
                    EXPECT_GT(Differences(before, Pixels::Read(*video)), 0) << "the text changed mid-pop is not drawn";
                }
                const Pixels cached = Pixels::Read(*video);
                const char* dump = std::getenv("PAINTBOT_TEST_DUMP");  // a folder for the frames
                std::string name = dump ? std::string(dump) + "/" + panel + "-" + std::to_string(i) : "";
                if (dump) video->SaveScreenshot(name + "-layer.png", error);
                video->SetFrameCache(false);
                RenderWired(run, *video);
                const Pixels direct = Pixels::Read(*video);
                if (dump) video->SaveScreenshot(name + "-direct.png", error);
                if (i >= 20) {
                    // The pop is over: drawn draw by draw again, as without the cache.
                    EXPECT_LE(FarApart(cached, direct, 8), 720 * 1280 / 1000);
                } else {
                    // The picture samples other source pixels at its edges than each draw
                    // scaled on its own, and fades as one (where parts overlap, the lower
                    // does not show through the upper): the same panel at the same place and
                    // size, not pixel for pixel the same.
                    EXPECT_LE(FarApart(cached, direct, 96), 720 * 1280 / 5);
                }
            }
            EXPECT_GT(video->layersMade(), layers0) << panel << " was not drawn as one picture";
            UIManager::Instance().Hide(base);
            e.RunFrames(30);
        }
    }
}

// Panels not shown yet are drawn ahead in quiet frames: one whose content stays as it was drawn
// ahead pops in from the picture made then (its first frames make none) and looks as drawn draw
// by draw; one shown while others are still being drawn ahead looks right too.
TEST_F(FrameCache, APanelDrawnAheadPopsInFromItsPicture) {
    GameRun& run = *run_;
    sdl::Video* video = video_.get();
    video->SetFrameCache(true);
    auto popsLikeDrawnDirect = [&](const char* panel, bool madeAhead) {
        SCOPED_TRACE(panel);
        const long long layers0 = video->layersMade();
        UIManager::Instance().Show(panel);
        for (int i = 0; i < 8 && !testing::Test::HasFatalFailure(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            Frame();
            const Pixels cached = Pixels::Read(*video);
            video->SetFrameCache(false);
            RenderWired(run, *video);
            const Pixels direct = Pixels::Read(*video);
            video->SetFrameCache(true);
            RenderWired(run, *video);  // the cache's last frame is this one again
            video->Finish();
            EXPECT_LE(FarApart(cached, direct, 96), 720 * 1280 / 5);
        }
        if (madeAhead) {
            EXPECT_EQ(video->layersMade(), layers0) << "its picture was made again as it popped";
        }
        UIManager::Instance().Hide(UIManager::Instance().allUIs().at(panel));
        for (int i = 0; i < 20; ++i) Frame();
    };
    // Shown at once: the drawing ahead has barely begun.
    Frame();
    popsLikeDrawnDirect("CashInfoPanel", false);
    for (int i = 0; i < 300; ++i) Frame();
    popsLikeDrawnDirect("CashRecordPanel", true);
}

// A panel whose texts are filled as it opens, or change mid-pop, has its picture made from the
// one drawn ahead (or the one of the frame before), drawn again only where the two differ: the
// frame shows exactly what the same frame shows with that picture made whole.
TEST_F(FrameCache, APictureMadeFromAnotherIsTheOneMadeWhole) {
    GameRun& run = *run_;
    sdl::Video* video = video_.get();
    video->SetFrameCache(true);
    for (int i = 0; i < 300; ++i) Frame();  // every panel drawn ahead
    const long long patched0 = video->layersPatched();
    for (const char* panel : {"CashPanel", "NewPeopleCashPanel", "SetPanel"}) {
        SCOPED_TRACE(panel);
        UIManager::Instance().Show(panel);
        UIBase* base = UIManager::Instance().allUIs().at(panel);
        for (int i = 0; i < 8 && !testing::Test::HasFatalFailure(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            const bool check = i == 0 || i == 4;
            if (i == 4)
                if (Text* t = ShownText(base->gameObject())) t->text = t->text == "8.88元" ? "6.66元" : "8.88元";
            Frame();
            if (!check) continue;
            const Pixels patched = Pixels::Read(*video);
            video->ForgetLayers();
            RenderWired(run, *video);
            video->Finish();
            EXPECT_EQ(Differences(patched, Pixels::Read(*video)), 0);
        }
        UIManager::Instance().Hide(base);
        for (int i = 0; i < 20; ++i) Frame();
    }
    EXPECT_GT(video->layersPatched(), patched0) << "no picture was made from another";
}
