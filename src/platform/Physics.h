#pragma once
// A small box world for grid rooms: box colliders (solid or trigger) whose world bounds follow
// their transforms, rigid bodies with freeze constraints, ray and box casts, and trigger
// enter / stay / exit dispatch after every physics step.
//
// Rules the maze relies on:
//  - world bounds: quarter turns about the vertical axis swap extents exactly; any other rotation
//    takes the enclosing box;
//  - a cast starting inside (or overlapping) a box does not hit it; trigger volumes are hit;
//    at equal distance a solid box wins over a trigger; otherwise the nearest hit wins;
//  - boxes that only touch (less than kContactSlop of overlap on some axis) do not overlap, so a
//    tile's trigger and the furniture or tile beside it never pair up;
//  - objects on layer kIgnoreRaycastLayer are skipped by casts with the default mask.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/Object.h"

namespace pb {

class Engine;
class PhysicsWorld;
class Rigidbody;

inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
inline constexpr uint32_t kAllLayers = ~0u;
// Overlap needed on every axis before two boxes count as touching each other.
inline constexpr float kContactSlop = 1e-4f;

struct Bounds {
    Vector3 min, max;
    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 size() const { return max - min; }
    Vector3 extents() const { return (max - min) * 0.5f; }
    bool Contains(Vector3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
    // Overlap by more than slop on every axis.
    bool Overlaps(const Bounds& o, float slop = kContactSlop) const {
        return std::min(max.x, o.max.x) - std::max(min.x, o.min.x) > slop &&
               std::min(max.y, o.max.y) - std::max(min.y, o.min.y) > slop &&
               std::min(max.z, o.max.z) - std::max(min.z, o.min.z) > slop;
    }
    bool operator==(const Bounds&) const = default;
};

// Freeze flags of a rigid body.
enum RigidbodyConstraints : int {
    RigidbodyConstraintsNone = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

// A body the world moves by its velocity each step, leaving frozen axes alone. The maze moves
// its bodies by their transforms; the constraints then only guard against the world's own push.
class Rigidbody : public Component {
public:
    int constraints = RigidbodyConstraintsNone;
    bool isKinematic = false;
    bool useGravity = false;  // a grid room has nothing to fall onto: off unless asked
    Vector3 velocity;
    Vector3 angularVelocity;  // degrees per second about the world axes

    bool IsFrozen(int flag) const { return (constraints & flag) == flag; }

    void Awake() override;
    void OnDestroy() override;
};

class Collider : public Component {
public:
    bool isTrigger = false;
    // World-space box this collider covers now (computed from the transform).
    virtual Bounds ComputeBounds() const = 0;
    Rigidbody* attachedRigidbody() const { return gameObject()->GetComponentInParent<Rigidbody>(); }

    void Awake() override;
    void OnDestroy() override;
    Collider* AsCollider() override { return this; }

protected:
    // The shape's own numbers, so the world notices when they change.
    // At most 8 numbers; returns how many were written.
    virtual int Shape(float* out) const = 0;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    uint32_t slot_ = 0;
};

class BoxCollider : public Collider {
public:
    Vector3 center;
    Vector3 size{1, 1, 1};
    Bounds ComputeBounds() const override;

protected:
    int Shape(float* out) const override;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    float distance = 0;
    Vector3 normal;
    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
    GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
};

// The enclosing world box of a box of half extents h at position p turned by q (scaled by s).
Bounds EnclosingBounds(Vector3 p, Quaternion q, Vector3 halfExtents);

class PhysicsWorld : public Component {
public:
    // The world of an engine: installs one (a hidden object, the engine's physics step and a
    // destroy listener) the first time it is asked for.
    static PhysicsWorld& Of(Engine& e);
    static PhysicsWorld* Find(const Engine& e);
    static PhysicsWorld& Install(Engine& e) { return Of(e); }

    Vector3 gravity{0, -9.81f, 0};
    // Queries see colliders where the last step (or SyncTransforms) found them, and colliders
    // made since then at once. On: every query first brings every moved collider up to date
    // (one pass over the colliders per query).
    bool autoSyncTransforms = false;

    // One physics step: moves bodies, brings the colliders' bounds up to date, then dispatches
    // trigger enter, stay and exit to the components of both objects of each pair.
    //
    // Only colliders at or below a transform the engine reports as changed (set, reparented,
    // activated or deactivated) are looked at, so a step costs nothing for a room that stands
    // still. A collider's shape numbers, trigger flag and layer changed later are noticed when its
    // object next moves, or by SyncTransforms.
    //
    // A collider on a moving rigid body is swept: a trigger it passes through within one step
    // (entering and leaving it between two steps) gets enter and then exit in this step, before
    // the other enters, in the order the sweep met them. So a fast body never skips a trigger.
    void Step(float dt);
    // Brings every collider up to date with its transform now (looks at all of them).
    void SyncTransforms();

    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit = nullptr,
                 float maxDistance = std::numeric_limits<float>::infinity(), uint32_t layerMask = kDefaultRaycastLayers,
                 bool hitTriggers = true);
    // Sweeps a box of halfExtents turned by orientation (its enclosing box) along direction.
    bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit* hit = nullptr,
                 Quaternion orientation = Quaternion::Identity(),
                 float maxDistance = std::numeric_limits<float>::infinity(), uint32_t layerMask = kDefaultRaycastLayers,
                 bool hitTriggers = true);
    std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                      Quaternion orientation = Quaternion::Identity(), uint32_t layerMask = kAllLayers,
                                      bool hitTriggers = true);

    // Inspection.
    size_t colliderCount() const;
    size_t pairCount() const;
    bool AreTouching(const Collider* a, const Collider* b) const;

    void Add(Collider* c);
    void Remove(Collider* c);
    void AddBody(Rigidbody* b);
    void RemoveBody(Rigidbody* b);
    void RemoveObject(GameObject* go);

    void OnDestroy() override;

private:
    // Compared bytewise: always made with memset first, so padding compares too.
    struct Snap {
        const Transform* parent;
        uint32_t version;  // of the collider's transform
        float shape[8];
        int32_t layer;
        uint8_t active, trigger, valid, pad;
    };
    struct Entry {
        Collider* c = nullptr;
        uint32_t gen = 0;
        bool live = false;
        bool active = false;  // takes part in queries and pairs
        bool inGrid = false;
        bool changed = false;
        Bounds b;
        int cx0 = 0, cz0 = 0, cx1 = -1, cz1 = -1;  // grid cells held
        uint32_t stamp = 0;
        Snap snap{};       // what the bounds were computed from
        int8_t body = -1;  // rides a moving rigid body (swept): 1, 0, or -1 not known yet
        std::vector<uint32_t> partners;
    };

    bool Validate(Entry& e);
    void Settle();
    void SyncChanged();
    void Touch(uint32_t slot);
    void SweepCrossings(uint32_t slot, const Bounds& from);
    void SyncForQuery();
    bool Unchanged(const Entry& e);
    bool AncestorsChanged(const Transform* t);
    void Snapshot(const Entry& e, Snap& out) const;
    void GridInsert(uint32_t slot);
    void GridErase(uint32_t slot);
    void GridGrow(const Bounds& b);
    template <typename Fn>
    void ForCandidates(const Bounds& region, Fn&& fn);
    bool Cast(const Bounds& castBox, Vector3 direction, RaycastHit* hit, float maxDistance, uint32_t layerMask,
              bool hitTriggers, bool isRay);
    void DropPairsOf(uint32_t slot, std::vector<uint64_t>* gone);
    void Deliver(uint32_t slot, uint32_t gen, uint32_t otherSlot, uint32_t otherGen, int kind);
    bool Alive(uint32_t slot, uint32_t gen) const;

    std::vector<Entry> entries_;
    std::vector<uint32_t> freeSlots_;
    std::vector<uint32_t> deadSlots_;  // removed, free once no pair names them (Settle)
    bool pairsStale_ = false;          // pairs_ may hold pairs of removed colliders
    std::vector<Rigidbody*> bodies_;
    std::vector<uint64_t> pairs_;  // sorted (lo slot << 32 | hi slot)
    // Grid over x/z, one unit per cell.
    float cell_ = 1.f;
    int gx0_ = 0, gz0_ = 0, gw_ = 0, gh_ = 0;
    std::vector<std::vector<uint32_t>> grid_;
    std::vector<uint32_t> big_;  // colliders too large for the grid
    // Colliders in the grid (big list included), and how many of them were removed since the
    // last Settle, their cells still held.
    size_t gridHeld_ = 0, gridDead_ = 0;
    uint32_t stamp_ = 0;
    std::vector<uint32_t> changedList_;
    std::vector<uint32_t> newSlots_;
    std::vector<uint64_t> gens_;
    std::vector<uint64_t> gone_, fresh_, enters_, exits_, stays_, merged_;
    std::vector<Transform*> changedTransforms_, walk_;
    // Bounds of the changed colliders before this step's sync, for the sweep.
    std::vector<std::pair<uint32_t, Bounds>> before_;
    struct Crossing {
        float t;  // how far along the sweep (0..1) it was met
        uint64_t key;
    };
    std::vector<Crossing> crossings_;
    std::vector<uint64_t> crossed_;
    std::vector<uint64_t> stayPairs_;            // the pairs that get stay
    uint64_t pairsVersion_ = 0;                  // goes up with every change of pairs_
    uint64_t stayFrom_ = ~0ull, stayHooks_ = 0;  // what stayPairs_ was made from
    bool dispatching_ = false;
    // Per pass: ancestors already checked, and whether they moved; kept: their last numbers.
    std::vector<std::pair<const Transform*, bool>> memo_;
    struct Trs {
        const Transform* parent;
        uint32_t version;
    };
    std::vector<std::pair<const Transform*, Trs>> ancestors_;
};

// Shorthands on the current engine's world.
namespace physics {
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit = nullptr,
             float maxDistance = std::numeric_limits<float>::infinity(), uint32_t layerMask = kDefaultRaycastLayers);
bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit* hit = nullptr,
             Quaternion orientation = Quaternion::Identity(),
             float maxDistance = std::numeric_limits<float>::infinity(), uint32_t layerMask = kDefaultRaycastLayers);
}  // namespace physics

}  // namespace pb
