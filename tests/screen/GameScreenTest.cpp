// The game screen as a player reads it, with the real game started headless (its layout, its
// camera fitting): every shipped room clear of the widgets, the tiles-left count, the notices in
// a strip of their own.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameDriver.h"
#include "GameRun.h"
#include "daily/DailyApi.h"
#include "maze/MazeApi.h"
#include "platform/Engine.h"
#include "platform/UiCamera.h"
#include "platform/UiCanvas.h"
#include "rewards/RewardsApi.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"
#include "ui/UiApi.h"

using namespace pb;

namespace {

// Checks where the game screen puts things by comparing screen-pixel boxes of its widgets with
// what the main camera projects from the room. The fixture starts a run, steps it until the panel
// is up and hands that panel to each test. One test then loads levels 1 to 99 and tests tile quads
// and the robot's start against boxes measured once beforehand. The others watch live objects
// while frames are stepped: the marquee's position, and the count text after one swipe.
struct Widget {
    std::string name;
    float x0, y0, x1, y1;  // screen pixels, origin bottom-left
    const GameObject* object = nullptr;
};

// Every drawn widget of the game screen (images and texts, buttons included), as shown. The
// floating bubbles are left out: they drift across the room by design.
std::vector<Widget> GameScreenWidgets(const GameObject& root) {
    std::vector<Widget> out;
    std::vector<const Transform*> stack{&root.transform()};
    while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        const GameObject* go = t->gameObject();
        // Skipping here comes before the children are pushed, so a hidden object or a bubble takes
        // its whole subtree out of the result.
        if (!go->activeInHierarchy() || go->GetComponent<QPControl>()) continue;
        const auto* rt = RectOf(go);
        // An object that fails this test is only left out itself; its children are still visited
        // below.
        if (go != &root && rt && go->GetComponent<Graphic>()) {
            auto c = rt->GetWorldCorners();
            // The box starts as a single point at the first corner and grows over all four, so a
            // rotated widget gets its upright bounding box.
            Widget w{go->name, c[0].x, c[0].y, c[0].x, c[0].y, go};
            for (const Vector3& p : c) {
                w.x0 = std::min(w.x0, p.x), w.y0 = std::min(w.y0, p.y);
                w.x1 = std::max(w.x1, p.x), w.y1 = std::max(w.y1, p.y);
            }
            if (w.x1 - w.x0 > 0.5f && w.y1 - w.y0 > 0.5f) out.push_back(w);
        }
        for (const Transform* c : t->children()) stack.push_back(c);
    }
    return out;
}

using Quad = std::array<Vector2, 4>;

// Whether a convex quad and a rectangle overlap (separating axes: the rectangle's two and the
// quad's four edge normals).
bool Overlaps(const Quad& q, const Widget& w) {
    // The axis need not have unit length, since both shapes' projections are scaled alike.
    auto separated = [&](Vector2 axis) {
        float qa = 1e30f, qb = -1e30f, ra = 1e30f, rb = -1e30f;
        for (const Vector2& p : q) {
            float d = p.x * axis.x + p.y * axis.y;
            qa = std::min(qa, d), qb = std::max(qb, d);
        }
        for (Vector2 p : {Vector2{w.x0, w.y0}, Vector2{w.x0, w.y1}, Vector2{w.x1, w.y0}, Vector2{w.x1, w.y1}}) {
            float d = p.x * axis.x + p.y * axis.y;
            ra = std::min(ra, d), rb = std::max(rb, d);
        }
        // Touching counts as apart: a quad spanning 10 to 20 and a widget starting at 20 do not
        // overlap.
        return qb <= ra || rb <= qa;
    };
    if (separated({1, 0}) || separated({0, 1})) return false;
    for (size_t i = 0; i < 4; ++i) {
        Vector2 e = q[(i + 1) % 4] - q[i];
        // The edge turned by 90 degrees: (4, 1) gives the axis (-1, 4). One separating axis is
        // enough to prove the shapes apart.
        if (separated({-e.y, e.x})) return false;
    }
    return true;
}

class GameScreen : public ::testing::Test {
protected:
    void SetUp() override { testing_support::ResetGameWorld(); }
    void TearDown() override {
        // The run ends before the world it used is reset.
        run_.reset();
        testing_support::ResetGameWorld();
    }
    // The game started, its loading panel filled and the game screen shown.
    GamePanel* Started() {
        GameOptions o = testing_support::HeadlessOptions(dir.path());
        o.frames = 0;
        run_ = std::make_unique<GameRun>(o);
        if (!run_->Start()) return nullptr;
        run_->engine().RunFrames(180);
        auto* screen = dynamic_cast<GamePanel*>(UIManager::Instance().Find(UIManager::KeyOf<GamePanel>()));
        return screen && screen->gameObject()->activeInHierarchy() ? screen : nullptr;
    }
    testing_support::TempDir dir;
    std::unique_ptr<GameRun> run_;
};

TEST_F(GameScreen, NoFloorTileOrRobotStartLiesUnderAWidgetAtAnyLevel) {
    GamePanel* screen = Started();
    ASSERT_NE(screen, nullptr);
    std::vector<Widget> widgets = GameScreenWidgets(*screen->gameObject());
    // With an empty list every overlap check below would pass without testing anything.
    ASSERT_GT(widgets.size(), 20u);
    RoomScreenArea area;
    ASSERT_TRUE(GamePanel::RoomArea(&area));

    auto* lm = maze::LevelsManager::instance;
    ASSERT_NE(lm, nullptr);
    for (int level = 1; level <= 99; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        lm->LoadLevel(level);
        ASSERT_EQ(lm->fileIndex, level);
        Camera* cam = Camera::main();
        ASSERT_NE(cam, nullptr);
        float smallest = 1e30f;
        int tiles = 0;
        for (const Transform* t : lm->transform().children()) {
            if (!t->gameObject()->CompareTag("Tile")) continue;
            ++tiles;
            Vector3 c = t->position();
            Quad q;
            // The tile's unit square, 0.1 above its position: a tile at (3, 0, 5) gives x 2.5 to
            // 3.5, z 4.5 to 5.5 and y 0.1. The corners go round the edge, because Overlaps takes
            // neighbouring entries as the quad's edges.
            const Vector3 corners[4] = {{c.x - 0.5f, c.y + 0.1f, c.z - 0.5f},
                                        {c.x - 0.5f, c.y + 0.1f, c.z + 0.5f},
                                        {c.x + 0.5f, c.y + 0.1f, c.z + 0.5f},
                                        {c.x + 0.5f, c.y + 0.1f, c.z - 0.5f}};
            for (size_t i = 0; i < 4; ++i) {
                Vector3 s = cam->WorldToScreenPoint(corners[i]);
                ASSERT_GT(s.z, 0.f) << "a tile behind the camera";
                q[i] = {s.x, s.y};
            }
            // Corners 1 and 2 are the ends of the tile's +z edge, so this is that edge's width on
            // screen.
            smallest = std::min(smallest, q[2].x - q[1].x);
            for (const Widget& w : widgets)
                ASSERT_FALSE(Overlaps(q, w)) << "tile (" << c.x << ", " << c.z << ") under " << w.name;
        }
        // Shows that the tag filter found a tile for every cell of the grid, so none went
        // unchecked.
        ASSERT_EQ(tiles, lm->width * lm->height);
        // Still a room one can read: the farthest tiles are at least 28 pixels wide.
        EXPECT_GE(smallest, 28.f);
        // Two points are tested, the start position itself and one 0.8 above it.
        for (float lift : {0.f, 0.8f}) {
            Vector3 s = cam->WorldToScreenPoint(lm->playerPosition + Vector3{0, lift, 0});
            for (const Widget& w : widgets)
                EXPECT_FALSE(s.x >= w.x0 && s.x <= w.x1 && s.y >= w.y0 && s.y <= w.y1)
                    << "the robot's start under " << w.name;
        }
    }
}

bool Within(const GameObject* go, const GameObject* root) {
    // The walk begins at the object itself, so an object counts as within itself.
    for (const Transform* t = &go->transform(); t; t = t->parent())
        if (t->gameObject() == root) return true;
    return false;
}

TEST_F(GameScreen, TheNoticesRunInAStripOfTheirOwn) {
    GamePanel* screen = Started();
    ASSERT_NE(screen, nullptr);
    std::vector<Widget> widgets = GameScreenWidgets(*screen->gameObject());
    auto strip = std::find_if(widgets.begin(), widgets.end(), [](const Widget& w) { return w.name == "noticeStrip"; });
    ASSERT_NE(strip, widgets.end());
    for (const Widget& w : widgets) {
        // The strip and its own contents necessarily share its area.
        if (Within(w.object, strip->object)) continue;
        // One clear side is enough, and shared edges are allowed: a strip ending at y 140 and a
        // widget starting there are apart.
        bool apart = w.x1 <= strip->x0 || strip->x1 <= w.x0 || w.y1 <= strip->y0 || strip->y1 <= w.y0;
        EXPECT_TRUE(apart) << w.name << " overlaps the notices strip";
    }
    // The marquee carries notices and runs to the left; having passed, it comes back from the right.
    auto* marquee = screen->gameObject()->GetComponentInChildren<PaomaDeng>();
    ASSERT_NE(marquee, nullptr);
    ASSERT_TRUE(Within(marquee->gameObject(), strip->object));
    ASSERT_NE(marquee->paoma, nullptr);
    EXPECT_NE(marquee->paoma->text.find("成功提现"), std::string::npos);
    auto* rt = RectOf(marquee->gameObject());
    float before = rt->anchoredPosition().x;
    run_->engine().RunFrames(60);
    float after = rt->anchoredPosition().x;
    // Sixty frames are one second, so the leftward shift should equal the speed per second, give
    // or take 2.
    EXPECT_NEAR(before - after, marquee->scrollSpeed, 2.f);
    float width = marquee->TextWidth();
    EXPECT_GT(width, strip->x1 - strip->x0);
    // Time for the whole text to pass, in frames: a width of 1200 at speed 100 takes 12 seconds,
    // so 720 frames plus 2 spare.
    run_->engine().RunFrames(static_cast<int>(std::ceil(width / marquee->scrollSpeed * 60.f)) + 2);
    // Scrolling only lowers x, so a larger value than before means the marquee has jumped back to
    // the right.
    EXPECT_GT(rt->anchoredPosition().x, after);
}

TEST_F(GameScreen, TheTilesLeftCountFollowsThePainting) {
    GamePanel* screen = Started();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->tilesLeftText, nullptr);
    // Asks the room afresh at each call, so the same lambda serves before and after the swipe.
    auto remaining = [] { return MazeImports::Get().room.levelInfo().remaining; };
    int start = remaining();
    ASSERT_GT(start, 0);
    EXPECT_EQ(screen->tilesLeftText->text, "还剩" + std::to_string(start) + "格");
    std::vector<maze::SwipeDirection> plan;
    ASSERT_EQ(MazeImports::Get().room.solutionPlan(&plan), "");
    ASSERT_FALSE(plan.empty());
    // The swipe is the first step of the room's own solution, rather than a fixed direction that
    // might paint nothing in this room.
    ASSERT_EQ(DriveSwipe(std::string(maze::SwipeName(plan[0]))), "");
    run_->engine().RunFrames(2);
    EXPECT_LT(remaining(), start);
    EXPECT_EQ(screen->tilesLeftText->text, "还剩" + std::to_string(remaining()) + "格");
}

}  // namespace
