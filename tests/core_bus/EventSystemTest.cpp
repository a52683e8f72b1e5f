/*
 * Checks the event bus and the singleton helpers through their static interfaces. Bus tests
 * register callbacks that append to a local string or list, broadcast an id, and read back the
 * order, the payload or the captured log. Entries and cache switches belong to an id, so most
 * tests use small ids of their own choosing. The singleton tests follow creation, reset and
 * replacement of small local types.
 */
#include <gtest/gtest.h>

#include "core/ComponentSingleton.h"
#include "core/Const.h"
#include "core/EventSystem.h"
#include "core/Singletons.h"
#include "platform/Log.h"
#include "support/GameFixture.h"

using testing_support::GameFixture;

class BusTest : public GameFixture {};

TEST_F(BusTest, SameListenerTwiceIsCalledOnceAndMovesToTheEnd) {
    std::string order;
    auto a = MakeEventCallback([&](const std::any&) { order += "a"; });
    auto b = MakeEventCallback([&](const std::any&) { order += "b"; });
    EventSystem::Register(Const::UpdateGamePanelUI, a);
    EventSystem::Register(Const::UpdateGamePanelUI, b);
    EventSystem::Register(Const::UpdateGamePanelUI, a);
    // The second registration of a moves it behind b instead of adding a call: "aba" would mean a
    // duplicate, "ab" that it had kept its old place.
    EventSystem::Broadcast(Const::UpdateGamePanelUI);
    EXPECT_EQ(order, "ba");
}

TEST_F(BusTest, IdsWithoutEntryAreLoggedAndDropped) {
    for (int id : {Const::UPdateLevel, Const::SetCatPos}) {
        pb::log::ClearCaptured();
        EventSystem::Broadcast(id, 5);
        EXPECT_TRUE(pb::log::Contains("Can't find out event callback:" + std::to_string(id) + "."));
        EXPECT_FALSE(EventSystem::HasEvent(id));
    }
}

TEST_F(BusTest, ClearedIdIsSilentAndCancelledIdKeepsItsEntry) {
    int n = 0;
    auto cb = MakeEventCallback([&](const std::any&) { ++n; });
    EventSystem::Register(3, cb);
    EventSystem::Clear(3);
    pb::log::ClearCaptured();
    // Unlike the ids above that have no entry, a cleared id produces no log line when it is
    // broadcast.
    EventSystem::Broadcast(3);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(pb::log::Captured().empty());
    EventSystem::Register(4, cb);
    EventSystem::Cancel(4, cb);
    EXPECT_TRUE(EventSystem::HasEvent(4));
}

TEST_F(BusTest, CachingQueuesInOrderAndReleasesToTheListenersPresent) {
    std::vector<int> got;
    EventSystem::SetCache(5, true);
    for (int i = 1; i <= 3; ++i) EventSystem::Broadcast(5, i);
    // The cast must name the exact type that was broadcast; any_cast throws on a mismatch.
    auto cb = MakeEventCallback([&](const std::any& m) { got.push_back(std::any_cast<int>(m)); });
    EventSystem::Register(5, cb);  // registered while caching: gets the queue on release
    EventSystem::SetCache(5, false);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3}));

    EventSystem::SetCache(6, true);
    EventSystem::Broadcast(6, 1);
    EventSystem::SetCache(6, false);  // no listeners: queue dropped
    EventSystem::Register(6, cb);
    // Caching id 6 again would hand over a surviving queue, as cb is now registered. The size
    // staying at 3 shows that the payload was dropped at the first release, not kept for later.
    EventSystem::SetCache(6, true);
    EventSystem::SetCache(6, false);
    EXPECT_EQ(got.size(), 3u);
}

TEST_F(BusTest, GlobalListenerSeesEveryBroadcastAndEmptyCallbacksAreErrors) {
    std::vector<int> seen;
    auto g = std::make_shared<std::function<void(int32_t, const std::any&)>>(
        [&](int32_t id, const std::any&) { seen.push_back(id); });
    EventSystem::AddBroadcastListener(g);
    // Id 77 has no listener of its own, yet the global listener still receives it.
    EventSystem::Broadcast(77);
    EXPECT_EQ(seen, (std::vector<int>{77}));
    pb::log::ClearCaptured();
    EventSystem::Register(2, EventCallback{});
    EXPECT_TRUE(pb::log::Contains("Event callback 2 is null.", pb::log::Level::Error));
}

TEST_F(BusTest, NestedBroadcastDeliversInsideTheFirst) {
    std::string order;
    auto inner = MakeEventCallback([&](const std::any&) { order += "i"; });
    auto outer = MakeEventCallback([&](const std::any&) {
        order += "(";
        EventSystem::Broadcast(8);
        order += ")";
    });
    EventSystem::Register(8, inner);
    EventSystem::Register(2, outer);
    EventSystem::Broadcast(2);
    // Delivery is synchronous: a nested broadcast put off until the outer one ended would give
    // "()i".
    EXPECT_EQ(order, "(i)");
}

namespace {
struct Svc : Singleton<Svc> {
    int inits = 0;
    void Init() override { ++inits; }
};
struct Ctl : ControlsBase<Ctl> {
    int v = 7;
};
struct Comp : ComponentSingleton<Comp> {};
}  // namespace

TEST_F(BusTest, SingletonShapesCreateOnceAndReset) {
    // The first access creates the object and runs Init; the count would pass 1 if a later access
    // ran it again.
    EXPECT_EQ(Svc::Instance().inits, 1);
    EXPECT_EQ(&Svc::Instance(), &Svc::Instance());
    Ctl::Instance().v = 9;
    Svc::Depose();
    EXPECT_FALSE(Svc::HasInstance());
    singletons::ResetAll();
    // The field was set to 9 above, so reading the default 7 proves that a new object replaced the
    // changed one.
    EXPECT_EQ(Ctl::Instance().v, 7);
}

TEST_F(BusTest, ComponentSingletonFindsMakesAndRefusesASecond) {
    auto* scene = engine().CreateObject("scene");
    auto* first = scene->AddComponent<Comp>();
    EXPECT_EQ(&Comp::Instance(), first);
    auto* other = engine().CreateObject("dup");
    other->AddComponent<Comp>();
    Frames(1);
    // The whole duplicate object goes, not just its component, and it takes a frame to happen.
    EXPECT_FALSE(engine().IsAlive(other));
    EXPECT_EQ(&Comp::Instance(), first);
    engine().Destroy(scene);
    // The frame lets the destruction finish, so that the lookup below no longer finds the old
    // component.
    Frames(1);
    Comp& made = Comp::Instance();  // none left: a hidden holder is made
    EXPECT_TRUE(made.gameObject()->hidden);
    EXPECT_TRUE(made.gameObject()->dontDestroyOnLoad);
}
