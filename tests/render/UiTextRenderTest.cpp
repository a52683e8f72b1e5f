// Widgets drawn offscreen: texts sit where their boxes are, rotated widgets keep their size.
#include <algorithm>

#include <climits>
#include <gtest/gtest.h>

#include "GameRender.h"
#include "RenderFixture.h"
#include "platform/UiCanvas.h"
#include "support/GameFixture.h"
#include "ui/UiLayout.h"

using namespace pb;
using namespace render_test;

namespace {

struct Ink {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN, count = 0;
    float cx() const { return (x0 + x1 + 1) / 2.f; }
    float cy() const { return (y0 + y1 + 1) / 2.f; }
};

// The pixels of a region that differ from its background (top-left origin).
Ink InkIn(const Pixels& p, int x, int y, int w, int h, Rgb bg, int tol = 60) {
    Ink k;
    for (int j = std::max(0, y); j < std::min(p.height(), y + h); ++j)
        for (int i = std::max(0, x); i < std::min(p.width(), x + w); ++i) {
            Rgb c = p.At(i, j);
            if (Near(c, bg, tol)) continue;
            k.x0 = std::min(k.x0, i), k.x1 = std::max(k.x1, i);
            k.y0 = std::min(k.y0, j), k.y1 = std::max(k.y1, j);
            ++k.count;
        }
    return k;
}

class WidgetRender : public testing_support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        std::string error;
        video_ = sdl::Video::Create(false, 720, 1280, "", error);
        ASSERT_TRUE(video_) << error;
        canvas_ = engine().CreateObject("Canvas");
        canvas_->AddComponent<RectTransform>();
        canvas_->AddComponent<Canvas>();
    }
    void TearDown() override {
        video_.reset();
        GameFixture::TearDown();
    }
    // A widget centred at `pos` (from the canvas centre), of `size`.
    GameObject* Widget(const std::string& name, Transform* parent, Vector2 pos, Vector2 size) {
        GameObject* go = engine().CreateObject(name, parent);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return go;
    }
    Text* Label(Transform* parent, const std::string& s, int fontSize, TextAnchor a = TextAnchor::MiddleCenter) {
        GameObject* go = engine().CreateObject("Text", parent);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchors({0, 0}, {1, 1});
        rt->SetSizeDelta({0, 0});
        rt->SetAnchoredPosition({0, 0});
        auto* t = go->AddComponent<Text>();
        t->text = s;
        t->fontSize = fontSize;
        t->color = Color::Rgb255(20, 20, 20);
        t->alignment = a;
        return t;
    }
    Pixels Draw() {
        Frames(1);
        RenderGame(*video_);
        return Pixels::Read(*video_);
    }
    std::unique_ptr<sdl::Video> video_;
    GameObject* canvas_ = nullptr;
};

const Rgb kBg = ToRgb(game_render::kBackground);

}  // namespace

TEST_F(WidgetRender, CentredTextsAreCentredOnTheirBoxes) {
    struct Case {
        const char* text;
        Vector2 pos, size;
        int fontSize;
    };
    const Case cases[] = {
        {"重玩", {-150, 400}, {200, 90}, 30},
        {"8.08%", {100, 200}, {300, 56}, 28},
        {"今日压岁钱", {0, 0}, {400, 120}, 48},
        {"微信提现", {-100, -300}, {240, 60}, 24},
        {"恭喜ID:1234567成功提现100元", {0, -500}, {700, 40}, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GameObject* box = Widget("box", &canvas_->transform(), c.pos, c.size);
        Label(&box->transform(), c.text, c.fontSize);
        Pixels p = Draw();
        float bx = 360 + c.pos.x, by = 640 - c.pos.y;  // box centre, top-left origin
        Ink k = InkIn(p, static_cast<int>(bx - c.size.x / 2 - 40), static_cast<int>(by - c.size.y / 2 - 40),
                      static_cast<int>(c.size.x + 80), static_cast<int>(c.size.y + 80), kBg);
        ASSERT_GT(k.count, 20);
        EXPECT_NEAR(k.cx(), bx, 3.f);
        EXPECT_NEAR(k.cy(), by, 4.f);
        // Inside its box.
        EXPECT_GE(k.x0, bx - c.size.x / 2 - 1);
        EXPECT_LE(k.x1, bx + c.size.x / 2 + 1);
        EXPECT_GE(k.y0, by - c.size.y / 2 - 1);
        EXPECT_LE(k.y1, by + c.size.y / 2 + 1);
        engine().DestroyImmediate(box);
    }
}

TEST_F(WidgetRender, TurnedLabelsKeepTheirSizeAndTurnAboutTheirCentre) {
    // A wheel's sector label: 140 x 36 at 150 above the wheel's centre, the wheel turned.
    GameObject* wheel = Widget("wheel", &canvas_->transform(), {0, 0}, {440, 440});
    GameObject* sector = Widget("sector", &wheel->transform(), {0, 150}, {140, 36});
    Label(&sector->transform(), "手机碎片X3", 22);

    struct Seen {
        Ink ink;
        float deg;
    };
    std::vector<Seen> seen;
    for (float deg : {0.f, 30.f, 90.f, 135.f, 180.f, 270.f}) {
        wheel->transform().SetLocalEulerAngles({0, 0, deg});
        Pixels p = Draw();
        seen.push_back({InkIn(p, 0, 0, 720, 1280, kBg), deg});
    }
    const Ink& upright = seen[0].ink;
    ASSERT_GT(upright.count, 100);
    float inkW = static_cast<float>(upright.x1 - upright.x0 + 1),
          inkH = static_cast<float>(upright.y1 - upright.y0 + 1);
    for (const auto& s : seen) {
        SCOPED_TRACE(s.deg);
        // As much ink as upright: the label neither shrinks nor vanishes.
        EXPECT_NEAR(s.ink.count, upright.count, upright.count * 0.2f);
        // Its centre goes round the wheel's (counter-clockwise on screen for positive angles).
        float a = s.deg * kDeg2Rad;
        EXPECT_NEAR(s.ink.cx(), 360 - 150 * std::sin(a), 4.f);
        EXPECT_NEAR(s.ink.cy(), 640 - 150 * std::cos(a), 5.f);
    }
    // At a quarter turn the ink stands up: its extents swap.
    const Ink& quarter = seen[2].ink;
    EXPECT_NEAR(quarter.x1 - quarter.x0 + 1, inkH, 3.f);
    EXPECT_NEAR(quarter.y1 - quarter.y0 + 1, inkW, 3.f);
}

TEST_F(WidgetRender, WrappedTextsCentreEveryLineAndOneLineBoxesKeepToTheirLine) {
    const std::string notice =
        "恭喜ID:7762065成功提现200元      恭喜ID:8323196成功提现100元      恭喜ID:2189607成功提现100元";
    // A marquee's one-line box: the wrapped lines below the first stay out of the widgets under it.
    GameObject* strip = Widget("strip", &canvas_->transform(), {0, 300}, {700, 32});
    Label(&strip->transform(), notice, 22);
    // A box of three lines shows all of them, each centred.
    GameObject* para = Widget("para", &canvas_->transform(), {0, -200}, {300, 160});
    Label(&para->transform(), "抵制不良游戏拒绝盗版游戏注意自我保护", 24);
    Pixels p = Draw();

    Ink one = InkIn(p, 0, 640 - 300 - 100, 720, 200, kBg);
    ASSERT_GT(one.count, 100);
    EXPECT_LE(one.y1 - one.y0 + 1, 32);
    EXPECT_NEAR(one.cy(), 640 - 300, 4.f);

    // Every row of ink of the paragraph is centred on the box, the short last line too.
    int top = 640 + 200 - 80, rows = 0;
    for (int y = top; y < top + 160;) {
        Ink line = InkIn(p, 0, y, 720, 1, kBg);
        if (line.count == 0) {
            ++y;
            continue;
        }
        int y0 = y;
        Ink band;
        while (y < top + 160 && InkIn(p, 0, y, 720, 1, kBg).count > 0) ++y;
        band = InkIn(p, 0, y0, 720, y - y0, kBg);
        if (y - y0 < 8) continue;  // a stray stroke between lines
        ++rows;
        SCOPED_TRACE(rows);
        EXPECT_NEAR(band.cx(), 360, 3.f);
    }
    EXPECT_GE(rows, 2);
}

// A panel built on its own and then put under the canvas, as the scene builds them: its labels
// are drawn on their boxes wherever those are anchored.
TEST_F(WidgetRender, APanelsLabelsAreDrawnOnTheirBoxesAfterThePanelIsPlaced) {
    const char* layout = R"({"root": {"name": "Panel", "rect": {"anchor": "stretch"}, "children": [
        {"name": "tl", "type": "text", "text": "提现记录", "fontSize": 24, "textColor": "#202020",
         "rect": {"anchor": "top-left", "pos": [110, -90], "size": [140, 50]}},
        {"name": "b", "type": "text", "text": "3%", "fontSize": 30, "textColor": "#202020",
         "rect": {"anchor": "bottom", "pos": [0, 210], "size": [400, 44]}},
        {"name": "r", "type": "text", "text": "0.00%", "fontSize": 26, "textColor": "#202020",
         "rect": {"anchor": "right", "pos": [-100, 0], "size": [120, 40]}}]}})";
    LayoutResult r = UiLayout::BuildJson(nlohmann::json::parse(layout), "ui/Test.json", nullptr);
    ASSERT_TRUE(r.ok()) << r.errors.front();
    r.root->transform().SetParent(&canvas_->transform(), false);
    r.root->SetActive(true);
    Pixels p = Draw();
    struct Box {
        const char* name;
        float cx, cy, w, h;  // top-left origin
    };
    for (const Box& b :
         {Box{"tl", 110, 90, 140, 50}, Box{"b", 360, 1280 - 210, 400, 44}, Box{"r", 620, 640, 120, 40}}) {
        SCOPED_TRACE(b.name);
        Ink k = InkIn(p, static_cast<int>(b.cx - b.w), static_cast<int>(b.cy - b.h), static_cast<int>(b.w * 2),
                      static_cast<int>(b.h * 2), kBg);
        ASSERT_GT(k.count, 20);
        EXPECT_NEAR(k.cx(), b.cx, 3.f);
        EXPECT_NEAR(k.cy(), b.cy, 4.f);
    }
}

// A size used often gets a face of its own while panels are drawn ahead; a text made with it has
// the very pixels of the same text made with the spare face set to that size.
TEST(TextFaces, AFaceOfItsOwnDrawsTheSamePixelsAsTheSpareFace) {
    std::string error;
    auto spare = sdl::Video::Create(false, 720, 1280, "", error), own = sdl::Video::Create(false, 720, 1280, "", error);
    ASSERT_TRUE(spare && own) << error;
    const Color ink{0.2f, 0.1f, 0.05f, 1};
    const std::string text = "已有金额0.35元，剩余10次";
    // Drawn ahead (not shown): texts at 27 px, more than enough for a face of that size.
    own->SetFrameCache(true);
    const size_t faces = own->fontFaces();
    ASSERT_TRUE(own->BeginWarm(UINT64_MAX));
    for (const char* t : {"每日任务", "去完成", "0/5", "观看视频10次", "提现"}) own->DrawText(t, 0, 0, 400, 60, 27, ink, -1, 0);
    own->EndWarm();
    own->SetFrameCache(false);
    EXPECT_GT(own->fontFaces(), faces) << "no face was opened for the size drawn ahead";
    for (sdl::Video* v : {spare.get(), own.get()}) {
        v->Clear({1, 1, 1, 1});
        v->DrawText(text, 20, 40, 600, 60, 27, ink, -1, 0);
        v->DrawText(text, 20, 140, 200, 200, 27, ink, 0, -1);  // wrapped, centred lines
    }
    const Pixels a = Pixels::Read(*spare), b = Pixels::Read(*own);
    int differ = 0, inked = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 720; ++x) {
            differ += a.At(x, y) == b.At(x, y) ? 0 : 1;
            inked += Near(a.At(x, y), Rgb{255, 255, 255}, 8) ? 0 : 1;
        }
    EXPECT_GT(inked, 500) << "the text was not drawn";
    EXPECT_EQ(differ, 0);
}
