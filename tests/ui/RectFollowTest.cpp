// Children keep their anchored positions when their parent's rectangle changes: when the panel
// is stretched after they were placed, when it is moved under a layer, and when the screen
// changes shape.
#include <gtest/gtest.h>

#include "UiFixture.h"

using namespace pb;
using nlohmann::json;

namespace {
// A panel built the way the scene builds its panels: no parent first, then under a layer.
const char* kPanel = R"({"root": {"name": "Panel", "rect": {"anchor": "stretch"}, "children": [
    {"name": "bottom", "rect": {"anchor": "bottom", "pos": [0, 260], "size": [400, 40]}},
    {"name": "top", "rect": {"anchor": "top", "pos": [0, -100], "size": [200, 60]}},
    {"name": "left", "rect": {"anchor": "left", "pos": [80, 0], "size": [100, 100]}},
    {"name": "right", "rect": {"anchor": "bottom-right", "pivot": [1, 0], "pos": [-10, 20], "size": [50, 50]}},
    {"name": "band", "rect": {"anchor": "stretch-top", "pivot": [0.5, 1], "size": [-40, 200]}, "children": [
        {"name": "inBand", "rect": {"anchor": "bottom-left", "pos": [30, 30], "size": [20, 20]}}]}]}})";

struct Expect {
    const char* path;
    float x, y;  // screen centre, in canvas units from the lower-left corner
};

class RectFollowTest : public UiTest {
protected:
    Vector2 CentreOf(GameObject* panel, const char* path) {
        Transform* t = panel->transform().Find(path);
        EXPECT_NE(t, nullptr) << path;
        if (!t) return {};
        auto* canvas = panel->GetComponentInParent<Canvas>();
        Vector2 screen = ScreenCenterOf(*RectOf(t));
        return canvas->ScreenToCanvas(screen);
    }
    void ExpectAll(GameObject* panel, float w, float h) {
        const Expect cases[] = {
            {"bottom", w / 2, 260},          {"top", w / 2, h - 100},  {"left", 80, h / 2},
            {"right", w - 10 - 25, 20 + 25}, {"band", w / 2, h - 100}, {"band/inBand", 20 + 30, h - 200 + 30},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path);
            Vector2 got = CentreOf(panel, c.path);
            EXPECT_NEAR(got.x, c.x, 0.01f);
            EXPECT_NEAR(got.y, c.y, 0.01f);
        }
    }
};
}  // namespace

TEST_F(RectFollowTest, ChildrenOfAStretchedPanelSitByTheirAnchorsAfterReparentingAndResizing) {
    GameObject* canvas = MakeCanvas();
    GameObject* layer = engine().CreateObject("Layer", &canvas->transform());
    auto* lrt = layer->AddComponent<RectTransform>();
    lrt->SetAnchors({0, 0}, {1, 1});
    lrt->SetSizeDelta({0, 0});
    lrt->SetAnchoredPosition({0, 0});

    LayoutResult r = UiLayout::BuildJson(json::parse(kPanel), "ui/Test.json", nullptr);
    ASSERT_TRUE(r.ok()) << r.errors.front();
    r.root->transform().SetParent(&layer->transform(), false);
    r.root->SetActive(true);
    {
        SCOPED_TRACE("under the layer");
        ExpectAll(r.root, 720, 1280);
    }

    // A wider screen: the canvas grows sideways, the layer and the panel stretch with it.
    engine().input().SetScreenSize({1440, 1280});
    Frames(1);
    Vector2 size = canvas->GetComponent<Canvas>()->size();
    ASSERT_GT(size.x, 721.f);
    {
        SCOPED_TRACE("wider screen");
        ExpectAll(r.root, size.x, size.y);
    }

    // Stretching the panel by hand afterwards moves its children too.
    auto* prt = RectOf(r.root);
    prt->SetAnchors({0, 0}, {1, 0.5f});
    prt->SetPivot({0.5f, 0});
    prt->SetAnchoredPosition({0, 0});
    {
        SCOPED_TRACE("lower half");
        ExpectAll(r.root, size.x, size.y / 2);
    }
    EXPECT_EQ(pb::log::ErrorCount(), 0);
}

TEST_F(RectFollowTest, ResizingAParentKeepsEveryAnchoredPositionDownTheTree) {
    GameObject* canvas = MakeCanvas();
    GameObject* box = engine().CreateObject("box", &canvas->transform());
    auto* brt = Rect(box, {0, 0}, {300, 200});
    GameObject* mid = engine().CreateObject("mid", &box->transform());
    auto* mrt = mid->AddComponent<RectTransform>();
    mrt->SetAnchors({0, 0}, {1, 1});
    mrt->SetSizeDelta({-20, -20});
    GameObject* leaf = engine().CreateObject("leaf", &mid->transform());
    auto* leafRt = leaf->AddComponent<RectTransform>();
    leafRt->SetAnchors({1, 1}, {1, 1});
    leafRt->SetSizeDelta({10, 10});
    leafRt->SetAnchoredPosition({-5, -5});
    GameObject* plain = engine().CreateObject("plain", &box->transform());  // no rectangle
    plain->transform().SetLocalPosition({7, 8, 0});

    brt->SetSize({500, 400});
    EXPECT_EQ(mrt->size(), (Vector2{480, 380}));
    EXPECT_NEAR(leafRt->anchoredPosition().x, -5, 1e-4);
    Vector2 c = ScreenCenterOf(*leafRt);
    // The box is centred: its upper-right inner corner is 240, 190 from the centre.
    EXPECT_NEAR(c.x, 360 + 240 - 5, 1e-3);
    EXPECT_NEAR(c.y, 640 + 190 - 5, 1e-3);
    // Objects without a rectangle keep their local position.
    EXPECT_EQ(plain->transform().localPosition(), (Vector3{7, 8, 0}));

    // A pivot change moves the box (its anchored position stays), its children with it.
    brt->SetPivot({0, 0});
    c = ScreenCenterOf(*leafRt);
    EXPECT_NEAR(c.x, 360 + 500 - 10 - 5, 1e-3);
    EXPECT_NEAR(c.y, 640 + 400 - 10 - 5, 1e-3);
}
