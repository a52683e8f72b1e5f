// Bubble red envelopes and the quick red envelope with its ice bag, in the whole game.
#include "RewardFixture.h"
#include "platform/UiRect.h"
#include "platform/UiWidgets.h"
#include "rewards/GamePanel.h"
#include "rewards/IcePanel.h"
#include "rewards/QPControl.h"
#include "rewards/QiPao.h"
#include "rewards/QuickHbPanel.h"

namespace {
pb::Transform& Bubbles() { return QPControl::Instance().transform(); }
QiPao* Bubble(int i) { return Bubbles().GetChild(i)->gameObject()->GetComponent<QiPao>(); }
bool BubbleShown(int i) { return Bubble(i)->qiPaoBtn->gameObject()->activeInHierarchy(); }
}  // namespace

TEST_F(RewardRun, BubblesAppearEveryTwoSecondsAllButTheLastAndAWinHidesThem) {
    Start();
    P().isNewPeople = false;
    AtLevel(2);
    ASSERT_EQ(Bubbles().childCount(), 4);
    auto shown = [] {
        std::string s;
        for (int i = 0; i < 4; ++i) s += BubbleShown(i) ? '1' : '0';
        return s;
    };
    EXPECT_EQ(shown(), "0000");
    Seconds(1.05f);
    EXPECT_EQ(shown(), "1000");
    // Each drifts between "ys" and "zx", starting at the x of "ys".
    float ysX = pb::engine().Find("ys")->transform().position().x;
    float zxX = pb::engine().Find("zx")->transform().position().x;
    float y = Bubble(0)->t->position().y;
    EXPECT_NEAR(Bubble(0)->t->position().x, ysX, 20.f);
    EXPECT_GE(y, std::min(pb::engine().Find("zx")->transform().position().y,
                          pb::engine().Find("ys")->transform().position().y));
    EXPECT_LE(y, std::max(pb::engine().Find("zx")->transform().position().y,
                          pb::engine().Find("ys")->transform().position().y));
    Seconds(1.0f);
    WinNow();  // at 2 s: bubble 0 goes, the series goes on
    EXPECT_EQ(shown(), "0000");
    Seconds(1.0f);
    EXPECT_EQ(shown(), "0100");
    Seconds(2.0f);
    EXPECT_EQ(shown(), "0110");
    Seconds(4.0f);
    EXPECT_EQ(shown(), "0110");  // the last child never shows
    Seconds(2.0f);               // bubble 1 set off at 3 s: 8 s across
    EXPECT_NEAR(Bubble(1)->t->position().x, zxX, std::abs(zxX - ysX) * 0.02f + 1.f);
}

TEST_F(RewardRun, NoBubbleFliesOverAButtonOfTheGameScreen) {
    Start();
    P().isNewPeople = false;
    AtLevel(2);
    Seconds(1.05f);
    // The area a bubble can cover: its box swept from "ys" to "zx" at every height between them.
    auto box = [](const pb::GameObject* g) {
        auto c = pb::RectOf(g)->GetWorldCorners();
        return pb::Rect{c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    };
    pb::Rect bubble = box(Bubble(0)->qiPaoBtn->gameObject());
    pb::Vector3 a = pb::engine().Find("ys")->transform().position(),
                b = pb::engine().Find("zx")->transform().position();
    pb::Rect sweep{std::min(a.x, b.x) - bubble.width / 2, std::min(a.y, b.y) - bubble.height / 2,
                   std::abs(a.x - b.x) + bubble.width, std::abs(a.y - b.y) + bubble.height};
    auto* game = Panel<GamePanel>();
    ASSERT_TRUE(On(game));
    int buttons = 0;
    for (pb::Button* btn : game->gameObject()->GetComponentsInChildren<pb::Button>()) {
        if (btn->transform().IsChildOf(&Bubbles())) continue;
        pb::Rect r = box(btn->gameObject());
        ++buttons;
        bool apart = r.x >= sweep.x + sweep.width || sweep.x >= r.x + r.width || r.y >= sweep.y + sweep.height ||
                     sweep.y >= r.y + r.height;
        EXPECT_TRUE(apart) << btn->gameObject()->name;
    }
    EXPECT_GE(buttons, 8);
}

TEST_F(RewardRun, ABubbleIsTakenOnceAndItsDoublePaysOnlyTheNewlyDrawnPair) {
    Start();
    P().isNewPeople = false;
    AtLevel(2);
    Seconds(1.05f);
    HBPanel* hb = HB();
    ASSERT_TRUE(Bubble(0)->qiPaoBtn->Click());
    EXPECT_FALSE(BubbleShown(0));
    EXPECT_FALSE(Bubble(0)->qiPaoBtn->Click());  // a second tap is impossible
    ASSERT_TRUE(On(hb));
    EXPECT_TRUE(hb->onPageTwo());
    EXPECT_EQ(BM().gameState(), GameStates::Paused);  // the pop-up pauses the level
    EXPECT_TRUE(On(hb->getBtn));
    EXPECT_TRUE(On(hb->doubleBtn));
    EXPECT_TRUE(On(hb->exitBtn1));
    EXPECT_FALSE(On(hb->btns2));
    EXPECT_FLOAT_EQ(P().hB, 0.f);  // nothing yet
    EXPECT_TRUE(Mai("pp_hb_showp"));
    EXPECT_EQ(Events("pp_hb_showu", "2"), 1);
    // A small balance pays 0.8 to 1.2.
    EXPECT_GE(hb->hb, 0.8f);
    EXPECT_LE(hb->hb, 1.2f);

    // Take: the first pair.
    const float first = hb->hb, firstGain = hb->hbFillValue();
    ASSERT_TRUE(hb->getBtn->Click());
    EXPECT_FLOAT_EQ(P().hB, first);
    EXPECT_FLOAT_EQ(P().hBFill, firstGain);
    EXPECT_EQ(ExtraParams().back(), "pp_hb");
    EXPECT_EQ(Events("pp_hb_free"), 1);
    EXPECT_FALSE(On(hb));
    EXPECT_EQ(BM().gameState(), GameStates::Playing);
    EXPECT_EQ(P().levelindex, 2);  // a bubble never moves the level on

    // Close: nothing.
    Seconds(2.0f);
    ASSERT_TRUE(Bubble(1)->qiPaoBtn->Click());
    ASSERT_TRUE(hb->exitBtn1->Click());
    EXPECT_FLOAT_EQ(P().hB, first);

    // Double: only a new pair, after the video.
    Seconds(2.0f);
    ASSERT_TRUE(Bubble(2)->qiPaoBtn->Click());
    ASSERT_TRUE(hb->doubleBtn->Click());
    EXPECT_EQ(Videos().back(), "pp_hb_video");
    EXPECT_FALSE(On(hb->getBtn));
    EXPECT_FALSE(On(hb->doubleBtn));
    EXPECT_TRUE(On(hb->goOnBtn));
    EXPECT_FALSE(hb->getBtn->Click());
    EXPECT_FLOAT_EQ(P().hB, first);
    VideoWatched();
    EXPECT_NEAR(P().hB, first + hb->hb, 1e-4f);
    EXPECT_EQ(Events("pp_hb_video"), 1);
    VideoWatched();
    EXPECT_NEAR(P().hB, first + hb->hb, 1e-4f);
    ASSERT_TRUE(hb->goOnBtn->Click());
    EXPECT_FALSE(On(hb));
    EXPECT_EQ(P().levelindex, 2);
}

TEST_F(RewardRun, FourQuickRedEnvelopesStartIceTimeWhichEndsWithItsShadowOrARestart) {
    Start();
    auto* quick = pb::engine().FindObjectOfType<QuickHbPanel>();
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(P().iceBagTotleIndex, 7);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(quick->quickBtn->Click());
    EXPECT_TRUE(On(quick->hbIceOBJ));
    EXPECT_NEAR(quick->hbIceTimeFill->fillAmount(), 6.f / 7.f, 1e-5f);
    EXPECT_FLOAT_EQ(P().hBFill, 0.f);
    // The seventh tap completes the first bag.
    ASSERT_TRUE(quick->quickBtn->Click());
    EXPECT_FLOAT_EQ(P().hBFill, 0.01f);
    EXPECT_FLOAT_EQ(P().hB, 0.f);
    EXPECT_EQ(P().QuickHBNum, 1);
    EXPECT_EQ(P().GetIcePanel, 1);
    EXPECT_EQ(P().getQuickHBTimes, 1);
    EXPECT_EQ(P().iceBagClickIndex, 0);
    EXPECT_GE(P().iceBagTotleIndex, 6);
    EXPECT_LE(P().iceBagTotleIndex, 8);
    EXPECT_FALSE(On(quick->hbIceOBJ));
    EXPECT_EQ(Events("ks_hb_get"), 1);
    EXPECT_EQ(Events("ks_hb_icon"), 7);
    Seconds(1.6f);  // the flight's end asks for the interstitial
    EXPECT_EQ(ExtraParams().back(), "ks_hb_half");

    // Three more bags: the fourth quick red envelope starts ice time at once.
    for (int bag = 2; bag <= 4; ++bag) {
        const int need = P().iceBagTotleIndex;
        for (int i = 0; i < need; ++i) ASSERT_TRUE(quick->quickBtn->Click());
        EXPECT_EQ(P().GetIcePanel, bag);
    }
    EXPECT_TRUE(P().isIceTime);
    EXPECT_EQ(P().getQuickHBTimes, 0);
    EXPECT_FALSE(On(quick->hbIceOBJ));
    EXPECT_TRUE(On(quick->hbshadow));
    EXPECT_FLOAT_EQ(quick->hbshadow->fillAmount(), 1.f);
    EXPECT_FALSE(quick->quickBtn->gameObject()->GetComponent<pb::Animator>()->enabled());

    // A tap in ice time opens the ice panel and changes nothing else.
    const float fill = P().hBFill;
    const int taps = P().iceBagClickIndex;
    ASSERT_TRUE(quick->quickBtn->Click());
    EXPECT_TRUE(On(Panel<IcePanel>()));
    EXPECT_FLOAT_EQ(P().hBFill, fill);
    EXPECT_EQ(P().iceBagClickIndex, taps);
    ASSERT_TRUE(Panel<IcePanel>()->exitBtn->Click());
    EXPECT_FALSE(On(Panel<IcePanel>()));

    // A restart in ice time ends it; the bag is back.
    Start(Day1().AddDays(0).AddMinutes(30));
    quick = pb::engine().FindObjectOfType<QuickHbPanel>();
    EXPECT_FALSE(P().isIceTime);
    EXPECT_EQ(P().GetIcePanel, 4);

    // Ice time again, then the shadow runs out after 19 s.
    P().getQuickHBTimes = 3;
    const int need = P().iceBagTotleIndex - P().iceBagClickIndex;
    for (int i = 0; i < need; ++i) ASSERT_TRUE(quick->quickBtn->Click());
    ASSERT_TRUE(P().isIceTime);
    Seconds(18.5f);
    EXPECT_TRUE(P().isIceTime);
    EXPECT_GT(quick->hbshadow->fillAmount(), 0.f);
    Seconds(1.0f);
    EXPECT_FALSE(P().isIceTime);
    EXPECT_FLOAT_EQ(quick->hbshadow->fillAmount(), 0.f);
    ASSERT_TRUE(quick->quickBtn->Click());  // a bag again, not the ice panel
    EXPECT_FALSE(On(Panel<IcePanel>()));
    EXPECT_EQ(P().iceBagClickIndex, 1);
}

TEST_F(RewardRun, TheHintFingerShowsAfterFifteenIdleSecondsAndABagSurvivesARestart) {
    Start();
    auto* quick = pb::engine().FindObjectOfType<QuickHbPanel>();
    quick->UpdateQuickIceBag();
    Seconds(14.f);
    EXPECT_FALSE(On(quick->finger));
    Seconds(1.2f);
    EXPECT_TRUE(On(quick->finger));
    // A tap in between keeps it hidden.
    quick->UpdateQuickIceBag();
    ASSERT_TRUE(quick->quickBtn->Click());
    EXPECT_FALSE(On(quick->finger));
    Seconds(16.f);
    EXPECT_FALSE(On(quick->finger));

    for (int i = 0; i < 4; ++i) ASSERT_TRUE(quick->quickBtn->Click());
    EXPECT_EQ(P().iceBagClickIndex, 5);
    Start(Day1().AddDays(0).AddMinutes(30));
    quick = pb::engine().FindObjectOfType<QuickHbPanel>();
    EXPECT_TRUE(On(quick->hbIceOBJ));
    EXPECT_NEAR(quick->hbIceTimeFill->fillAmount(), 5.f / 7.f, 1e-5f);
}
