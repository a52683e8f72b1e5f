/*
 * Runs the game world: pooled objects with their components, timers, tweens, and the flush and
 * render callbacks, all driven by one frame call. A component is listed when it is attached and
 * gets Awake, OnEnable and Start before its updates. Destroying has two stages: hooks run and the
 * object leaves the tree, then a collection closes the holes in the lists and frees memory, so raw
 * pointers held by a loop of the same frame stay valid. Objects and components remember their
 * index in the engine's lists, so code that moves entries must renumber them.
 */
#include "platform/Engine.h"

#include <algorithm>
#include <cmath>

#include "platform/DeviceClock.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/Stores.h"
#include "platform/Tween.h"

namespace pb {
namespace {
Engine* g_current = nullptr;
// Goes up when the union of trigger hooks on some object changes. A reader that keeps the last
// number it saw can tell whether its own view of the hooks is stale.
uint64_t g_triggerHooksVersion = 0;
}  // namespace

uint64_t GameObject::triggerHooksVersion() { return g_triggerHooksVersion; }

// Engines nest like a stack: the newest becomes the current one and remembers its predecessor,
// which the destructor puts back.
Engine::Engine() : audio_(std::make_unique<NullAudio>()), tweens_(std::make_unique<TweenManager>()) {
    previous_ = g_current;
    g_current = this;
    TweenManager::SetCurrent(tweens_.get());
}

Engine::~Engine() {
    // Runs while this engine is still current, so destroy hooks that go through Engine::Get()
    // reach the engine they belong to.
    Shutdown();
    if (TweenManager::Current() == tweens_.get()) TweenManager::SetCurrent(nullptr);
    if (g_current == this) g_current = previous_;
}

Engine* Engine::Current() { return g_current; }
Engine& Engine::Get() {
    if (!g_current) {
        // Game code reached the engine before one was made: make a bare one rather than crash.
        log::Error("no engine running; making a bare one");
        // The constructor installs it as the current engine, so later calls take the normal path
        // and the error is not logged each time.
        static Engine fallback;
        return fallback;
    }
    return *g_current;
}

GameObject* NewObject(std::string name, Transform* parent) {
    return Engine::Get().CreateObject(std::move(name), parent);
}
void Destroy(GameObject* go) { Engine::Get().Destroy(go); }

// The object belongs to objects_; the returned pointer is only borrowed and stays valid until the
// collection after its destruction.
GameObject* Engine::CreateObject(std::string name, Transform* parent) {
    // Room first: nothing below fails once the object is made.
    if (objects_.size() == objects_.capacity()) objects_.reserve(std::max<size_t>(64, objects_.capacity() * 2));
    void* mem = objectPool_.Allocate(sizeof(GameObject));
    GameObject* raw;
    try {
        raw = new (mem) GameObject(this, std::move(name), nextObjectId_);
    } catch (...) {
        // A constructor that throws leaves a bare slot with no object in it, so only the memory
        // goes back and the id is not used up.
        SlabPool::Free(mem);
        throw;
    }
    ++nextObjectId_;
    // The index lets DestroyNow take the owning pointer out without a search. CollectGarbage
    // renumbers it whenever the list closes up.
    raw->slot_ = objects_.size();
    objects_.emplace_back(raw);
    // This mark is what IsAlive reads; DestroyNow clears it.
    SlabPool::Mark(raw, true);
    if (parent) {
        raw->transform().SetParent(parent, false);
    }
    return raw;
}

// The growing order number later sorts the Start calls. Only components with the matching hook
// enter the update lists, so the others cost nothing per frame. Activation comes last because
// Awake may add further components, and this one must already be listed by then.
void Engine::Register(Component* c) {
    c->order_ = nextComponentOrder_++;
    c->listSlot_ = static_cast<uint32_t>(components_.size());
    components_.push_back(c);
    if (c->frameHooks_ & kUpdateHook) updaters_.push_back(c);
    if (c->frameHooks_ & kFixedUpdateHook) fixedUpdaters_.push_back(c);
    ActivateComponent(c);
}

void Engine::LogHookFailure(Component* c, const char* hook, const char* what) {
    log::Error("{} of {} failed: {}", hook, c->gameObject() ? c->gameObject()->name : "?", what);
}

// Brings a component as far as its state allows, and may be called again at each activation. Awake
// needs only an active object, even if the component itself is disabled; OnEnable needs both. The
// flags are set before the hooks, so a hook that leads back here does not run twice.
void Engine::ActivateComponent(Component* c) {
    if (c->removed_ || !c->go_->activeInHierarchy()) return;
    if (!c->awoken_) {
        c->awoken_ = true;
        CallSafe(c, "Awake", [c] { c->Awake(); });
        // Awake may have switched off or destroyed its own object, so the conditions are checked
        // anew.
        if (c->removed_ || !c->go_->activeInHierarchy()) return;
    }
    if (c->enabled_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        CallSafe(c, "OnEnable", [c] { c->OnEnable(); });
        // Enabling, disabling and enabling again before the first Start queues the component
        // twice; RunStarts skips the second entry through started_.
        if (!c->started_) startQueue_.push_back(c);
    }
}

// Marks the subtree but queues only its top, since DestroyNow goes down to the children itself. A
// second call on a marked object does nothing. The mark hides the objects from the Find methods,
// while IsAlive still answers true until the end of the frame.
void Engine::Destroy(GameObject* go) {
    if (!go || go->destroyed_) return;
    // The object and its children go at the end of the frame; until then they are marked.
    std::function<void(GameObject*)> mark = [&](GameObject* g) {
        g->destroyed_ = true;
        g->transform().MarkChanged();
        for (Transform* ch : g->transform().children()) mark(ch->gameObject());
    };
    mark(go);
    destroyQueue_.push_back(go);
}

template <typename Fn>
void Engine::WithKillsGathered(Fn&& destroy) {
    // Inside a frame the gathered kills are carried out on return. Outside one, gathering stays
    // switched on across calls and CollectGarbage ends it: clearing 100 objects one by one between
    // two frames costs one pass over the tweens, not 100.
    if (inFrame_) {
        tweens_->SetGatherKills(true);
        destroy();
        tweens_->SetGatherKills(false);
    } else {
        if (!gatheringKills_) tweens_->SetGatherKills(true);
        gatheringKills_ = true;
        destroy();
    }
}

// Immediate means that hooks and unlinking happen before the return. The memory itself lasts until
// the next collection.
void Engine::DestroyImmediate(GameObject* go) {
    if (!go) return;
    // The tweens of the whole subtree are killed in one pass over the tweens. Outside a frame (a
    // room cleared for the next, object by object) that pass waits for the collection.
    WithKillsGathered([&] { DestroyNow(go); });
    // The object list is compacted once, at the end of this frame or at the start of the next,
    // however many objects go: clearing a room stays linear in its objects.
}

namespace {
// Two overloads let WarmAhead walk both a list of plain pointers and the graveyard's owning
// pointers.
const GameObject* Raw(const GameObject* g) { return g; }
const GameObject* Raw(const GameObjectPtr& g) { return g.get(); }
}  // namespace

// Loads memory into the cache in three stages, each relying on the one before. At i = 0 it fetches
// the object at 12, the list storage of the object at 6, and the components and children of the
// object at 3. The two nearer stages really read the object, so entries ahead must not be null or
// freed; the prefetches themselves do not fault on a stale address.
template <typename List>
void Engine::WarmAhead(const List& list, size_t i) {
    constexpr size_t kObject = 12, kLists = 6, kTargets = 3;
    if (i + kObject < list.size()) {
        const auto* p = reinterpret_cast<const char*>(Raw(list[i + kObject]));
        for (size_t at = 0; at < sizeof(GameObject); at += 64) __builtin_prefetch(p + at);
    }
    if (i + kLists < list.size()) {
        const GameObject* g = Raw(list[i + kLists]);
        __builtin_prefetch(g->components_.data());
        __builtin_prefetch(g->transform_.children_.data());
    }
    if (i + kTargets < list.size()) {
        const GameObject* g = Raw(list[i + kTargets]);
        for (const auto& c : g->components_) __builtin_prefetch(c.get());
        for (const Transform* t : g->transform_.children_) __builtin_prefetch(t);
    }
}

void Engine::DestroyChildrenImmediate(Transform& parent) {
    // The children are copied first because DestroyNow takes each one out of the parent's child
    // list. The buffer is borrowed from batch_ to save an allocation per call.
    std::vector<GameObject*> list;
    list.swap(batch_);  // a destroy hook may clear another room meanwhile
    list.clear();
    for (Transform* ch : parent.children()) list.push_back(ch->gameObject());
    WithKillsGathered([&] { DestroyListNow(list); });
    list.clear();
    // A nested call may have left its own buffer in batch_; the roomier of the two is kept.
    if (batch_.capacity() < list.capacity()) batch_.swap(list);
}

void Engine::DestroyListNow(const std::vector<GameObject*>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        WarmAhead(list, i);
        // An entry that an earlier entry's hook already destroyed is skipped by the IsAlive test
        // inside.
        DestroyNow(list[i]);
    }
}

// Only queues the component; its hooks run at the end of the frame. It can be queued twice,
// because removed_ is not set until then, and Frame skips the repeat.
void Engine::DestroyComponent(Component* c) {
    if (!c || c->removed_) return;
    componentDestroyQueue_.push_back(c);
}

void Engine::DestroyNow(GameObject* go) {
    // Tests the pool's mark and not destroyed_, because Destroy sets destroyed_ on objects that
    // still have to pass through here.
    if (!IsAlive(go)) return;
    for (auto& l : destroyListeners_) l.second(go);
    // Every caller has the tween kills gathered: one pass over the tweens for all it destroys.
    tweens_->KillTargetSoon(go);
    tweens_->KillTargetSoon(&go->transform());
    for (auto& c : go->components_) tweens_->KillTargetSoon(c.get());
    // Children first, so a parent's destroy hook still sees a whole object of its own. They wait
    // on one shared stack (a destroy hook may change the child list meanwhile).
    const size_t from = destroyStack_.size();
    // Each level uses its own stretch of the stack. With three children at 0 to 2, the first
    // child's own two go to 3 and 4 and are dropped before child 1 is taken. Access is by index
    // because a deeper push may move the storage.
    for (Transform* ch : go->transform().children()) destroyStack_.push_back(ch->gameObject());
    const size_t to = destroyStack_.size();
    for (size_t i = from; i < to; ++i) DestroyNow(destroyStack_[i]);
    destroyStack_.resize(from);
    // By index: a destroy hook may add a component to its own object.
    for (size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (!c->removed_) EndComponent(c);
    }
    go->destroyed_ = true;
    if (Transform* p = go->transform().parent_) {
        p->RemoveChildLeavingHole(&go->transform());
        go->transform().parent_ = nullptr;
        ++go->transform().version_;
    }
    if (Transform& t = go->transform(); t.queued_) {
        // The entry is emptied, not erased, so the slots of the other queued transforms stay right
        // and nobody is handed a transform that is about to be freed.
        changed_[t.queueSlot_] = nullptr;
        t.queued_ = false;
    }
    // Freed at the end of the frame: loops of this frame may still hold the pointer.
    SlabPool::Mark(go, false);
    garbage_ = true;
    if (go->slot_ < objects_.size() && objects_[go->slot_].get() == go) {
        // Moving the owner out leaves a null in objects_, which keeps every other object's slot_
        // valid until the collection.
        graveyard_.push_back(std::move(objects_[go->slot_]));
    }
}

// Hooks are paired: OnDisable runs only after an OnEnable, and OnDestroy only after an Awake. A
// component whose object was never active gets neither.
void Engine::EndComponent(Component* c) {
    if (c->enabledCalled_) CallSafe(c, "OnDisable", [c] { c->OnDisable(); });
    if (c->awoken_) CallSafe(c, "OnDestroy", [c] { c->OnDestroy(); });
    c->removed_ = true;
    garbage_ = true;
    // Out of the list now, while the component is at hand: the collection then only closes
    // the holes, without looking at every component the room had.
    if (c->listSlot_ < components_.size() && components_[c->listSlot_] == c) components_[c->listSlot_] = nullptr;
    // The flag spares a scan of all timers for components that never had one. Cancelling keeps a
    // callback from running for an owner that is gone.
    if (c->hasTimers_) CancelTimers(c);
    // The cleanups are moved out first, so the loop does not depend on the component's own list
    // while they run.
    if (auto cleanups = std::move(c->onRemoved_))
        for (auto& f : *cleanups) CallSafe(c, "cleanup", f);
    c->InternalDestroyed();
}

// The order matters: lists are purged and tween kills carried out while the dead objects can still
// be read, and only then is the graveyard emptied.
void Engine::CollectGarbage() {
    garbage_ = false;
    ++garbageCollections_;
    objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
    auto removed = [](Component* c) { return c == nullptr || c->removed_; };
    if (auto hole = std::find(components_.begin(), components_.end(), nullptr); hole != components_.end()) {
        // Entries before the first hole keep their place and need no new number. With a hole at 2
        // among five components, 3 and 4 move to 2 and 3, and numbering restarts at 2.
        const auto from = static_cast<size_t>(hole - components_.begin());
        components_.erase(std::remove(hole, components_.end(), nullptr), components_.end());
        for (size_t i = from; i < components_.size(); ++i) components_[i]->listSlot_ = static_cast<uint32_t>(i);
    }
    // The test reads removed_ from the component, so this must come before the components are
    // freed.
    updaters_.erase(std::remove_if(updaters_.begin(), updaters_.end(), removed), updaters_.end());
    fixedUpdaters_.erase(std::remove_if(fixedUpdaters_.begin(), fixedUpdaters_.end(), removed), fixedUpdaters_.end());
    startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), removed), startQueue_.end());
    if (gatheringKills_) {
        gatheringKills_ = false;
        tweens_->SetGatherKills(false);  // the gathered kills, before the objects they name are freed
    }
    tweens_->FlushKills();
    for (size_t i = 0; i < graveyard_.size(); ++i) {
        WarmAhead(graveyard_, i);
        graveyard_[i].reset();
    }
    graveyard_.clear();
}

// Gives the first match in creation order, skipping inactive and hidden objects. It walks the
// whole list, so keep the result instead of asking every frame.
GameObject* Engine::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (o && !o->destroyed() && !o->hidden && o->activeInHierarchy() && o->name == name) return o.get();
    return nullptr;
}

// Unlike Find, this does not skip hidden objects.
GameObject* Engine::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o && !o->destroyed() && o->activeInHierarchy() && o->tag == tag) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && !o->destroyed() && o->activeInHierarchy() && o->tag == tag) out.push_back(o.get());
    return out;
}

// Also finds inactive and hidden objects; only destroyed ones are left out.
GameObject* Engine::FindById(uint64_t id) const {
    for (const auto& o : objects_)
        if (o && o->id() == id && !o->destroyed()) return o.get();
    return nullptr;
}

bool Engine::IsAlive(const GameObject* go) const { return objectPool_.Marked(go); }

std::vector<GameObject*> Engine::Roots() const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o && !o->transform().parent()) out.push_back(o.get());
    return out;
}

// Objects waiting in the destroy queue still count; those already in the graveyard do not.
size_t Engine::objectCount() const {
    size_t n = 0;
    for (const auto& o : objects_)
        if (o) ++n;
    return n;
}

void Engine::RunStarts() {
    // Components that become active during a Start wait for the next frame's pass.
    std::vector<Component*> queue;
    queue.swap(startQueue_);
    auto byOrder = [](Component* a, Component* b) { return a->order_ < b->order_; };
    // Mostly in order already (a room's components queue as they are made).
    if (!std::is_sorted(queue.begin(), queue.end(), byOrder)) std::sort(queue.begin(), queue.end(), byOrder);
    for (Component* c : queue) {
        if (c->removed_ || c->started_ || !c->isActiveAndEnabled()) {
            // It keeps waiting in the queue until it is active. Its next OnEnable may queue it
            // again, which started_ makes harmless.
            if (!c->removed_ && !c->started_) startQueue_.push_back(c);  // inactive: start later
            continue;
        }
        c->started_ = true;
        CallSafe(c, "Start", [c] { c->Start(); });
    }
    // The queue keeps its room for the next room's components.
    queue.clear();
    queue.insert(queue.end(), startQueue_.begin(), startQueue_.end());
    startQueue_.swap(queue);
}

// During the step time_.time shows the fixed clock, so code reading the time in FixedUpdate sees
// the step's moment; the frame's time is put back afterwards. Physics runs after the hooks and so
// sees what they changed.
void Engine::RunFixedStep() {
    time_.inFixedTimeStep = true;
    float saved = time_.time;
    time_.time = time_.fixedTime;
    size_t n = fixedUpdaters_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = fixedUpdaters_[i];
        if (c && c->started_ && c->isActiveAndEnabled()) CallSafe(c, "FixedUpdate", [c] { c->FixedUpdate(); });
    }
    if (physicsStep_) physicsStep_(time_.fixedDeltaTime);
    time_.time = saved;
    time_.inFixedTimeStep = false;
}

void Engine::RunUpdates() {
    size_t n = updaters_.size();  // components made during Update run from the next frame
    for (size_t i = 0; i < n; ++i) {
        Component* c = updaters_[i];
        if (c && c->started_ && c->isActiveAndEnabled()) CallSafe(c, "Update", [c] { c->Update(); });
    }
}

// A rate of 0 or less means the timer runs once, and a negative delay counts as 0. The due moment
// is on the real or the game clock; the game clock stands still while timeScale is 0. The timer
// waits in newTimers_ until the next RunTimers, which can still be in the current frame.
uint64_t Engine::AddTimer(float delay, float rate, std::function<void()> fn, bool realtime, const Component* owner,
                          std::string name) {
    Timer t;
    t.id = nextTimerId_++;
    double now = realtime ? time_.realtimeSinceStartup : time_.time;
    t.due = now + std::max(0.f, delay);
    t.rate = rate;
    t.realtime = realtime;
    // Zero marks a timer that goes by the clock; frame waits have a positive number here.
    t.frameDue = 0;
    t.owner = owner;
    t.name = std::move(name);
    t.fn = std::move(fn);
    if (owner) owner->hasTimers_ = true;
    newTimers_.push_back(std::move(t));
    return newTimers_.back().id;
}

uint64_t Engine::AddFrameWait(int frames, std::function<void()> fn, const Component* owner) {
    Timer t;
    t.id = nextTimerId_++;
    t.due = 0;
    t.rate = 0;
    t.realtime = false;
    // Waits at least one frame: at frame 10, a wait of 2 is due at frame 12 and a wait of 0 at
    // frame 11.
    t.frameDue = time_.frameCount + std::max(1, frames);
    t.owner = owner;
    // The shared name separates waits from invokes: CancelInvokes spares it and StopAllRoutines
    // cancels nothing else.
    t.name = "__wait";
    t.fn = std::move(fn);
    if (owner) owner->hasTimers_ = true;
    newTimers_.push_back(std::move(t));
    return newTimers_.back().id;
}

// Only flags the timer, because a callback may cancel while RunTimers walks the list by index. The
// entry is erased at the end of that pass.
void Engine::CancelTimer(uint64_t id) {
    for (auto* list : {&timers_, &newTimers_})
        for (auto& t : *list)
            if (t.id == id) t.cancelled = true;
}

// An empty name matches all of the owner's timers, waits included; EndComponent relies on this.
void Engine::CancelTimers(const Component* owner, std::string_view name) {
    for (auto* list : {&timers_, &newTimers_})
        for (auto& t : *list)
            if (t.owner == owner && (name.empty() || t.name == name)) t.cancelled = true;
}

void Engine::CancelInvokes(const Component* owner) {
    for (auto* list : {&timers_, &newTimers_})
        for (auto& t : *list)
            if (t.owner == owner && t.name != "__wait") t.cancelled = true;
}

bool Engine::HasTimer(const Component* owner, std::string_view name) const {
    for (const auto* list : {&timers_, &newTimers_})
        for (const auto& t : *list)
            if (!t.cancelled && t.owner == owner && t.name == name) return true;
    return false;
}

size_t Engine::pendingTimerCount() const {
    size_t n = 0;
    for (const auto* list : {&timers_, &newTimers_})
        for (const auto& t : *list)
            if (!t.cancelled) ++n;
    return n;
}

// Whether the owner is active or enabled plays no part here: timers of an inactive component still
// fire.
void Engine::RunTimers() {
    // Timers added while these run are checked from the next frame.
    timers_.insert(timers_.end(), std::make_move_iterator(newTimers_.begin()),
                   std::make_move_iterator(newTimers_.end()));
    newTimers_.clear();
    size_t n = timers_.size();
    for (size_t i = 0; i < n; ++i) {
        Timer& t = timers_[i];
        if (t.cancelled) continue;
        bool due = t.frameDue > 0 ? time_.frameCount >= t.frameDue
                                  : (t.realtime ? time_.realtimeSinceStartup : time_.time) >= t.due;
        if (!due) continue;
        auto fn = t.fn;  // the list may grow while it runs
        if (t.rate > 0 && t.frameDue == 0) {
            // Counts on from the due moment, not from now, so the rhythm does not drift. A late
            // timer catches up one call per frame: due at 1.0 with rate 0.5 at time 2.1, it fires
            // now and is next due at 1.5, hence again in the following frame.
            timers_[i].due += timers_[i].rate;
        } else {
            // Set before the call, so inside its own callback the timer no longer counts as
            // pending and the same name can be scheduled afresh.
            timers_[i].cancelled = true;
        }
        try {
            if (fn) fn();
        } catch (const std::exception& e) {
            log::Error("timer callback failed: {}", e.what());
        }
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.cancelled; }),
                  timers_.end());
}

void Engine::Frame(float realDelta) {
    if (shutDown_) return;
    inFrame_ = true;
    realDelta = std::max(0.f, realDelta);
    // Only game time is capped. With a maximum of 0.1 and a timeScale of 2, a frame of 0.5 s moves
    // game time by 0.2 and unscaled time by the full 0.5.
    float capped = std::min(realDelta, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = realDelta;
    time_.deltaTime = capped * time_.timeScale;
    time_.unscaledTime += realDelta;
    time_.realtimeSinceStartup += realDelta;
    time_.time += time_.deltaTime;
    ++time_.frameCount;

    // Clears up what was destroyed between frames before any hook of this frame runs.
    if (garbage_ || gatheringKills_) CollectGarbage();
    clock::OnFrame(time_.realtimeSinceStartup);
    // 1. work from other threads
    mainthread::Drain();
    // 2. starts
    RunStarts();
    // 3. fixed steps
    fixedAccumulator_ += time_.deltaTime;
    while (fixedAccumulator_ + 1e-7 >= time_.fixedDeltaTime && time_.fixedDeltaTime > 0) {
        // Time left over carries into the next frame: with steps of 0.02, a delta of 0.05 gives
        // two steps and leaves 0.01. The small slack in the condition lets a sum that rounding
        // left a hair short still count as a full step, and the test for a positive step prevents
        // an endless loop.
        fixedAccumulator_ -= time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        RunFixedStep();
    }
    // 4. input, then per-frame hooks
    input_.BeginFrame();
    RunUpdates();
    // 5. tweens, then the late update, then waits and timers
    tweens_->Update(time_.deltaTime, time_.unscaledDeltaTime);
    if (lateUpdate_) {
        try {
            lateUpdate_(time_.deltaTime, time_.unscaledDeltaTime);
        } catch (const std::exception& e) {
            log::Error("late update failed: {}", e.what());
        }
    }
    RunTimers();
    // End of frame: objects and components destroyed during it go now.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        // The queues are taken over before hooks run, because a hook may destroy more. Such
        // additions land in the emptied queues and the outer loop goes round again.
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (Component* c : comps) {
            if (c->removed_) continue;
            EndComponent(c);
        }
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        tweens_->SetGatherKills(true);
        for (GameObject* g : objs) DestroyNow(g);
        tweens_->SetGatherKills(false);
    }
    if (garbage_) CollectGarbage();
    // Nobody looks at the changed transforms without a physics world: forget them.
    if (!physicsStep_ && !changed_.empty()) {
        std::vector<Transform*> drop;
        // Taking them also resets their queued_ flags; the list would otherwise grow from frame to
        // frame.
        TakeChangedTransforms(drop);
    }
    // 6. flush
    FlushNow();
    // 7. render
    if (render_) {
        try {
            render_();
        } catch (const std::exception& e) {
            log::Error("render failed: {}", e.what());
        }
    }
    inFrame_ = false;
}

// Stops early once quitting was requested; RunUntil does not look at that.
void Engine::RunFrames(int n, float dt) {
    for (int i = 0; i < n && !quitRequested_; ++i) Frame(dt);
}

// The condition is tested before each frame and once after the last, so a limit of 3 means up to
// four tests and three frames.
bool Engine::RunUntil(const std::function<bool()>& pred, int maxFrames, float dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        Frame(dt);
    }
    return pred();
}

void Engine::SetApplicationPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    for (auto& l : pauseListeners_) l.second(paused);
    size_t n = components_.size();
    // The count is fixed beforehand, so components added by a pause hook are not called. Entries
    // can turn null when a hook destroys something.
    for (size_t i = 0; i < n; ++i) {
        Component* c = components_[i];
        if (c && c->isActiveAndEnabled())
            CallSafe(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
    // A paused app may be killed without another frame: nothing waits for a batch then.
    if (paused) {
        flushingAll_ = true;
        FlushNow();
        flushingAll_ = false;
    }
}

int Engine::AddFlushHook(std::function<void()> fn) {
    // Flush hooks, pause listeners and destroy listeners draw their ids from one counter, so an id
    // is not repeated across the three lists.
    flushHooks_.emplace_back(nextHookId_, std::move(fn));
    return nextHookId_++;
}
void Engine::RemoveFlushHook(int id) {
    flushHooks_.erase(std::remove_if(flushHooks_.begin(), flushHooks_.end(), [id](auto& p) { return p.first == id; }),
                      flushHooks_.end());
}
// Each hook has its own try block, so one that fails does not keep the rest from saving. The store
// comes last and so can still write what the hooks handed to it.
void Engine::FlushNow() {
    for (auto& h : flushHooks_) {
        try {
            h.second();
        } catch (const std::exception& e) {
            log::Error("saving failed: {}", e.what());
        }
    }
    // The save store's records that waited for the end of the frame: one write each.
    SaveStore::FlushPending(time_.unscaledTime, flushingAll_);
}
int Engine::AddPauseListener(std::function<void(bool)> fn) {
    pauseListeners_.emplace_back(nextHookId_, std::move(fn));
    return nextHookId_++;
}
void Transform::Queue() { go_->engine().NoteChanged(this); }

// The transform must not be queued already: a second entry would leave queueSlot_ pointing at the
// newer one only, and DestroyNow would clear just that.
void Engine::NoteChanged(Transform* t) {
    t->queued_ = true;
    t->queueSlot_ = static_cast<uint32_t>(changed_.size());
    changed_.push_back(t);
}

// Hands over the whole list and lets the transforms queue again. The result can hold nulls for
// objects destroyed meanwhile, so callers must skip them.
void Engine::TakeChangedTransforms(std::vector<Transform*>& out) {
    out.clear();
    out.swap(changed_);
    for (Transform* t : out)
        if (t) t->queued_ = false;
}

// Listeners are called at the start of DestroyNow, while the object still has its parent, children
// and components.
int Engine::AddDestroyListener(std::function<void(GameObject*)> fn) {
    destroyListeners_.emplace_back(nextHookId_, std::move(fn));
    return nextHookId_++;
}

void Engine::Shutdown() {
    if (shutDown_) return;
    // Set first, so that a repeated call, such as the destructor's after an explicit shutdown,
    // returns at once and Frame does nothing any more.
    shutDown_ = true;
    // Destroy hooks of every object, newest first, then the last flush.
    tweens_->SetGatherKills(true);
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
        if (*it && !(*it)->transform().parent()) DestroyNow(it->get());
    }
    // Takes whatever the pass over the roots left standing.
    for (auto& o : objects_)
        if (o) DestroyNow(o.get());
    tweens_->SetGatherKills(false);
    CollectGarbage();
    components_.clear();
    flushingAll_ = true;
    FlushNow();
    flushingAll_ = false;
    // Dropped only after the final flush, which still needs them.
    flushHooks_.clear();
    tweens_->KillAll();
    timers_.clear();
    newTimers_.clear();
}

// ---- GameObject ----

GameObject::GameObject(Engine* engine, std::string n, uint64_t id)
    : name(std::move(n)),
      engine_(engine),
      id_(id),
      transform_(this, &engine->componentPool_),
      components_(PoolAllocator<ComponentPtr>(&engine->componentPool_)) {}

GameObject::~GameObject() = default;

void PoolDelete::operator()(Component* c) const noexcept {
    // Wherever the Component base lies in the object, the virtual destructor ends all of it and
    // the pool finds the slot from any address inside.
    c->~Component();
    SlabPool::Free(c);
}

void PoolDelete::operator()(GameObject* go) const noexcept {
    go->~GameObject();
    SlabPool::Free(go);
}

void* GameObject::ComponentMemory(size_t size) { return engine_->componentPool_.Allocate(size); }
void GameObject::FreeComponentMemory(void* p) noexcept { SlabPool::Free(p); }

// Takes ownership of the component. InternalCreated runs before registration and thus before
// Awake. If the component was removed there, or the object is already marked destroyed, it is not
// registered and gets no hooks from the engine's loops.
void GameObject::Attach(ComponentPtr c, uint8_t triggerHooks, uint8_t frameHooks) {
    Component* raw = c.get();
    raw->go_ = this;
    raw->triggerHooks_ = triggerHooks;
    raw->frameHooks_ = frameHooks;
    if ((triggerHooks_ | triggerHooks) != triggerHooks_) ++g_triggerHooksVersion;
    triggerHooks_ |= triggerHooks;
    if (components_.empty()) components_.reserve(4);  // one allocation for most objects' list
    components_.push_back(std::move(c));
    raw->InternalCreated();
    if (!raw->removed_ && !destroyed_) engine_->Register(raw);
}

// Builds the union anew, because a bit dropped by one component may still be set by another on the
// same object.
void GameObject::RefreshTriggerHooks() {
    uint8_t h = 0;
    for (const auto& c : components_) h |= c->triggerHooks_;
    if (h == triggerHooks_) return;
    triggerHooks_ = h;
    ++g_triggerHooksVersion;
}

bool GameObject::IsRemoved(const Component* c) const { return c->removed_; }

// Under an inactive parent only the object's own switch changes; no hook runs until the parent
// becomes active.
void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    bool parentActive = !transform_.parent() || transform_.parent()->gameObject()->activeInHierarchy();
    RefreshActive(parentActive);
}

void GameObject::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) {
        // The subtree can be skipped, since the children depend only on this unchanged value and
        // their own switches.
        return;
    }
    activeInHierarchy_ = now;
    transform_.MarkChanged();
    if (!now) {
        for (auto& c : components_)
            if (!c->removed_ && c->enabledCalled_) {
                c->enabledCalled_ = false;
                engine_->CallSafe(c.get(), "OnDisable", [&] { c->OnDisable(); });
            }
    } else {
        // By index, because Awake or OnEnable may add a component to this object and so move the
        // list.
        for (size_t i = 0; i < components_.size(); ++i) engine_->ActivateComponent(components_[i].get());
    }
    auto kids = transform_.children();
    for (Transform* ch : kids) ch->gameObject()->RefreshActive(now);
}

// ---- Component ----

void Component::ListenForStay(bool on) {
    auto h = static_cast<uint8_t>(on ? triggerHooks_ | kTriggerStay : triggerHooks_ & ~kTriggerStay);
    if (h == triggerHooks_) return;
    triggerHooks_ = h;
    go_->RefreshTriggerHooks();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    go_->transform().MarkChanged();
    // On an inactive object the new setting is just remembered; ActivateComponent reads it when
    // the object becomes active.
    if (removed_ || !go_->activeInHierarchy()) return;
    if (on) {
        go_->engine_->ActivateComponent(this);
    } else if (enabledCalled_) {
        enabledCalled_ = false;
        go_->engine_->CallSafe(this, "OnDisable", [this] { OnDisable(); });
    }
}

// Names need not be unique: two calls with the same name both run, and CancelInvoke with that name
// cancels both.
void Component::Invoke(const std::string& name, float delay, std::function<void()> fn) {
    engine().AddTimer(delay, 0, std::move(fn), false, this, name);
}
void Component::InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> fn) {
    engine().AddTimer(delay, rate, std::move(fn), false, this, name);
}
void Component::CancelInvoke(const std::string& name) { engine().CancelTimers(this, name); }
void Component::CancelInvoke() { engine().CancelInvokes(this); }
bool Component::IsInvoking(const std::string& name) const { return engine().HasTimer(this, name); }
void Component::WaitFrames(int frames, std::function<void()> fn) { engine().AddFrameWait(frames, std::move(fn), this); }
void Component::WaitSeconds(float seconds, std::function<void()> fn, bool realtime) {
    engine().AddTimer(seconds, 0, std::move(fn), realtime, this, "__wait");
}
void Component::StopAllRoutines() { engine().CancelTimers(this, "__wait"); }

}  // namespace pb
