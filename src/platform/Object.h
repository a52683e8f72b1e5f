#pragma once
// The scene graph: objects with a transform, components and activation.
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/Math.h"
#include "platform/ObjectPool.h"

namespace pb {

class GameObject;
class Component;
class Collider;
class Engine;
class Transform;

// Trigger hooks, as bits.
inline constexpr uint8_t kTriggerEnter = 1, kTriggerStay = 2, kTriggerExit = 4;
template <typename T>
constexpr uint8_t TriggerHooksOf();
// Per-frame hooks, as bits: the frame walks only the components that have them.
inline constexpr uint8_t kUpdateHook = 1, kFixedUpdateHook = 2;
template <typename T>
constexpr uint8_t FrameHooksOf();

// Objects and components live in their engine's pool (ObjectPool.h); these give them back.
struct PoolDelete {
    void operator()(Component* c) const noexcept;
    void operator()(GameObject* go) const noexcept;
};
using ComponentPtr = std::unique_ptr<Component, PoolDelete>;
using GameObjectPtr = std::unique_ptr<GameObject, PoolDelete>;

// The lists an object keeps (its components, its children) take their room from the engine's
// pool too: a floor tile's lists are no blocks of the general heap.
template <typename T>
class PoolAllocator {
public:
    using value_type = T;
    explicit PoolAllocator(SlabPool* pool) noexcept : pool_(pool) {}
    template <typename U>
    PoolAllocator(const PoolAllocator<U>& o) noexcept : pool_(o.pool()) {}
    T* allocate(size_t n) { return static_cast<T*>(pool_->Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t) noexcept { SlabPool::Free(p); }
    SlabPool* pool() const noexcept { return pool_; }
    friend bool operator==(const PoolAllocator& a, const PoolAllocator& b) noexcept { return a.pool_ == b.pool_; }

private:
    SlabPool* pool_;
};
using ComponentList = std::vector<ComponentPtr, PoolAllocator<ComponentPtr>>;
using ChildList = std::vector<Transform*, PoolAllocator<Transform*>>;

class Transform {
public:
    Transform(GameObject* owner, SlabPool* pool) : go_(owner), children_(PoolAllocator<Transform*>(pool)) {}
    GameObject* gameObject() const { return go_; }

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p) { localPosition_ = p, Touch(); }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) { localRotation_ = q, Touch(); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s) { localScale_ = s, Touch(); }
    Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e), Touch(); }
    // Goes up whenever the local numbers or the parent are set (even to what they were), so
    // a watcher can tell "maybe moved" from "certainly not" without comparing the numbers.
    uint32_t version() const { return version_; }
    // Tells the engine that this object (or something below it) may have moved or changed its
    // activation, without touching the numbers: the physics world looks only at what was told.
    void MarkChanged() {
        if (!queued_) Queue();
    }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    void Translate(Vector3 worldDelta) { SetPosition(position() + worldDelta); }

    Transform* parent() const { return parent_; }
    // Keeps the world position, rotation and scale unless told otherwise.
    void SetParent(Transform* p, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(children().size()); }
    Transform* GetChild(int i) const;
    const ChildList& children() const {
        if (holes_) Compact();
        return children_;
    }
    // "a/b/c": a direct child named a, its child b, ...
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int i);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    bool IsChildOf(const Transform* other) const;

private:
    friend class GameObject;
    friend class Engine;
    void Touch() {
        ++version_;
        if (!queued_) Queue();
    }
    void Queue();
    // A child destroyed leaves a hole, closed the next time the list is read: a room's children
    // destroyed one by one cost one pass, not one pass each.
    void RemoveChildLeavingHole(Transform* child);
    void Compact() const;
    void RenumberChildren() const;
    GameObject* go_;
    Transform* parent_ = nullptr;
    mutable ChildList children_;
    mutable size_t holes_ = 0;
    mutable size_t siblingSlot_ = 0;  // where in the parent's list, while it has holes
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    uint32_t version_ = 0;
    bool queued_ = false;     // in the engine's list of changed transforms
    uint32_t queueSlot_ = 0;  // where in that list
};

class GameObject {
public:
    GameObject(Engine* engine, std::string name, uint64_t id);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    uint64_t id() const { return id_; }
    Engine& engine() const { return *engine_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool destroyed() const { return destroyed_; }  // Destroy was called; gone at the end of the frame
    bool dontDestroyOnLoad = false;
    bool hidden = false;  // not shown in dumps or found by name (service holders)

    template <typename T, typename... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        static_assert(alignof(T) <= 16, "components are stored 16-byte aligned");
        void* mem = ComponentMemory(sizeof(T));
        T* raw;
        try {
            raw = new (mem) T(std::forward<A>(args)...);
        } catch (...) {
            FreeComponentMemory(mem);
            throw;
        }
        Attach(ComponentPtr(raw), TriggerHooksOf<T>(), FrameHooksOf<T>());
        return raw;
    }
    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = As<T>(c.get()); t && !IsRemoved(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = As<T>(c.get()); t && !IsRemoved(c.get())) out.push_back(t);
        return out;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (auto* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    const ComponentList& components() const { return components_; }
    // Trigger hooks (kTriggerEnter | kTriggerStay | kTriggerExit) some component of this object
    // listens for; the physics step passes over objects without the one it is calling.
    uint8_t triggerHooks() const { return triggerHooks_; }
    // Goes up whenever some object gains or gives up a trigger hook.
    static uint64_t triggerHooksVersion();

private:
    friend class Engine;
    friend class Transform;
    friend class Component;
    // A final class has no kinds below it: its exact type answers, without the cast's walk
    // of the class tree (a floor tile looks up its look and its tile this way).
    template <typename T>
    static T* As(Component* c);  // below, where Component is complete
    void* ComponentMemory(size_t size);
    static void FreeComponentMemory(void* p) noexcept;
    void Attach(ComponentPtr c, uint8_t triggerHooks, uint8_t frameHooks);
    void RefreshTriggerHooks();
    bool IsRemoved(const Component* c) const;
    void RefreshActive(bool parentActive);

    Engine* engine_;
    uint64_t id_;
    size_t slot_ = 0;  // place in the engine's object list
    Transform transform_;
    ComponentList components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyed_ = false;
    uint8_t triggerHooks_ = 0;
};

// Behaviour on an object. The engine calls the hooks; every hook is optional.
class Component {
public:
    virtual ~Component() = default;
    GameObject* gameObject() const { return go_; }
    Transform& transform() const { return go_->transform(); }
    Engine& engine() const { return go_->engine(); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const { return enabled_ && go_->activeInHierarchy() && !removed_; }
    bool started() const { return started_; }
    uint8_t triggerHooks() const { return triggerHooks_; }
    uint8_t frameHooks() const { return frameHooks_; }

    // Hooks, by their timing.
    virtual void Awake() {}  // when created (or first activated)
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}        // before the first frame it is active in
    virtual void Update() {}       // each frame
    virtual void FixedUpdate() {}  // each physics step
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnDestroy() {}
    // Around a change of the object's parent (its own components only).
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    // The collider this component is, if it is one (found without a cast).
    virtual Collider* AsCollider() { return nullptr; }

    // A component whose stay hook does nothing most of the time turns it off meanwhile, so the
    // physics step does not call it for every contact it holds (on by default when overridden).
    void ListenForStay(bool on);

    // Calls fn after delay seconds of game time, then every rate seconds (rate <= 0: once).
    void Invoke(const std::string& name, float delay, std::function<void()> fn);
    void InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> fn);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    // Runs fn after n frames / after seconds (game or real time); cancelled with the component.
    void WaitFrames(int frames, std::function<void()> fn);
    void WaitSeconds(float seconds, std::function<void()> fn, bool realtime = false);
    void StopAllRoutines();

    // Functions run when the component goes away (subscriptions, tween links, ...).
    void OnRemoved(std::function<void()> fn) {
        if (!onRemoved_) onRemoved_ = std::make_unique<std::vector<std::function<void()>>>();
        onRemoved_->push_back(std::move(fn));
    }

protected:
    // Hooks of the engine's own shapes (component singletons); run before Awake / after OnDestroy.
    virtual void InternalCreated() {}
    virtual void InternalDestroyed() {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* go_ = nullptr;
    uint64_t order_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledCalled_ = false;
    bool started_ = false;
    bool removed_ = false;
    uint8_t triggerHooks_ = kTriggerEnter | kTriggerStay | kTriggerExit;
    uint8_t frameHooks_ = kUpdateHook | kFixedUpdateHook;
    mutable bool hasTimers_ = false;  // some timer or wait was ever added for it
    uint32_t listSlot_ = 0;           // place in the engine's component list
    std::unique_ptr<std::vector<std::function<void()>>> onRemoved_;  // made on first use
};

template <typename T>
T* GameObject::As(Component* c) {
    if constexpr (std::is_final_v<T>) return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    else return dynamic_cast<T*>(c);
}

// Which trigger hooks T (or a class between it and Component) declares: a hook nobody overrides
// is still Component's own member, so its pointer type names Component.
template <typename T>
constexpr uint8_t TriggerHooksOf() {
    using Hook = void (Component::*)(Collider*);
    return (std::is_same_v<decltype(&T::OnTriggerEnter), Hook> ? 0 : kTriggerEnter) |
           (std::is_same_v<decltype(&T::OnTriggerStay), Hook> ? 0 : kTriggerStay) |
           (std::is_same_v<decltype(&T::OnTriggerExit), Hook> ? 0 : kTriggerExit);
}

// Which per-frame hooks T (or a class between it and Component) declares, the same way.
template <typename T>
constexpr uint8_t FrameHooksOf() {
    using Hook = void (Component::*)();
    return (std::is_same_v<decltype(&T::Update), Hook> ? 0 : kUpdateHook) |
           (std::is_same_v<decltype(&T::FixedUpdate), Hook> ? 0 : kFixedUpdateHook);
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* c = GetComponent<T>()) return c;
    for (Transform* ch : transform_.children())
        if (auto* c = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    std::function<void(const GameObject*)> walk = [&](const GameObject* g) {
        if (!includeInactive && !g->activeInHierarchy()) return;
        for (T* c : g->GetComponents<T>()) out.push_back(c);
        for (Transform* ch : g->transform().children()) walk(ch->gameObject());
    };
    walk(this);
    return out;
}

}  // namespace pb
