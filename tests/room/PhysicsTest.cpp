#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "support/GameFixture.h"

using namespace pb;
using testing_support::GameFixture;

namespace {

class PhysicsTest : public GameFixture {
protected:
    BoxCollider* Box(const std::string& name, Vector3 pos, Vector3 size, bool trigger = false,
                     Quaternion rot = Quaternion::Identity(), Vector3 scale = Vector3::One()) {
        GameObject* go = engine().CreateObject(name);
        go->transform().SetPosition(pos);
        go->transform().SetRotation(rot);
        go->transform().SetLocalScale(scale);
        auto* c = go->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
    PhysicsWorld& world() { return PhysicsWorld::Of(engine()); }
};

TEST_F(PhysicsTest, RayCastRules) {
    struct Case {
        const char* what;
        Vector3 origin, dir;
        float maxDistance;
        const char* expect;  // name of the hit object, "" for none
        float distance;
    };
    // A solid box at x 2..3, a trigger at x 2..3 beside it on z, a trigger in front at 4..5, and
    // a box around the origin of one case.
    // The trigger is made first, so the tie is not settled by creation order.
    Box("trig", {2.5f, 0, 0}, {1, 1, 1}, true);
    Box("solid", {2.5f, 0, 0}, {1, 1, 1});
    Box("front", {4.5f, 0, 2}, {1, 1, 1}, true);
    Box("around", {0, 0, 2}, {1, 1, 1});
    Box("far", {8.5f, 0, 2}, {1, 1, 1});
    const Case cases[] = {
        {"solid wins a tie with a trigger", {0, 0, 0}, {1, 0, 0}, 10, "solid", 2.f},
        {"nothing behind", {0, 0, 0}, {-1, 0, 0}, 10, "", 0},
        {"short ray stops before", {0, 0, 0}, {1, 0, 0}, 1.9f, "", 0},
        {"a start inside does not hit; trigger ahead is hit", {0, 0, 2}, {1, 0, 0}, 10, "front", 4.f},
        {"nearest of several", {6, 0, 2}, {1, 0, 0}, 10, "far", 2.f},
        {"from the other side, normal faces the ray", {7, 0, 0}, {-1, 0, 0}, 10, "solid", 4.f},
        {"unbounded ray", {0, 0, 2}, {1, 0, 0}, std::numeric_limits<float>::infinity(), "front", 4.f},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        bool got = world().Raycast(c.origin, c.dir, &hit, c.maxDistance);
        if (std::string(c.expect).empty()) {
            EXPECT_FALSE(got) << c.what;
            continue;
        }
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(hit.gameObject()->name, c.expect) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, 1e-5f) << c.what;
        EXPECT_TRUE(Approximately(hit.point, c.origin + c.dir * c.distance)) << c.what;
        EXPECT_TRUE(Approximately(hit.normal, -c.dir)) << c.what;
    }
    // Triggers can be left out, and the ignore-raycast layer is skipped by the default mask.
    RaycastHit hit;
    ASSERT_TRUE(world().Raycast({0, 0, 2}, {1, 0, 0}, &hit, 10, kDefaultRaycastLayers, false));
    EXPECT_EQ(hit.gameObject()->name, "far");
    engine().Find("front")->layer = kIgnoreRaycastLayer;
    ASSERT_TRUE(world().Raycast({0, 0, 2}, {1, 0, 0}, &hit, 10));
    EXPECT_EQ(hit.gameObject()->name, "far");
}

TEST_F(PhysicsTest, BoundsFollowTransformAndQuarterTurnsSwapExtents) {
    struct Case {
        float yaw;
        Vector3 expectSize;
    };
    const Case cases[] = {
        {0, {3, 1, 1}},
        {90, {1, 1, 3}},
        {180, {3, 1, 1}},
        {-90, {1, 1, 3}},
        {270, {1, 1, 3}},
        // Other turns take the enclosing box.
        {45, {4 * 0.70710678f, 1, 4 * 0.70710678f}},
    };
    for (const Case& c : cases) {
        auto* b = Box("b", {1, 0, 1}, {3, 1, 1}, false, Quaternion::Euler(0, c.yaw, 0));
        Bounds bb = b->ComputeBounds();
        if (c.yaw == 45) {
            EXPECT_TRUE(Approximately(bb.size(), c.expectSize, 1e-4f)) << c.yaw;
        } else {
            // Exact, so box faces land on tile edges.
            EXPECT_EQ(bb.size(), c.expectSize) << c.yaw;
            EXPECT_EQ(bb.center(), (Vector3{1, 0, 1})) << c.yaw;
        }
        engine().DestroyImmediate(b->gameObject());
    }
    // A child box under a scaled, moved parent; centre offset scaled too.
    GameObject* parent = engine().CreateObject("parent");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetLocalScale({2, 1, 1});
    GameObject* child = engine().CreateObject("child", &parent->transform());
    auto* c = child->AddComponent<BoxCollider>();
    c->center = {1, 0, 0};
    c->size = {1, 1, 1};
    Bounds bb = c->ComputeBounds();
    EXPECT_EQ(bb.min, (Vector3{11, -0.5f, -0.5f}));
    EXPECT_EQ(bb.max, (Vector3{13, 0.5f, 0.5f}));
    // The world sees the parent move at the next step (or when told to look).
    parent->transform().SetPosition({20, 0, 0});
    world().SyncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(world().Raycast({15, 0, 0}, {1, 0, 0}, &hit, 10));
    EXPECT_NEAR(hit.distance, 6.f, 1e-5f);
}

TEST_F(PhysicsTest, BoxCast) {
    Box("wall", {5.5f, 0, 0}, {1, 4, 4});
    Box("inside", {0, 0, 0}, {0.5f, 0.5f, 0.5f});
    RaycastHit hit;
    // A box of half width 0.5 meets the wall's face at x 5 when its centre reaches 4.5; the
    // box it starts overlapping is left out.
    ASSERT_TRUE(world().BoxCast({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, &hit, Quaternion::Identity(), 10));
    EXPECT_EQ(hit.gameObject()->name, "wall");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    EXPECT_NEAR(hit.point.x, 5.f, 1e-5f);
    EXPECT_FALSE(world().BoxCast({0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 0, 0}, &hit, Quaternion::Identity(), 4.4f));
    // Downward, as the authoring tool casts onto tiles.
    Box("tile", {0, -3, 3}, {1, 0.2f, 1}, true);
    ASSERT_TRUE(world().BoxCast({0, 1, 3}, {0.4f, 0.4f, 0.4f}, {0, -1, 0}, &hit, Quaternion::Identity(), 5));
    EXPECT_EQ(hit.gameObject()->name, "tile");
    EXPECT_NEAR(hit.distance, 3.5f, 1e-5f);
}

struct Trace : Component {
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(Collider* o) override {
        log->push_back(gameObject()->name + " enter " + o->gameObject()->name);
    }
    void OnTriggerStay(Collider* o) override { log->push_back(gameObject()->name + " stay " + o->gameObject()->name); }
    void OnTriggerExit(Collider* o) override { log->push_back(gameObject()->name + " exit " + o->gameObject()->name); }
};

TEST_F(PhysicsTest, TriggerEnterStayExit) {
    std::vector<std::string> log;
    auto* zone = Box("zone", {0, 0, 0}, {1, 1, 1}, true);
    auto* mover = Box("mover", {3, 0, 0}, {0.5f, 0.5f, 0.5f});
    auto* neighbour = Box("touching", {1, 0, 0}, {1, 1, 1});  // shares a face only
    zone->gameObject()->AddComponent<Trace>()->log = &log;
    mover->gameObject()->AddComponent<Trace>()->log = &log;
    neighbour->gameObject()->AddComponent<Trace>()->log = &log;
    auto step = [&] {
        log.clear();
        world().Step(0.02f);
        return log;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(step(), V{});
    mover->transform().SetPosition({0.5f, 0, 0});
    EXPECT_EQ(step(), (V{"zone enter mover", "mover enter zone", "zone stay mover", "mover stay zone"}));
    EXPECT_EQ(step(), (V{"zone stay mover", "mover stay zone"}));
    EXPECT_TRUE(world().AreTouching(zone, mover));
    // Solid against solid makes no pair; the touching neighbour never paired with the zone.
    EXPECT_FALSE(world().AreTouching(mover, neighbour));
    EXPECT_FALSE(world().AreTouching(zone, neighbour));
    mover->transform().SetPosition({3, 0, 0});
    EXPECT_EQ(step(), (V{"zone exit mover", "mover exit zone"}));
    // Deactivating a collider ends its pairs; destroying one drops them without a call.
    mover->transform().SetPosition({0, 0, 0});
    step();
    mover->gameObject()->SetActive(false);
    EXPECT_EQ(step(), (V{"zone exit mover"}));
    mover->gameObject()->SetActive(true);
    step();
    engine().DestroyImmediate(mover->gameObject());
    EXPECT_EQ(step(), V{});
    EXPECT_EQ(world().pairCount(), 0u);
}

// A room torn down at once drops its pairs in one sweep: nothing is told, no pair outlives its
// collider, and the slots it frees serve new colliders without inheriting the old pairs.
TEST_F(PhysicsTest, ARoomTornDownTakesItsPairsAndFreesItsSlotsClean) {
    std::vector<std::string> log;
    auto* zone = Box("zone", {0, 0, 0}, {4, 1, 4}, true);
    zone->gameObject()->AddComponent<Trace>()->log = &log;
    GameObject* room = engine().CreateObject("room");
    for (int i = 0; i < 3; ++i) {
        auto* c = Box("old" + std::to_string(i), {static_cast<float>(i) - 1, 0, 0}, {0.5f, 0.5f, 0.5f});
        c->transform().SetParent(&room->transform());
        c->gameObject()->AddComponent<Trace>()->log = &log;
    }
    world().Step(0.02f);
    EXPECT_EQ(world().pairCount(), 3u);
    auto kids = room->transform().children();
    for (Transform* ch : kids) engine().DestroyImmediate(ch->gameObject());
    EXPECT_EQ(world().pairCount(), 0u);
    // New colliders in the freed slots: one far from the zone, one on it.
    auto* far = Box("far", {10, 0, 0}, {0.5f, 0.5f, 0.5f});
    auto* near = Box("near", {1, 0, 1}, {0.5f, 0.5f, 0.5f});
    EXPECT_FALSE(world().AreTouching(zone, far));
    log.clear();
    world().Step(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"zone enter near", "zone stay near"}));
    EXPECT_EQ(world().pairCount(), 1u);
    EXPECT_TRUE(world().AreTouching(zone, near));
    EXPECT_FALSE(world().AreTouching(zone, far));
    far->transform().SetPosition({-1, 0, -1});
    log.clear();
    world().Step(0.02f);
    std::sort(log.begin() + 1, log.end());  // stays go in slot order
    EXPECT_EQ(log, (std::vector<std::string>{"zone enter far", "zone stay far", "zone stay near"}));
    EXPECT_EQ(world().pairCount(), 2u);
}

// Colliders removed outside a step let go of their grid cells before the next query: when part
// of the grid goes, the rest is still found; when all of it goes (a room cleared), nothing of it
// is, a large collider kept outside the cells included, and new colliders in the same cells are.
TEST_F(PhysicsTest, RemovedCollidersLeaveTheGridWhetherPartOrAllOfItGoes) {
    GameObject* room = engine().CreateObject("room");
    auto make = [&](const std::string& name, Vector3 at, Vector3 size) {
        Box(name, at, size)->transform().SetParent(&room->transform());
    };
    auto found = [&](float x, float z) {
        std::vector<Collider*> got = world().OverlapBox({x, 0, z}, {0.1f, 0.1f, 0.1f});
        std::vector<std::string> names;
        for (Collider* c : got) names.push_back(c->gameObject()->name);
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;
    for (int i = 0; i < 5; ++i) make("r" + std::to_string(i), {static_cast<float>(i), 0, 0}, {0.8f, 1, 0.8f});
    make("wide", {0, 0, 5}, {5000, 1, 0.8f});  // too many cells: held apart from the grid
    world().Step(0.02f);
    EXPECT_EQ(found(2, 0), Names{"r2"});
    EXPECT_EQ(found(90, 5), Names{"wide"});

    engine().DestroyImmediate(room->transform().GetChild(2)->gameObject());
    EXPECT_EQ(found(2, 0), Names{});
    EXPECT_EQ(found(3, 0), Names{"r3"});
    EXPECT_EQ(found(90, 5), Names{"wide"});
    make("again", {2, 0, 0}, {0.8f, 1, 0.8f});
    EXPECT_EQ(found(2, 0), Names{"again"});

    engine().DestroyChildrenImmediate(room->transform());
    for (float x : {0.f, 1.f, 2.f, 3.f, 4.f}) EXPECT_EQ(found(x, 0), Names{}) << x;
    EXPECT_EQ(found(90, 5), Names{});
    make("next", {3, 0, 0}, {0.8f, 1, 0.8f});
    make("wide2", {0, 0, 5}, {5000, 1, 0.8f});
    Frames(2);
    EXPECT_EQ(found(3, 0), Names{"next"});
    EXPECT_EQ(found(2, 0), Names{});
    EXPECT_EQ(found(90, 5), Names{"wide2"});
    EXPECT_EQ(world().colliderCount(), 2u);
}

struct EnterCount : Component {
    int n = 0;
    void OnTriggerEnter(Collider*) override { ++n; }
};
struct StayCount : Component {
    int n = 0;
    void OnTriggerStay(Collider*) override { ++n; }
};
struct StayCountToo : StayCount {};  // the hook comes from its base

TEST_F(PhysicsTest, HooksReachTheirComponentsWhenAddedLateInheritedOrMovedByAParent) {
    auto* zone = Box("zone", {0, 0, 0}, {1, 1, 1}, true);
    GameObject* holder = engine().CreateObject("holder");
    auto* mover = Box("mover", {0.2f, 0, 0}, {0.5f, 0.5f, 0.5f});
    mover->transform().SetParent(&holder->transform());
    auto* enters = zone->gameObject()->AddComponent<EnterCount>();
    world().Step(0.02f);
    EXPECT_EQ(enters->n, 1);
    // Stay hooks added after the pair began, one of them inherited, on an object that had none.
    auto* stays = mover->gameObject()->AddComponent<StayCount>();
    auto* inherited = mover->gameObject()->AddComponent<StayCountToo>();
    world().Step(0.02f);
    EXPECT_EQ(stays->n, 1);
    EXPECT_EQ(inherited->n, 1);
    // Set again to where it is: still the same pair, no second enter.
    mover->transform().SetLocalPosition(mover->transform().localPosition());
    world().Step(0.02f);
    EXPECT_EQ(enters->n, 1);
    EXPECT_EQ(stays->n, 2);
    // Only the parent moves: the child's box goes with it and the pair ends.
    holder->transform().SetPosition({5, 0, 0});
    world().Step(0.02f);
    EXPECT_FALSE(world().AreTouching(zone, mover));
    EXPECT_EQ(stays->n, 2);
    holder->transform().SetPosition({0, 0, 0});
    world().Step(0.02f);
    EXPECT_EQ(enters->n, 2);
    // A stay hook turned off is not called while the pair lasts, and is again once back on;
    // the other stay hook on the same object goes on all along.
    stays->ListenForStay(false);
    world().Step(0.02f);
    world().Step(0.02f);
    EXPECT_EQ(stays->n, 3);
    EXPECT_EQ(inherited->n, 5);
    inherited->ListenForStay(false);
    world().Step(0.02f);
    EXPECT_EQ(inherited->n, 5);
    EXPECT_EQ(mover->gameObject()->triggerHooks() & kTriggerStay, 0);
    stays->ListenForStay(true);
    world().Step(0.02f);
    EXPECT_EQ(stays->n, 4);
    EXPECT_EQ(inherited->n, 5);
}

TEST_F(PhysicsTest, TheEngineStepRunsAfterFixedUpdateAndBodiesKeepFrozenAxes) {
    std::vector<std::string> log;
    auto* zone = Box("zone", {0, 0, 0}, {1, 1, 1}, true);
    zone->gameObject()->AddComponent<Trace>()->log = &log;
    auto* body = Box("body", {0, 0, 5}, {0.2f, 0.2f, 0.2f});
    auto* rb = body->gameObject()->AddComponent<Rigidbody>();
    rb->velocity = {1, 1, -10};
    rb->constraints = 118;  // frozen x and y position, frozen rotation
    PhysicsWorld::Install(engine());
    Frames(30);  // 0.5 s
    Vector3 p = body->transform().position();
    EXPECT_EQ(p.x, 0.f);
    EXPECT_EQ(p.y, 0.f);
    EXPECT_LT(p.z, 0.5f);
    EXPECT_NE(std::find(log.begin(), log.end(), "zone enter body"), log.end());
}

}  // namespace
