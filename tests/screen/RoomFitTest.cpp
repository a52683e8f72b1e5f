// Every shipped room fits between the game screen's bands: with the real game started headless
// (its layout, its camera fitting), each level is built and its tiles are projected through the
// main camera onto the screen, where no widget of the game screen may cover any of them.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameRun.h"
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

struct Widget {
    std::string name;
    float x0, y0, x1, y1;  // screen pixels, origin bottom-left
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
        if (!go->activeInHierarchy() || go->GetComponent<QPControl>()) continue;
        const auto* rt = RectOf(go);
        if (go != &root && rt && go->GetComponent<Graphic>()) {
            auto c = rt->GetWorldCorners();
            Widget w{go->name, c[0].x, c[0].y, c[0].x, c[0].y};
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
        return qb <= ra || rb <= qa;
    };
    if (separated({1, 0}) || separated({0, 1})) return false;
    for (size_t i = 0; i < 4; ++i) {
        Vector2 e = q[(i + 1) % 4] - q[i];
        if (separated({-e.y, e.x})) return false;
    }
    return true;
}

class RoomFit : public ::testing::Test {
protected:
    void SetUp() override { testing_support::ResetGameWorld(); }
    void TearDown() override { testing_support::ResetGameWorld(); }
    testing_support::TempDir dir;
};

TEST_F(RoomFit, NoFloorTileOrRobotStartLiesUnderAGameScreenWidgetAtAnyLevel) {
    GameOptions o = testing_support::HeadlessOptions(dir.path());
    o.frames = 0;
    GameRun run(o);
    ASSERT_TRUE(run.Start());
    run.engine().RunFrames(180);  // the loading panel has filled and shown the game screen
    auto* screen = dynamic_cast<GamePanel*>(UIManager::Instance().Find(UIManager::KeyOf<GamePanel>()));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->gameObject()->activeInHierarchy());
    std::vector<Widget> widgets = GameScreenWidgets(*screen->gameObject());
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
            const Vector3 corners[4] = {{c.x - 0.5f, c.y + 0.1f, c.z - 0.5f},
                                        {c.x - 0.5f, c.y + 0.1f, c.z + 0.5f},
                                        {c.x + 0.5f, c.y + 0.1f, c.z + 0.5f},
                                        {c.x + 0.5f, c.y + 0.1f, c.z - 0.5f}};
            for (size_t i = 0; i < 4; ++i) {
                Vector3 s = cam->WorldToScreenPoint(corners[i]);
                ASSERT_GT(s.z, 0.f) << "a tile behind the camera";
                q[i] = {s.x, s.y};
            }
            smallest = std::min(smallest, q[2].x - q[1].x);
            for (const Widget& w : widgets)
                ASSERT_FALSE(Overlaps(q, w)) << "tile (" << c.x << ", " << c.z << ") under " << w.name;
        }
        ASSERT_EQ(tiles, lm->width * lm->height);
        // Still a room one can read: the farthest tiles are at least 28 pixels wide.
        EXPECT_GE(smallest, 28.f);
        for (float lift : {0.f, 0.8f}) {
            Vector3 s = cam->WorldToScreenPoint(lm->playerPosition + Vector3{0, lift, 0});
            for (const Widget& w : widgets)
                EXPECT_FALSE(s.x >= w.x0 && s.x <= w.x1 && s.y >= w.y0 && s.y <= w.y1)
                    << "the robot's start under " << w.name;
        }
    }
}

}  // namespace
