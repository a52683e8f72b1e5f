// The award pop-up and the reward flights.
#include <cmath>

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "core/Const.h"
#include "core/EventSystem.h"
#include "ui/GoldAni.h"
#include "ui/PopPanel.h"
#include "ui/UiAnim.h"
#include "ui/UiImports.h"

using namespace pb;

// Checks the easing curves as plain functions, then plays the award pop-up and the reward flights
// inside a freshly built scene. The scene tests reach their objects through the UIManager, GoldAni
// and UiImports singletons, replace import hooks with counters, and then look at the player record
// and the widgets. Time moves only when a test calls Frames, at 60 frames a second, so a flight is
// followed by stepping frames and sampling the images in between. The hooks have to be in place
// before ShowPop, which calls them at once.
TEST(EasingTest, BackCurvesOfPenner) {
    EXPECT_FLOAT_EQ(uianim::BackIn(0), 0);
    EXPECT_FLOAT_EQ(uianim::BackIn(1), 1);
    // With the usual constant 1.70158, t*t*(2.70158*t - 1.70158) at 0.5 is 0.25 * -0.35079 =
    // -0.0876975. BackOut is its mirror, 1 - BackIn(1 - t), hence 1.0876975 below.
    EXPECT_NEAR(uianim::BackIn(0.5f), -0.0876975f, 1e-6);
    EXPECT_FLOAT_EQ(uianim::BackOut(0), 0);
    EXPECT_FLOAT_EQ(uianim::BackOut(1), 1);
    EXPECT_NEAR(uianim::BackOut(0.5f), 1.0876975f, 1e-6);
    float lo = 1, hi = 0;
    for (int i = 0; i <= 1000; ++i) {
        lo = std::min(lo, uianim::BackIn(i / 1000.f));
        hi = std::max(hi, uianim::BackOut(i / 1000.f));
    }
    EXPECT_NEAR(lo, -0.0998f, 1e-3);  // pulls back by about a tenth
    EXPECT_NEAR(hi, 1.0998f, 1e-3);   // overshoots by about a tenth
}

namespace {
class SceneTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        scene = BuildUiScene();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // panels without checking the scene again.
        ASSERT_TRUE(scene.ok()) << (scene.errors.empty() ? "" : scene.errors.front());
    }
    UiSceneResult scene;
};
}  // namespace

TEST_F(SceneTest, PopPanelGrantsAndShowsTheAward) {
    // banners is a running balance: a hide takes one away and a show adds one, so -1 means hidden
    // and 0 means shown again.
    int gameRefreshes = 0, banners = 0, msgAds = 0;
    EventSystem::Register(Const::UpdateGamePanelUI, MakeEventCallback([&](const std::any&) { ++gameRefreshes; }));
    UiImports::Get().hideBanner = [&] { --banners; };
    UiImports::Get().showBanner = [&] { ++banners; };
    UiImports::Get().showMessageAdWithDP = [&](const std::string& pos) {
        EXPECT_EQ(pos, "msg");
        ++msgAds;
    };
    auto* pop = UIManager::Instance().GetBase<PopPanel>();
    ASSERT_NE(pop, nullptr);

    pop->ShowPop(AwardType::skipPaper, 2);
    EXPECT_EQ(UiImports::Get().local.skipPaper, 2);
    EXPECT_EQ(pop->addskipNum->text, "X2");
    EXPECT_TRUE(pop->skipTrans->gameObject()->activeInHierarchy());
    EXPECT_FALSE(pop->phonePieceTrans->gameObject()->activeInHierarchy());
    EXPECT_EQ(gameRefreshes, 1);
    EXPECT_EQ(banners, -1);
    EXPECT_EQ(msgAds, 1);
    EXPECT_TRUE(pb::log::Contains("num2"));
    Frames(1);
    Tap(ScreenCenterOf(*pop->skipokBtn->gameObject()->GetComponent<RectTransform>()));
    EXPECT_FALSE(pop->gameObject()->activeSelf());
    EXPECT_EQ(banners, 0);

    pop->ShowPop(AwardType::phonePieces, 5);
    EXPECT_EQ(UiImports::Get().local.phonePieces, 5);
    EXPECT_EQ(pop->addPhoneNum->text, "X5");
    EXPECT_FALSE(pop->skipTrans->gameObject()->activeInHierarchy());
    // Still 1 from the first award: phone pieces do not raise UpdateGamePanelUI, skip papers do.
    EXPECT_EQ(gameRefreshes, 1);
    EXPECT_EQ(pop->awardNum, 5);

    pop->ShowPop(static_cast<AwardType>(7), 3);  // any other kind grants nothing
    EXPECT_EQ(UiImports::Get().local.skipPaper, 2);
    EXPECT_EQ(UiImports::Get().local.phonePieces, 5);
}

TEST_F(SceneTest, CanvasFlightBurstsOnTheDiamondFliesToTheEndAndCallsBackAt1_5s) {
    GoldAni& g = GoldAni::Instance();
    ASSERT_NE(g.end, nullptr);
    Vector3 endWorld = g.end->transform().position();
    int called = 0;
    float calledAt = 0;
    Vector2 start{-100, 50};
    float t0 = engine().time().time;
    g.DoAnim(3, start, [&] {
        ++called;
        calledAt = engine().time().time - t0;
    });
    bool onDiamond = false, atEnd = false;
    int maxFlying = 0;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        maxFlying = std::max(maxFlying, g.flyingCount());
        for (Transform* ch : g.transform().children()) {
            // The flying images share their parent with other children, so they are picked out by
            // name.
            if (ch->gameObject()->name != "hongbaoFly") continue;
            Vector2 d = RectOf(ch)->anchoredPosition() - start;
            float l1 = std::fabs(d.x) + std::fabs(d.y);
            // A burst point has |dx| + |dy| = 50 with a whole dx of at most 49 either way: (20,
            // -30) counts, while the corner (50, 0) does not.
            if (std::fabs(l1 - 50) < 1e-3f && std::fabs(d.x - std::round(d.x)) < 1e-3f && std::fabs(d.x) <= 49)
                onDiamond = true;
            if (Approximately(ch->position(), {endWorld.x, endWorld.y, 0}, 1e-3f)) atEnd = true;
        }
    }
    EXPECT_EQ(maxFlying, 3);
    EXPECT_TRUE(onDiamond);
    EXPECT_TRUE(atEnd);
    EXPECT_EQ(called, 1);
    // The tolerance of 1/30 s is two frames, since the callback can only run on a frame boundary.
    EXPECT_NEAR(calledAt, 1.5f, 1.f / 30);
    EXPECT_EQ(g.effect->GetComponent<ParticleEffect>()->playCount(), 1);
    EXPECT_EQ(g.flyingCount(), 0);  // each image went at the end of its own flight
}

TEST_F(SceneTest, OneImageFlightAndTwoFlightsAtOnce) {
    GoldAni& g = GoldAni::Instance();
    int a = 0, b = 0;
    g.DoAnim(1, {0, 0}, [&] { ++a; });
    GameObject* start = engine().CreateObject("start", &g.transform());
    start->AddComponent<RectTransform>()->SetAnchoredPosition({200, -300});
    g.DoAnim1(2, start, [&] { ++b; });
    int maxFlying = 0;
    for (int i = 0; i < 84; ++i) {  // 1.4 s
        Frames(1);
        maxFlying = std::max(maxFlying, g.flyingCount());
    }
    EXPECT_EQ(a + b, 0);
    EXPECT_LE(maxFlying, 3);  // at most one image for num 1, two for num 2
    // 84 + 12 frames make 1.6 s, just past the 1.5 s at which both callbacks are due.
    Frames(12);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(g.effect->GetComponent<ParticleEffect>()->playCount(), 1);  // the world flight plays none
    // Two more seconds show that neither callback runs a second time.
    Frames(120);
    EXPECT_EQ(a + b, 2);
}
