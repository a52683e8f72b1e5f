#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/ObjectPool.h"
#include "platform/ObjectSet.h"
#include "platform/Reactive.h"
#include "platform/Signal.h"
#include "platform/Tween.h"
#include "support/GameFixture.h"

using testing_support::GameFixture;

namespace {
// Null outside a running EngineTest, which turns T into a no-op; hooks that fire then leave no
// mark.
std::vector<std::string>* g_trace = nullptr;
void T(const std::string& s) {
    if (g_trace) g_trace->push_back(s);
}

// Overrides both Update and FixedUpdate, so one Recorder adds one entry to each of the engine's
// two walks; the walk-size test counts on that. The tag keeps several recorders apart in one
// trace.
struct Recorder : pb::Component {
    std::string tag;
    explicit Recorder(std::string t) : tag(std::move(t)) {}
    void Awake() override { T(tag + ".Awake"); }
    void OnEnable() override { T(tag + ".OnEnable"); }
    void Start() override { T(tag + ".Start"); }
    void Update() override { T(tag + ".Update"); }
    void FixedUpdate() override { T(tag + ".Fixed"); }
    void OnDisable() override { T(tag + ".OnDisable"); }
    void OnDestroy() override { T(tag + ".OnDestroy"); }
    void OnApplicationPause(bool p) override { T(tag + (p ? ".Paused" : ".Resumed")); }
};

class EngineTest : public GameFixture {
protected:
    void SetUp() override {
        // The base sets up first, while g_trace is still null, so hooks fired during its setup
        // stay out of the trace.
        GameFixture::SetUp();
        g_trace = &trace;
    }
    void TearDown() override {
        // The base tears down while the trace is still connected, so hooks it fires write into a
        // live vector. The pointer is cleared afterwards, before the member it points at is
        // destroyed with the fixture.
        GameFixture::TearDown();
        g_trace = nullptr;
    }
    std::vector<std::string> trace;
};
}  // namespace

TEST_F(EngineTest, FrameRunsItsStepsInOrder) {
    engine().SetPhysicsStep([](float) { T("physics"); });
    engine().SetLateUpdate([](float, float) { T("late"); });
    engine().AddFlushHook([] { T("flush"); });
    engine().SetRenderer([] { T("render"); });
    pb::mainthread::Post([] { T("posted"); });
    auto* go = engine().CreateObject("a");
    // Awake and OnEnable run inside AddComponent because the object is active, so they lead the
    // trace before any frame. Start waits for the frame, and comes after the posted call.
    go->AddComponent<Recorder>("a");
    engine().AddTimer(0, 0, [] { T("timer"); });
    // 0.02 s is exactly one fixed step, so the fixed hook and the physics step each appear once.
    engine().Frame(0.02f);
    std::vector<std::string> want = {"a.Awake",  "a.OnEnable", "posted", "a.Start", "a.Fixed", "physics",
                                     "a.Update", "late",       "timer",  "flush",   "render"};
    EXPECT_EQ(trace, want);
}

TEST_F(EngineTest, FixedStepsFollowAccumulatedGameTime) {
    int steps = 0;
    engine().SetPhysicsStep([&](float dt) {
        EXPECT_FLOAT_EQ(dt, 0.02f);
        ++steps;
    });
    engine().RunFrames(60);  // one second at 1/60
    // One second of game time in 0.02 s steps: 1 / 0.02 = 50, although 60 frames ran.
    EXPECT_EQ(steps, 50);
    engine().time().timeScale = 0;  // paused game time takes no steps
    engine().RunFrames(30);
    EXPECT_EQ(steps, 50);
    // Real time keeps counting while game time is stopped: 60 + 30 frames at 1/60 s make 1.5 s,
    // and game time stays at 1.0 s.
    EXPECT_NEAR(engine().time().realtimeSinceStartup, 1.5, 1e-6);
    EXPECT_NEAR(engine().time().time, 1.0, 1e-4);
}

TEST_F(EngineTest, ActivationDrivesEnableDisableAndDelaysAwake) {
    auto* parent = engine().CreateObject("p");
    auto* child = engine().CreateObject("c", &parent->transform());
    parent->SetActive(false);
    // The child is active itself but its parent is not, so the component is attached without any
    // hook running; activating the parent later delivers Awake and OnEnable together.
    child->AddComponent<Recorder>("c");
    EXPECT_TRUE(trace.empty());  // inactive: not even awake yet
    parent->SetActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    trace.clear();
    Frames(1);
    parent->SetActive(false);
    Frames(1);
    // No c.Fixed here: the first frame's 1/60 s is shorter than a 0.02 s step, and by the second
    // frame the object is inactive and gets neither Update nor FixedUpdate.
    EXPECT_EQ(trace, (std::vector<std::string>{"c.Start", "c.Update", "c.OnDisable"}));
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
}

TEST_F(EngineTest, DestroyWaitsForTheEndOfTheFrameAndReachesChildren) {
    auto* parent = engine().CreateObject("p");
    auto* child = engine().CreateObject("c", &parent->transform());
    child->AddComponent<Recorder>("c");
    parent->AddComponent<Recorder>("p");
    Frames(1);
    trace.clear();
    engine().Destroy(parent);
    // Destroy marks the whole subtree at once, but the objects stay alive until the frame ends, so
    // pointers to them still work here.
    EXPECT_TRUE(engine().IsAlive(child));
    EXPECT_TRUE(child->destroyed());
    Frames(1);  // marked objects still run this frame; they go at its end, children first
    // The fixed hooks show up because two frames add up to 0.033 s, past one 0.02 s step. Each
    // object is disabled before it is destroyed, and the child finishes both before its parent
    // begins.
    EXPECT_EQ(trace, (std::vector<std::string>{"c.Fixed", "p.Fixed", "c.Update", "p.Update", "c.OnDisable",
                                               "c.OnDestroy", "p.OnDisable", "p.OnDestroy"}));
    EXPECT_FALSE(engine().IsAlive(child));
    EXPECT_EQ(engine().Find("p"), nullptr);
}

TEST_F(EngineTest, DestroyImmediateInsideUpdateIsSafe) {
    struct Killer : pb::Component {
        pb::GameObject* victim = nullptr;
        void Update() override {
            // Clearing the pointer makes this happen once; the next frames would otherwise destroy
            // an object that is already gone.
            if (victim) engine().DestroyImmediate(victim), victim = nullptr;
        }
    };
    // The killer is added before its victim and updates first, so the victim loses its first
    // Update in the very walk that was about to reach it.
    auto* k = engine().CreateObject("k")->AddComponent<Killer>();
    auto* v = engine().CreateObject("v");
    v->AddComponent<Recorder>("v");
    k->victim = v;
    // The two extra frames show that the walk kept no pointer to the removed component.
    Frames(3);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "v.Update"), 0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "v.OnDestroy"), 1);
}

TEST_F(EngineTest, InvokeRepeatingAndCancelByName) {
    struct Ticker : pb::Component {
        int n = 0;
        void Start() override {
            InvokeRepeating("tick", 1.f, 1.f, [this] { ++n; });
        }
    };
    auto* t = engine().CreateObject("t")->AddComponent<Ticker>();
    // The first tick comes one second after Start, then one each second: 1, 2 and 3 s. The extra
    // 0.05 s leaves room for Start running in the first frame and for rounding to whole frames.
    Seconds(3.05f);
    EXPECT_EQ(t->n, 3);
    EXPECT_TRUE(t->IsInvoking("tick"));
    t->CancelInvoke("tick");
    Seconds(2);
    EXPECT_EQ(t->n, 3);
    EXPECT_FALSE(t->IsInvoking("tick"));
}

TEST_F(EngineTest, TimersOfADestroyedOwnerNeverRun) {
    auto* go = engine().CreateObject("o");
    auto* r = go->AddComponent<Recorder>("o");
    bool ran = false;
    // The timer belongs to the component, so it goes when its object is removed at the end of the
    // first frame, long before the 0.5 s are up.
    r->WaitSeconds(0.5f, [&] { ran = true; });
    engine().Destroy(go);
    Seconds(1);
    EXPECT_FALSE(ran);
}

TEST_F(EngineTest, PauseTellsComponentsAndListeners) {
    engine().CreateObject("a")->AddComponent<Recorder>("a");
    std::vector<bool> seen;
    engine().AddPauseListener([&](bool p) { seen.push_back(p); });
    engine().SetApplicationPaused(true);
    engine().SetApplicationPaused(true);  // no change, no call
    engine().SetApplicationPaused(false);
    // Three calls but two changes of state, so the listener hears two; the component is likewise
    // told of the pause once.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.Paused"), 1);
}

TEST_F(EngineTest, TransformsComposeAndKeepWorldPlaceOnReparent) {
    auto* a = engine().CreateObject("a");
    auto* b = engine().CreateObject("b");
    a->transform().SetLocalPosition({10, 0, 0});
    a->transform().SetLocalRotation(pb::Quaternion::Euler(0, 90, 0));
    b->transform().SetPosition({10, 0, 5});
    // Reparenting keeps the world place and works out a new local one. The world offset from a is
    // (0, 0, 5); with a turned 90 degrees about y, world +z is a's local -x, which gives (-5, 0,
    // 0).
    b->transform().SetParent(&a->transform());
    EXPECT_TRUE(pb::Approximately(b->transform().position(), {10, 0, 5}, 1e-4f));
    EXPECT_TRUE(pb::Approximately(b->transform().localPosition(), {-5, 0, 0}, 1e-4f));
    EXPECT_EQ(a->transform().Find("b"), &b->transform());
    a->transform().SetLocalPosition({0, 0, 0});
    // The local offset (-5, 0, 0) stays and is turned back to world (0, 0, 5), now measured from
    // the origin.
    EXPECT_TRUE(pb::Approximately(b->transform().position(), {0, 0, 5}, 1e-4f));
    auto e = pb::Quaternion::Euler(30, 45, 60).EulerAngles();
    EXPECT_TRUE(pb::Approximately(e, {30, 45, 60}, 1e-2f));
    // b must leave a first; otherwise putting a under b would itself be a cycle.
    b->transform().SetParent(nullptr);
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(a->transform().parent(), &b->transform());
    b->transform().SetParent(&a->transform());  // a cycle is refused
    EXPECT_EQ(b->transform().parent(), nullptr);
}

TEST_F(EngineTest, ReactiveValueRules) {
    pb::ReactiveProperty<int> v{1};
    std::vector<int> got;
    // Subscribing delivers the current value at once, which is where the leading 1 in got comes
    // from.
    auto s = v.Subscribe([&](const int& x) { got.push_back(x); });
    v.SetValue(1);  // equal: nobody told
    v.SetValue(2);
    s.Dispose();
    v.SetValue(3);
    EXPECT_EQ(got, (std::vector<int>{1, 2}));

    auto* go = engine().CreateObject("owner");
    auto* r = go->AddComponent<Recorder>("o");
    // Again the current value arrives at once: 3 becomes 30. AddTo ties the subscription to the
    // component, so the 4 set after its destruction reaches nobody.
    v.Subscribe([&](const int& x) { got.push_back(x * 10); }).AddTo(r);
    engine().Destroy(go);
    Frames(1);
    v.SetValue(4);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 30}));
}

TEST_F(EngineTest, SignalTellsListenersInOrderAndARemovedOneNoMore) {
    pb::Signal<int> won;
    std::vector<std::string> got;
    pb::Subscription second;
    // Unlike a ReactiveProperty, a Signal has no value to deliver on subscribing, so got stays
    // empty until the first Emit. This listener changes the list while it is being walked.
    auto first = won.Subscribe([&](const int& n) {
        got.push_back("a" + std::to_string(n));
        second.Dispose();  // b is not told, even in this Emit
        won.Subscribe([&](const int& m) { got.push_back("late" + std::to_string(m)); });  // from the next Emit
    });
    second = won.Subscribe([&](const int& n) { got.push_back("b" + std::to_string(n)); });
    won.Emit(1);
    // Without this the first listener would run in the second Emit too and add one more late
    // listener.
    first.Dispose();
    won.Emit(2);
    EXPECT_EQ(got, (std::vector<std::string>{"a1", "late2"}));

    auto* r = engine().CreateObject("owner")->AddComponent<Recorder>("o");
    won.Subscribe([&](const int&) { got.push_back("owned"); }).AddTo(r);
    engine().Destroy(r->gameObject());
    Frames(1);
    got.clear();
    won.Emit(3);
    EXPECT_EQ(got, (std::vector<std::string>{"late3"}));
    // The owned subscription left the list together with its owner; the late listener remains.
    EXPECT_EQ(won.ListenerCount(), 1u);
}

TEST_F(EngineTest, RxTimerAndInterval) {
    int once = 0;
    std::vector<long> ticks;
    pb::rx::Timer(0.5f, [&] { ++once; });
    auto iv = pb::rx::Interval(1.f, [&](long n) { ticks.push_back(n); });
    // Ticks fall at 1, 2 and 3 s and are numbered from 0. The result of Timer is dropped on
    // purpose: the timer runs without anyone holding it.
    Seconds(3.02f);
    iv.Dispose();
    Seconds(2);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(ticks, (std::vector<long>{0, 1, 2}));
}

TEST_F(EngineTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    struct Thrower : pb::Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // Created first, so the exception is thrown before the recorder's turn; a frame that stopped
    // there would leave a.Update out of the trace.
    engine().CreateObject("t")->AddComponent<Thrower>();
    engine().CreateObject("a")->AddComponent<Recorder>("a");
    Frames(1);
    EXPECT_TRUE(pb::log::Contains("boom", pb::log::Level::Error));
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.Update"), 1);
}

TEST_F(EngineTest, TweensRunEachFrameAndDieWithTheirObject) {
    auto* go = engine().CreateObject("mover");
    auto& t = go->transform();
    engine()
        .tweens()
        .To([&t] { return t.localPosition(); }, [&t](pb::Vector3 p) { t.SetLocalPosition(p); }, {10, 0, 0}, 1.f)
        .SetEase(pb::Ease::Linear)
        .SetTarget(&t);
    Seconds(0.5f);
    // The tolerance covers one frame of movement: 10 / 60 is about 0.17.
    EXPECT_NEAR(t.localPosition().x, 5.f, 0.2f);
    engine().Destroy(go);
    Frames(1);
    EXPECT_FALSE(engine().tweens().IsTweening(&t));
    Frames(60);  // a tween left behind would write to freed memory here
}

// Destroying a subtree inside a frame kills the tweens of every object in it (the object, its
// transform, its components) before DestroyImmediate returns, and leaves the others running.
TEST_F(EngineTest, DestroyImmediateInAFrameKillsTheSubtreesTweensAtOnce) {
    struct Holder : pb::Component {};
    auto* room = engine().CreateObject("room");
    auto* tile = engine().CreateObject("tile", &room->transform());
    auto* overlay = engine().CreateObject("overlay", &tile->transform());
    auto* keep = engine().CreateObject("keep");
    auto* holder = overlay->AddComponent<Holder>();
    float sink = 0;
    auto tween = [&](const void* target) {
        engine().tweens().To([] { return 0.f; }, [&sink](float v) { sink = v; }, 1.f, 1.f).SetTarget(target);
    };
    tween(tile);
    tween(&overlay->transform());
    tween(holder);
    tween(keep);
    bool checked = false;
    struct Clearer : pb::Component {
        std::function<void()> fn;
        void Update() override {
            if (fn) fn();
            fn = nullptr;
        }
    };
    keep->AddComponent<Clearer>()->fn = [&] {
        engine().DestroyImmediate(room);
        EXPECT_FALSE(engine().tweens().IsTweening(tile));
        EXPECT_FALSE(engine().tweens().IsTweening(&overlay->transform()));
        EXPECT_FALSE(engine().tweens().IsTweening(holder));
        EXPECT_TRUE(engine().tweens().IsTweening(keep));
        EXPECT_EQ(engine().tweens().ActiveCount(), 1);
        checked = true;
    };
    Frames(2);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(engine().IsAlive(overlay));
    EXPECT_TRUE(engine().IsAlive(keep));
}

// The engine's set of live objects, against std::set: neighbours in memory (as a room's objects
// are), wrap-around at the end of the table, erasing in the middle of a run and regrowth.
TEST(PointerSet, AgreesWithAnOrderedSet) {
    std::vector<char> block(1 << 18);
    std::mt19937 rng(7);
    pb::PointerSet set;
    std::set<const void*> model;
    auto at = [&](size_t i) { return static_cast<const void*>(block.data() + i); };
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 20000; ++i) {
            // Mostly close together, some anywhere in the block.
            size_t where = rng() % 4 ? (rng() % 4096) * 16 : rng() % block.size();
            const void* p = at(where);
            if (rng() % 3) {
                EXPECT_EQ(set.insert(p), model.insert(p).second);
            } else {
                EXPECT_EQ(set.erase(p), model.erase(p) == 1);
            }
        }
        ASSERT_EQ(set.size(), model.size());
        for (size_t i = 0; i < block.size(); i += 16) ASSERT_EQ(set.contains(at(i)), model.count(at(i)) == 1) << i;
        // Everything out in creation order, as a room is cleared.
        if (round % 2) {
            for (const void* p : model) EXPECT_TRUE(set.erase(p));
            model.clear();
            EXPECT_TRUE(set.empty());
        }
    }
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_FALSE(set.insert(nullptr));
}

// Slots of every size class, and blocks too large for one, do not overlap, are aligned, are
// found again from a pointer into their middle, and come back for the next round without the
// pool growing. Marks are seen only at the start of a marked slot of the same pool.
TEST(SlabPool, SlotsKeepApartAndComeBackForTheNextRound) {
    pb::SlabPool pool, other;
    const size_t sizes[] = {1, 16, 17, 240, 500, pb::SlabPool::kMaxSlot, pb::SlabPool::kMaxSlot + 1, 70000};
    size_t slabsAfterFirst = 0;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::pair<unsigned char*, size_t>> blocks;
        for (int i = 0; i < 400; ++i) {
            size_t n = sizes[static_cast<size_t>(i) % std::size(sizes)];
            auto* p = static_cast<unsigned char*>(pool.Allocate(n));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % pb::SlabPool::kAlign, 0u);
            std::fill(p, p + n, static_cast<unsigned char>(i));
            blocks.emplace_back(p, n);
        }
        EXPECT_EQ(pool.liveSlots(), blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
            auto [p, n] = blocks[i];
            ASSERT_EQ(p[0], static_cast<unsigned char>(i));
            ASSERT_EQ(p[n - 1], static_cast<unsigned char>(i));
        }
        auto [first, firstSize] = blocks[3];
        pb::SlabPool::Mark(first, true);
        EXPECT_TRUE(pool.Marked(first));
        EXPECT_FALSE(pool.Marked(first + 16));
        EXPECT_FALSE(other.Marked(first));
        EXPECT_FALSE(pool.Marked(blocks[4].first));
        EXPECT_FALSE(pool.Marked(&firstSize));
        EXPECT_FALSE(pool.Marked(nullptr));
        for (auto [p, n] : blocks) pb::SlabPool::Free(p + n / 2);
        EXPECT_EQ(pool.liveSlots(), 0u);
        EXPECT_FALSE(pool.Marked(first));
        if (round == 0) slabsAfterFirst = pool.slabCount();
        EXPECT_EQ(pool.slabCount(), slabsAfterFirst);
    }
}

// Every slot of every size class, a slab's worth and one more, is found from its first and its
// last byte: marked at its start only, and given back from its end as itself (a neighbour given
// back in its place would come out twice when the slabs' every free slot is taken again).
TEST(SlabPool, EverySlotOfEveryClassIsFoundFromAnyOfItsBytes) {
    pb::SlabPool pool;
    for (size_t size = pb::SlabPool::kAlign; size <= pb::SlabPool::kMaxSlot; size += pb::SlabPool::kAlign) {
        const size_t n = pb::SlabPool::kSlabBytes / size + 1;
        std::vector<unsigned char*> first;
        for (size_t i = 0; i < n; ++i) first.push_back(static_cast<unsigned char*>(pool.Allocate(size)));
        for (unsigned char* p : first) {
            pb::SlabPool::Mark(p + size - 1, true);
            EXPECT_TRUE(pool.Marked(p)) << size;
            if (size > pb::SlabPool::kAlign) {
                EXPECT_FALSE(pool.Marked(p + size - pb::SlabPool::kAlign)) << size;
            }
        }
        for (unsigned char* p : first) pb::SlabPool::Free(p + size - 1);
        EXPECT_EQ(pool.liveSlots(), 0u);
        // Every free slot of the class, up to the allocation that needs a new slab.
        std::vector<unsigned char*> again;
        const size_t slabs = pool.slabCount();
        for (;;) {
            auto* p = static_cast<unsigned char*>(pool.Allocate(size));
            if (pool.slabCount() != slabs) {
                pb::SlabPool::Free(p);
                break;
            }
            EXPECT_FALSE(pool.Marked(p)) << size;
            again.push_back(p);
        }
        std::sort(first.begin(), first.end());
        std::sort(again.begin(), again.end());
        EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end()) << size;
        EXPECT_TRUE(std::includes(again.begin(), again.end(), first.begin(), first.end())) << size;
        for (unsigned char* p : again) pb::SlabPool::Free(p);
    }
}

// Rooms made and cleared in turn: every part of every object is destroyed and given back (a
// component whose Component base is not the first part of it, one too large for a slot), the
// next room lives in the same slabs, and IsAlive follows each object.
TEST_F(EngineTest, RoomsComeAndGoInTheSameMemory) {
    struct Extra {
        virtual ~Extra() = default;
        int64_t spare[3] = {};
    };
    struct Mixed : Extra, pb::Component {
        int* gone = nullptr;
        std::string label = std::string(40, 'x');  // a heap string of its own
        ~Mixed() override { ++*gone; }
        void OnDestroy() override { T(gameObject()->name + ".OnDestroy"); }
    };
    struct Big : pb::Component {
        char bytes[5000] = {};
    };
    pb::GameObject* root = engine().CreateObject("room");
    Frames(1);
    size_t slots1 = 0, slabs1 = 0;  // after the first room: the root's list keeps its room
    int gone = 0;
    for (int round = 0; round < 3; ++round) {
        std::vector<pb::GameObject*> made;
        for (int i = 0; i < 300; ++i) {
            auto* go = engine().CreateObject("o" + std::to_string(i), &root->transform());
            go->AddComponent<Mixed>()->gone = &gone;
            if (i % 50 == 0) go->AddComponent<Big>();
            auto* kid = engine().CreateObject("k" + std::to_string(i), &go->transform());
            kid->AddComponent<Mixed>()->gone = &gone;
            made.push_back(go);
        }
        Frames(1);
        trace.clear();
        engine().DestroyChildrenImmediate(root->transform());
        EXPECT_EQ(root->transform().childCount(), 0);
        ASSERT_EQ(trace.size(), 600u);
        EXPECT_EQ(trace[0], "k0.OnDestroy");  // children first, the list in order
        EXPECT_EQ(trace[1], "o0.OnDestroy");
        EXPECT_EQ(trace[599], "o299.OnDestroy");
        EXPECT_FALSE(engine().IsAlive(made[0]));
        EXPECT_TRUE(engine().IsAlive(root));
        EXPECT_EQ(gone, round * 600);  // the memory waits for the frame
        Frames(1);
        EXPECT_EQ(gone, (round + 1) * 600);
        if (round == 0) slots1 = engine().pooledSlots(), slabs1 = engine().pooledSlabs();
        EXPECT_EQ(engine().pooledSlots(), slots1);
        EXPECT_EQ(engine().pooledSlabs(), slabs1);
    }
}

// The frame walks only components with a per-frame hook of their own, and a room of objects
// destroyed one by one outside a frame is compacted once, not once per object.
TEST_F(EngineTest, FramesWalkOnlyHookedComponentsAndTeardownCompactsOnce) {
    struct Still : pb::Component {
        void Awake() override { T("still.Awake"); }
    };
    struct Mover : pb::Component {
        int updates = 0;
        void Update() override { ++updates; }
    };
    struct Stepper : pb::Component {
        int steps = 0;
        void FixedUpdate() override { ++steps; }
    };
    struct MoverChild : Mover {};  // the hook comes from a class in between
    size_t updates0 = engine().updateWalkSize(), fixed0 = engine().fixedUpdateWalkSize();
    pb::GameObject* root = engine().CreateObject("room");
    for (int i = 0; i < 500; ++i) engine().CreateObject("o", &root->transform())->AddComponent<Still>();
    auto* mover = engine().CreateObject("m")->AddComponent<MoverChild>();
    auto* stepper = engine().CreateObject("s")->AddComponent<Stepper>();
    auto* both = engine().CreateObject("b")->AddComponent<Recorder>("b");
    EXPECT_EQ(engine().updateWalkSize() - updates0, 2u);     // the mover and the recorder
    EXPECT_EQ(engine().fixedUpdateWalkSize() - fixed0, 2u);  // the stepper and the recorder
    Frames(6);
    EXPECT_EQ(mover->updates, 6);
    EXPECT_EQ(stepper->steps, 5);  // 0.1 s of 0.02 s steps
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "b.Update"), 6);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "still.Awake"), 500);

    // Clearing the room outside a frame: one compaction at the next frame, whatever the count.
    uint64_t collections = engine().garbageCollections();
    size_t objects = engine().objectCount();
    auto kids = root->transform().children();
    for (pb::Transform* ch : kids) engine().DestroyImmediate(ch->gameObject());
    EXPECT_EQ(engine().garbageCollections(), collections);
    EXPECT_EQ(engine().objectCount(), objects - 500);
    EXPECT_EQ(root->transform().childCount(), 0);
    Frames(2);
    EXPECT_EQ(engine().garbageCollections(), collections + 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "b.Update"), 8);
    engine().DestroyImmediate(both->gameObject());
    Frames(1);
    EXPECT_EQ(engine().updateWalkSize() - updates0, 1u);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "b.Update"), 8);
}

#ifdef PAINTBOT_HAVE_SDL
#include "platform/sdl/FramePacer.h"

// Ten seconds of window frames at 60 a second with sleeps of whole milliseconds (each a little
// long, as a real sleep is) and frames of varying cost: exactly 600 frames, none rushed.
TEST(FramePacer, HoldsTheTargetRateWithWholeMillisecondSleeps) {
    uint64_t now = 0;  // microseconds
    // Time moves only through work and sleeps. No yield is given, so the pacer has to keep the
    // rate with sleeps alone.
    pb::sdl::FramePacer::Clock c;
    c.now = [&] { return now; };
    c.frequency = 1'000'000;
    c.sleepMs = [&](uint32_t ms) { now += ms * 1000 + 80; };
    pb::sdl::FramePacer pacer(c);
    int frames = 0;
    uint64_t shortest = UINT64_MAX, last = 0;
    for (uint64_t work = 0; now < 10'000'000; ++frames) {
        now += 2000 + (work = (work * 7 + 3) % 9000);  // 2 to 11 ms of frame work
        pacer.Wait(60);
        // The first frame has no predecessor to measure from.
        if (frames > 0) shortest = std::min(shortest, now - last);
        last = now;
    }
    EXPECT_NEAR(frames, 600, 1);
    EXPECT_GT(shortest, 15'000u);  // no frame hurried to make up for a late one
}

// The same with a yield of 20 us after the sleeps: every frame starts within a yield of its due
// time (start + n / 60 s), the sleeps cover all but about the last two milliseconds, and a frame
// far too late restarts the schedule rather than rushing the next ones.
TEST(FramePacer, YieldsTheLastMillisecondsToStartEachFrameOnTime) {
    uint64_t now = 0;  // microseconds
    int yields = 0;
    pb::sdl::FramePacer::Clock c;
    c.now = [&] { return now; };
    c.frequency = 1'000'000;
    c.sleepMs = [&](uint32_t ms) { now += ms * 1000 + 700; };  // a sleep that runs over
    c.yield = [&] {
        now += 20;
        ++yields;
    };
    pb::sdl::FramePacer pacer(c);
    // This wait takes the first slot, so the loop's first frame is due at 2 / 60 s and about 599
    // frames fit in the ten seconds.
    pacer.Wait(60);  // frame 1 of a schedule that starts at 0
    uint64_t worst = 0;
    int frames = 0;
    while (now < 10'000'000) {
        now += 2000 + (static_cast<uint64_t>(frames) * 7919 % 9000);
        pacer.Wait(60);
        ++frames;
        // Multiplying before dividing keeps the fraction: slot 600 is due at exactly 10,000,000,
        // while 600 times 16,666 would be 400 us early.
        uint64_t due = static_cast<uint64_t>(frames + 1) * 1'000'000 / 60;
        ASSERT_GE(now, due) << frames;
        worst = std::max(worst, now - due);
    }
    EXPECT_NEAR(frames, 599, 1);
    EXPECT_LT(worst, 20u);
    // 100 yields of 20 us are 2 ms; the extra one counts the wait before the loop.
    EXPECT_LE(yields, (frames + 1) * 100);  // at most two milliseconds of every wait
    now += 100'000;                         // a frame six periods late: a new schedule from here
    uint64_t late = now;
    pacer.Wait(60);
    // The next frame is a full period after the late one, at most one yield over, instead of
    // following at once to catch up.
    EXPECT_GE(now, late + 16'666u);
    EXPECT_LT(now, late + 16'666u + 20u);
}
#endif
