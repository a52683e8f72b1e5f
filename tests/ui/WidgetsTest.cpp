// Rectangles, the canvas scaler, hit testing, click dispatch and the camera conversions.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/UiCamera.h"

using namespace pb;

TEST_F(UiTest, AnchoredPositionsFollowAnchorsAndTheScreenScale) {
    // Set before the canvas is made, so the canvas has its scale from the start and no frame is
    // needed: 360 / 720 = 0.5. Its size stays in canvas units, 360 / 0.5 = 720 wide.
    engine().input().SetScreenSize({360, 640});  // half the reference: scale 0.5
    GameObject* canvas = MakeCanvas();
    EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), 0.5f);
    EXPECT_EQ(canvas->GetComponent<Canvas>()->size(), (Vector2{720, 1280}));

    GameObject* go = engine().CreateObject("corner", &canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors({0, 1}, {0, 1});  // top-left
    rt->SetSizeDelta({100, 50});
    rt->SetAnchoredPosition({100, -100});
    // The top-left anchor is at canvas point (0, 1280). Adding (100, -100) gives (100, 1180), and
    // the scale of 0.5 makes that pixel (50, 590).
    Vector2 c = ScreenCenterOf(*rt);
    EXPECT_NEAR(c.x, 50, 1e-3);
    EXPECT_NEAR(c.y, (1280 - 100) * 0.5f, 1e-3);

    GameObject* full = engine().CreateObject("full", &canvas->transform());
    auto* frt = full->AddComponent<RectTransform>();
    // With the anchors spread over the whole parent, the size delta is added to the parent's size
    // instead of being the size: 720 - 20 = 700 and 1280 - 40 = 1240.
    frt->SetAnchors({0, 0}, {1, 1});
    frt->SetSizeDelta({-20, -40});
    EXPECT_EQ(frt->size(), (Vector2{700, 1240}));

    // A new window size keeps every anchored position.
    engine().input().SetScreenSize({720, 1280});
    // The canvas takes up the new screen size when a frame runs. The anchored position is still
    // (100, -100), but at scale 1 the centre is now at pixel height 1280 - 100 = 1180.
    Frames(1);
    EXPECT_FLOAT_EQ(canvas->GetComponent<Canvas>()->scaleFactor(), 1.f);
    EXPECT_NEAR(rt->anchoredPosition().x, 100, 1e-3);
    EXPECT_NEAR(rt->anchoredPosition().y, -100, 1e-3);
    EXPECT_NEAR(ScreenCenterOf(*rt).y, 1180, 1e-3);
}

TEST_F(UiTest, HitTestingTakesTheTopmostWidgetAndHonoursGroups) {
    GameObject* canvas = MakeCanvas();
    int below = 0, above = 0;
    Button* a = MakeButton(canvas, "below", {0, 0});
    a->onClick.AddListener([&] { ++below; });
    Button* b = MakeButton(canvas, "above", {0, 0});
    b->onClick.AddListener([&] { ++above; });

    struct Case {
        const char* what;
        std::function<void()> setup;
        int below, above;
    };
    // The cases run in order and each builds on the state the last one left: the third fetches the
    // CanvasGroup that the second added. Reordering or removing a row changes what the later ones
    // test. "Swallows" means the upper button still takes the touch, so neither counter moves;
    // "uncovers" means the touch goes through to the button below.
    std::vector<Case> cases = {
        {"the later sibling covers the earlier", [] {}, 0, 1},
        {"a group that lets touches through uncovers",
         [&] { b->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, 1, 0},
        {"a group that is not interactable swallows",
         [&] {
             auto* g = b->gameObject()->GetComponent<CanvasGroup>();
             g->blocksRaycasts = true;
             g->interactable = false;
         },
         0, 0},
        {"a button that is not interactable swallows",
         [&] {
             b->gameObject()->GetComponent<CanvasGroup>()->interactable = true;
             b->interactable = false;
         },
         0, 0},
        {"an inactive widget is not hit", [&] { b->gameObject()->SetActive(false); }, 1, 0},
        {"a widget scaled to nothing is not hit",
         [&] {
             // Activity and interaction are restored first, so the zero scale is the only reason
             // left for the touch to pass through.
             b->gameObject()->SetActive(true);
             b->interactable = true;
             b->transform().SetLocalScale({0, 0, 0});
         },
         1, 0},
    };
    for (auto& c : cases) {
        below = above = 0;
        c.setup();
        // The point is off the centre but inside both buttons, which reach 50 units each way.
        Tap(Screen({10, 10}));
        EXPECT_EQ(below, c.below) << c.what;
        EXPECT_EQ(above, c.above) << c.what;
    }

    // A press on one button released on another clicks neither.
    b->transform().SetLocalScale({1, 1, 1});
    // The upper button now spans x from 150 to 250 and no longer overlaps the lower one, which
    // ends at 50. Each pointer step gets its own frame, so the input pass sees the press, the move
    // and the release one by one.
    Rect(b->gameObject(), {200, 0}, {100, 100});
    below = above = 0;
    engine().input().PointerDown(Screen({0, 0}));
    Frames(1);
    engine().input().PointerMove(Screen({200, 0}));
    Frames(1);
    engine().input().PointerUp();
    Frames(1);
    EXPECT_EQ(below + above, 0);
    // Outside every widget: nothing.
    Tap(Screen({-300, -500}));
    EXPECT_EQ(below + above, 0);
}

TEST_F(UiTest, TogglesImagesAndListeners) {
    GameObject* canvas = MakeCanvas();
    GameObject* go = engine().CreateObject("t", &canvas->transform());
    Rect(go, {0, 0}, {100, 100});
    go->AddComponent<Image>();
    auto* t = go->AddComponent<Toggle>();
    std::vector<bool> seen;
    t->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    // The exception is caught and logged for each call, so it reaches neither the tap nor the
    // test. The id is kept because the listener has to be removed again further down.
    int id = t->onValueChanged.AddListener([](bool) { throw std::runtime_error("boom"); });
    Tap(Screen({0, 0}));
    Tap(Screen({0, 0}));
    // The toggle starts on, so the first tap reports false and the second true.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(pb::log::Contains("UI listener failed: boom"));  // the others still ran
    t->onValueChanged.RemoveListener(id);
    // This turns the toggle from on to off without telling the listeners, so the list keeps its
    // two entries.
    t->SetIsOnWithoutNotify(false);
    EXPECT_EQ(seen.size(), 2u);

    auto* img = go->GetComponent<Image>();
    // Values outside 0 to 1 are held at the nearer limit, which is why an exact comparison works.
    img->SetFillAmount(1.7f);
    EXPECT_EQ(img->fillAmount(), 1.f);
    img->SetFillAmount(-0.2f);
    EXPECT_EQ(img->fillAmount(), 0.f);
}

TEST_F(UiTest, ScrollViewsDragAndStayInsideTheirEdges) {
    GameObject* canvas = MakeCanvas();
    GameObject* view = engine().CreateObject("view", &canvas->transform());
    Rect(view, {0, 0}, {400, 400});
    view->AddComponent<Image>();
    auto* sr = view->AddComponent<ScrollRect>();
    GameObject* content = engine().CreateObject("content", &view->transform());
    auto* crt = content->AddComponent<RectTransform>();
    crt->SetAnchors({0.5f, 1}, {0.5f, 1});
    crt->SetSizeDelta({400, 1000});
    // The position is that of the content's centre, measured from the view's top edge. The content
    // is 1000 high, so at -500 its top meets the view's top. Its bottom meets the view's bottom,
    // at -400, when the centre is at 100. Scrolling therefore stays between -500 and 100.
    crt->SetAnchoredPosition({0, -500});  // top edges meet
    sr->content = crt;
    EXPECT_FLOAT_EQ(sr->verticalNormalizedPosition(), 1.f);

    // Drag up by 300 px: the content follows.
    engine().input().PointerDown(Screen({0, -100}));
    Frames(1);
    engine().input().PointerMove(Screen({0, 200}));
    Frames(1);
    engine().input().PointerUp();
    Frames(1);
    // The pointer moved from -100 to 200, so the content went from -500 to -200.
    EXPECT_NEAR(crt->anchoredPosition().y, -200, 1e-3);
    // Far past the end: held at the bottom edge.
    sr->Scroll({0, 5000});
    // -200 + 5000 would be far outside, so it stops at 100, where the normalized position is 0.
    EXPECT_NEAR(crt->anchoredPosition().y, 100, 1e-3);
    EXPECT_NEAR(sr->verticalNormalizedPosition(), 0.f, 1e-4);
    // Placed far below, the view pulls it back to its top within a frame.
    crt->SetAnchoredPosition({0, -5000});
    // Setting the position directly is not limited; the correction to -500 comes with the next
    // frame.
    Frames(1);
    EXPECT_NEAR(crt->anchoredPosition().y, -500, 1e-3);
}

TEST(CameraViewTest, ProjectsAndUnprojects) {
    CameraView v;
    v.position = {1, 2, -10};
    v.rotation = Quaternion::Euler(10, 30, 0);
    v.fieldOfView = 60;
    Vector2 screen{720, 1280};
    Vector3 world{3, -1, 5};
    // The z of a screen point is the depth in front of the camera. The way back needs it, since a
    // pixel alone names only a ray.
    Vector3 s = v.WorldToScreenPoint(world, screen);
    EXPECT_GT(s.z, 0);
    EXPECT_TRUE(Approximately(v.ScreenToWorldPoint(s, screen), world, 1e-3f));
    // The axis lands on the screen's centre; at 90 degrees half the height is one unit per unit.
    v.rotation = Quaternion::Identity();
    v.position = {};
    v.fieldOfView = 90;
    EXPECT_TRUE(Approximately(v.WorldToScreenPoint({0, 0, 4}, screen), {360, 640, 4}));
    // At 90 degrees and depth 2, half the screen's height covers 2 units, so one unit is 640 / 2 =
    // 320 pixels and x is 360 + 320 = 680. The same scale is used across and up.
    EXPECT_TRUE(Approximately(v.WorldToScreenPoint({1, 0, 2}, screen), {680, 640, 2}));
}
