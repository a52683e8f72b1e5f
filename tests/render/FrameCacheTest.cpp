// The frame cache draws again only where a frame differs from the one before; every frame it
// finishes must hold exactly the pixels of the same frame drawn whole, whatever changed: a panel
// popping in and out, a text or an amount changed with nothing else, the robot painting, effects.
// (One target: the game's renderers keep pictures of the target they draw on.)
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

TEST(FrameCache, EveryFrameMatchesTheSameFrameDrawnWhole) {
    testing_support::TempDir dir;
    GameOptions o = testing_support::HeadlessOptions(dir.path());
    o.host = "sim";
    {
        GameRun run(o);
        ASSERT_TRUE(run.Start());
        std::string error;
        auto video = sdl::Video::Create(false, 720, 1280, "", error);
        ASSERT_TRUE(video) << error;
        video->SetFrameCache(true);
        ASSERT_TRUE(video->frameCache());
        Engine& e = run.engine();
        e.RunFrames(240);  // the game screen

        int frame = 0, partial = 0;
        auto check = [&](const std::string& step) {
            SCOPED_TRACE(step + ", frame " + std::to_string(frame));
            RenderWired(run, *video);
            video->Finish();
            Pixels a = Pixels::Read(*video);
            ++frame;
            // A frame drawn whole anyway is drawn as without the cache (save that a picture
            // stretched the first time is stretched by SDL at once, and kept from the next).
            if (video->redrawnPixels() == 720LL * 1280) return;
            ++partial;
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
        for (const char* panel : {"SignPanel", "DayTaskPanel", "LottryPanel"}) {
            UIManager::Instance().Show(panel);
            play(std::string(panel) + " popping in", 30);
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
    singletons::ResetAll();
}
