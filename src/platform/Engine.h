#pragma once
// The frame loop and the object world. One frame, always in this order:
//  1. queued main-thread work (host answers, finished HTTP requests);
//  2. Start of components that became active since the last frame;
//  3. fixed steps of 0.02 s game time (physics-step hooks, then trigger dispatch);
//  4. the input snapshot, then every active component's per-frame hook in creation order;
//  5. waits and invokes that are due, tweens, timers;
//  6. flush of whatever stores changed in this frame (one write each);
//  7. render.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Object.h"
#include "platform/ObjectPool.h"
#include "platform/ObjectSet.h"
#include "platform/Time.h"

namespace pb {

class TweenManager;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this run (the test fixture makes a fresh one per test).
    static Engine* Current();
    static Engine& Get();

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Input& input() { return input_; }
    IAudio& audio() { return *audio_; }
    void SetAudio(std::unique_ptr<IAudio> a) { audio_ = std::move(a); }
    // The engine's tweens: updated in step 5; tweens whose target is a destroyed object (or its
    // transform or one of its components) are killed with it.
    TweenManager& tweens() { return *tweens_; }
    // Step-5 work after the tweens, before the timers.
    void SetLateUpdate(std::function<void(float, float)> fn) { lateUpdate_ = std::move(fn); }

    // Objects.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    void Destroy(GameObject* go);           // gone at the end of this frame
    void DestroyImmediate(GameObject* go);  // gone now
    // DestroyImmediate of every child of parent, first to last, as they are now (a room cleared
    // for the next): the objects further down the list are fetched from memory meanwhile.
    void DestroyChildrenImmediate(Transform& parent);
    void DestroyComponent(Component* c);    // at the end of this frame
    // Active, not hidden objects only, as a scene search would find them.
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    GameObject* FindById(uint64_t id) const;  // alive objects, active or not
    bool IsAlive(const GameObject* go) const;
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& o : objects_) {
            if (!o || o->destroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
            if (auto* c = o->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const auto& o : objects_) {
            if (!o || o->destroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
            for (T* c : o->GetComponents<T>()) out.push_back(c);
        }
        return out;
    }
    // Top-level objects in creation order.
    std::vector<GameObject*> Roots() const;
    size_t objectCount() const;
    // Inspection: components the frame walks for per-frame and physics-step hooks, and how often
    // the object list was compacted.
    size_t updateWalkSize() const { return updaters_.size(); }
    size_t fixedUpdateWalkSize() const { return fixedUpdaters_.size(); }
    uint64_t garbageCollections() const { return garbageCollections_; }
    // Slots of the object and component pools in use, and slabs they hold.
    size_t pooledSlots() const { return objectPool_.liveSlots() + componentPool_.liveSlots(); }
    size_t pooledSlabs() const { return objectPool_.slabCount() + componentPool_.slabCount(); }

    // One frame of realDelta seconds (scaled by timeScale for game time).
    void Frame(float realDelta);
    // Headless driver: n frames of a fixed 1/60 s.
    void RunFrames(int n, float dt = 1.f / 60.f);
    // Runs frames until pred() is true or maxFrames pass; true when pred held.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames, float dt = 1.f / 60.f);

    // App focus: tells every active component, and the run-state flag listeners.
    void SetApplicationPaused(bool paused);
    bool applicationPaused() const { return paused_; }
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Teardown: every object destroyed (their destroy hooks run), stores flushed.
    void Shutdown();

    // Timers of game time (or real time); rate <= 0 runs once. Cancelled with their owner.
    uint64_t AddTimer(float delay, float rate, std::function<void()> fn, bool realtime = false,
                      const Component* owner = nullptr, std::string name = {});
    uint64_t AddFrameWait(int frames, std::function<void()> fn, const Component* owner = nullptr);
    void CancelTimer(uint64_t id);
    void CancelTimers(const Component* owner, std::string_view name = {});
    void CancelInvokes(const Component* owner);  // every named timer of the owner but its waits
    bool HasTimer(const Component* owner, std::string_view name) const;
    size_t pendingTimerCount() const;

    // Seams of the frame loop.
    void SetPhysicsStep(std::function<void(float)> step) { physicsStep_ = std::move(step); }
    void SetRenderer(std::function<void()> render) { render_ = std::move(render); }
    // Step 6 work: called once per frame and at shutdown.
    int AddFlushHook(std::function<void()> fn);
    void RemoveFlushHook(int id);
    void FlushNow();
    // True while the flush hooks run for quit or pause: everything unsaved must be written
    // then, batched counters included.
    bool FlushingAll() const { return flushingAll_; }
    // Listeners of pause/resume outside components (run-state flags).
    int AddPauseListener(std::function<void(bool)> fn);
    // Called just before an object's components are destroyed (tween links, physics).
    int AddDestroyListener(std::function<void(GameObject*)> fn);
    // The transforms set (or whose object's activation changed) since the last call, each once;
    // the physics world brings the colliders at and below them up to date from this.
    void TakeChangedTransforms(std::vector<Transform*>& out);

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    void NoteChanged(Transform* t);
    void Register(Component* c);
    void ActivateComponent(Component* c);  // Awake/OnEnable as activation allows
    void RunStarts();
    void RunFixedStep();
    void RunUpdates();
    void RunTimers();
    void DestroyNow(GameObject* go);
    void DestroyListNow(const std::vector<GameObject*>& list);
    // Runs destroy with the tween kills it causes gathered into one pass over the tweens: at its
    // end inside a frame, at the collection outside one.
    template <typename Fn>
    void WithKillsGathered(Fn&& destroy);
    // Memory of list[i + k] asked for ahead of its turn, in three stages: the object, then its
    // lists, then what they point to (a whole room is far larger than the caches).
    template <typename List>
    static void WarmAhead(const List& list, size_t i);
    void EndComponent(Component* c);  // its last hooks and cleanups; out of the lists
    void CollectGarbage();
    template <typename F>
    void CallSafe(Component* c, const char* hook, F&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            LogHookFailure(c, hook, e.what());
        } catch (...) {
            LogHookFailure(c, hook, "unknown error");
        }
    }
    static void LogHookFailure(Component* c, const char* hook, const char* what);

    struct Timer {
        uint64_t id;
        double due;
        float rate;
        bool realtime;
        int frameDue;  // >0: a frame wait
        const Component* owner;
        std::string name;
        std::function<void()> fn;
        bool cancelled = false;
    };

    Time time_;
    Input input_;
    std::unique_ptr<IAudio> audio_;
    std::function<void(float, float)> lateUpdate_;
    std::unique_ptr<TweenManager> tweens_;
    // The objects' and the components' memory: outlives both lists below. An object's slot is
    // marked from its creation until it is destroyed (IsAlive).
    SlabPool objectPool_, componentPool_;
    std::vector<GameObjectPtr> objects_;
    std::vector<GameObjectPtr> graveyard_;  // destroyed, freed at the next collection
    std::vector<Component*> components_;    // creation order; null once removed
    // The components with an Update / FixedUpdate of their own, in creation order: a frame walks
    // only these, so objects that only sit in the room cost nothing per frame.
    std::vector<Component*> updaters_, fixedUpdaters_;
    bool garbage_ = false;
    std::vector<Transform*> changed_;        // null where a transform went away meanwhile
    std::vector<GameObject*> destroyStack_;  // children waiting for DestroyNow, deepest last
    std::vector<GameObject*> batch_;         // DestroyChildrenImmediate's list
    bool gatheringKills_ = false;            // tween kills of objects destroyed outside a frame
    std::vector<Component*> startQueue_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<Timer> timers_, newTimers_;
    std::vector<std::pair<int, std::function<void()>>> flushHooks_;
    std::vector<std::pair<int, std::function<void(bool)>>> pauseListeners_;
    std::vector<std::pair<int, std::function<void(GameObject*)>>> destroyListeners_;
    std::function<void(float)> physicsStep_;
    std::function<void()> render_;
    double fixedAccumulator_ = 0;
    uint64_t garbageCollections_ = 0;
    uint64_t nextObjectId_ = 1, nextComponentOrder_ = 1, nextTimerId_ = 1;
    int nextHookId_ = 1;
    bool paused_ = false;
    bool quitRequested_ = false;
    bool shutDown_ = false;
    bool flushingAll_ = false;
    bool inFrame_ = false;
    Engine* previous_ = nullptr;
};

// Shorthands for game code.
inline Engine& engine() { return Engine::Get(); }
inline Time& time() { return Engine::Get().time(); }
GameObject* NewObject(std::string name, Transform* parent = nullptr);
void Destroy(GameObject* go);

}  // namespace pb
