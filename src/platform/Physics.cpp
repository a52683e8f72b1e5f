/*
 * Tracks an engine's colliders as axis-aligned boxes in a flat x/z grid, answers ray casts, box
 * casts and overlap queries against them, and calls trigger hooks when pairs start, keep or stop
 * overlapping. Colliders register on Awake and get a numbered slot; a sync turns their transforms
 * into bounds, and both queries and Step find neighbours through ForCandidates. Step moves the
 * bodies, syncs, pairs up what changed, compares old and new pairs, then runs the hooks. The pairs
 * live in one sorted list of keys and again in the partner list of each side, and both must agree.
 * Removed colliders leave traces that Settle clears before their slots may be used again.
 */
#include "platform/Physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace pb {
namespace {

// One world per engine; a tool may run an engine of its own while another exists.
std::vector<std::pair<const Engine*, PhysicsWorld*>>& Worlds() {
    // The pointers own nothing: an entry is added by PhysicsWorld::Of and taken out by
    // PhysicsWorld::OnDestroy.
    static std::vector<std::pair<const Engine*, PhysicsWorld*>> w;
    return w;
}

// Colliders covering more cells than this live in one list every query looks at.
constexpr long kMaxCellsPerCollider = 4096;
// Spare cells added on each side when the grid grows, so a collider creeping outwards does not
// have the whole table rebuilt at each cell it enters.
constexpr int kGridMargin = 8;

// Guards the grid: cell numbers come from casting floats to int, which is undefined for NaN and
// infinity.
bool Finite(const Bounds& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.min.z) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y) && std::isfinite(b.max.z);
}
// Matrix entries this close to 0 or 1 are taken as exact, so quarter turns swap extents exactly.
float Snap(float v) {
    // Works on the magnitude, so the result is never negative: -0.9999999 gives 1, and the 4e-8
    // that a float cosine of 90 degrees leaves behind gives 0.
    float a = std::fabs(v);
    if (a < 1e-6f) return 0.f;
    if (std::fabs(1.f - a) < 1e-6f) return 1.f;
    return a;
}
// The same key for either order of the two slots, with the smaller one in the upper half: slots 7
// and 3 give 3 above and 7 below. Sorted keys are therefore ordered by smaller slot, then larger.
uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}
// The smaller slot of a key, which sits in its upper 32 bits.
uint32_t Lo(uint64_t k) { return static_cast<uint32_t>(k >> 32); }
uint32_t Hi(uint64_t k) { return static_cast<uint32_t>(k & 0xffffffffu); }

}  // namespace

// The axis-aligned box around a turned box: each world extent sums the half extents weighted by
// how far the box's own axes lean that way. Half extents (1, 2, 3) turned 90 degrees about y give
// exactly (3, 2, 1); (1, 1, 1) turned 45 degrees about y gives about (1.41, 1, 1.41). The
// quaternion is normalized first, since its length would otherwise distort the axes.
Bounds EnclosingBounds(Vector3 p, Quaternion q, Vector3 h) {
    q = q.Normalized();
    Vector3 cx = q * Vector3{1, 0, 0}, cy = q * Vector3{0, 1, 0}, cz = q * Vector3{0, 0, 1};
    h = {std::fabs(h.x), std::fabs(h.y), std::fabs(h.z)};
    Vector3 e{Snap(cx.x) * h.x + Snap(cy.x) * h.y + Snap(cz.x) * h.z,
              Snap(cx.y) * h.x + Snap(cy.y) * h.y + Snap(cz.y) * h.z,
              Snap(cx.z) * h.x + Snap(cy.z) * h.y + Snap(cz.z) * h.z};
    return {p - e, p + e};
}

// ---- components -------------------------------------------------------------------------

void Rigidbody::Awake() { PhysicsWorld::Of(engine()).AddBody(this); }
// Asks with Find, as Of would build a new world in an engine that is being torn down after its
// world has gone.
void Rigidbody::OnDestroy() {
    if (auto* w = PhysicsWorld::Find(engine())) w->RemoveBody(this);
}

// Hands out a slot and nothing more; the bounds are worked out by the next query or step, so
// fields set right after the component was added still count.
void Collider::Awake() { PhysicsWorld::Of(engine()).Add(this); }
// world_ is null when the collider was already removed or the world went first, so the two may be
// destroyed in either order.
void Collider::OnDestroy() {
    if (world_) world_->Remove(this);
}

// The size is scaled and halved, while the centre goes through the whole transform: size (2, 2, 2)
// under scale (1, 3, 1) gives half extents (1, 3, 1). A negative scale does no harm, because
// EnclosingBounds takes magnitudes.
Bounds BoxCollider::ComputeBounds() const {
    const Transform& t = transform();
    Vector3 s = t.lossyScale();
    Vector3 half = Vector3::Scale(s, size) * 0.5f;
    return EnclosingBounds(t.TransformPoint(center), t.rotation(), half);
}

// The values whose change must lead to new bounds. Callers pass a zeroed buffer and compare all of
// it, so the floats not written here match. A new field that ComputeBounds reads has to be written
// here as well, or changing it goes unnoticed.
int BoxCollider::Shape(float* out) const {
    out[0] = center.x, out[1] = center.y, out[2] = center.z;
    out[3] = size.x, out[4] = size.y, out[5] = size.z;
    return 6;
}

// ---- the world ----------------------------------------------------------------------------

PhysicsWorld* PhysicsWorld::Find(const Engine& e) {
    // Null until Of has made a world for this engine, and again once that world is destroyed.
    for (auto& [eng, w] : Worlds())
        if (eng == &e) return w;
    return nullptr;
}

// Builds the world on first use, as a component on an object of its own, and connects it to the
// engine's step and to its notices of destroyed objects.
PhysicsWorld& PhysicsWorld::Of(Engine& e) {
    if (auto* w = Find(e)) return *w;
    GameObject* go = e.CreateObject("PhysicsWorld");
    go->hidden = true;
    go->dontDestroyOnLoad = true;
    auto* w = go->AddComponent<PhysicsWorld>();
    Worlds().emplace_back(&e, w);
    Engine* ep = &e;
    // The callbacks keep the engine and look the world up at each call, so once the world is
    // destroyed they do nothing instead of following a dangling pointer.
    e.SetPhysicsStep([ep](float dt) {
        if (auto* world = Find(*ep)) world->Step(dt);
    });
    e.AddDestroyListener([ep](GameObject* g) {
        if (auto* world = Find(*ep)) world->RemoveObject(g);
    });
    return *w;
}

void PhysicsWorld::OnDestroy() {
    // Colliders that outlive the world must forget it, or their own OnDestroy would call into
    // freed memory.
    for (auto& e : entries_)
        if (e.live && e.c) e.c->world_ = nullptr;
    entries_.clear();
    pairs_.clear();
    freeSlots_.clear();
    deadSlots_.clear();
    grid_.clear();
    big_.clear();
    gw_ = gh_ = 0;
    gridHeld_ = gridDead_ = 0;
    pairsStale_ = false;
    ++pairsVersion_;
    bodies_.clear();
    auto& ws = Worlds();
    ws.erase(std::remove_if(ws.begin(), ws.end(), [this](auto& p) { return p.second == this; }), ws.end());
}

// Counts colliders, not slots: entries_ also holds free slots and ones waiting for Settle.
// Disabled colliders are included.
size_t PhysicsWorld::colliderCount() const {
    size_t n = 0;
    for (auto& e : entries_)
        if (e.live) ++n;
    return n;
}

void PhysicsWorld::Add(Collider* c) {
    if (!c || c->world_ == this) return;
    Settle();  // no slot is handed out again while a pair may still name it
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(entries_.size());
        entries_.emplace_back();
    }
    Entry& e = entries_[slot];
    e.c = c;
    // The generation tells this tenant of the slot from earlier ones: a slot and generation noted
    // before the reuse fail in Alive. The changed flag is left as it is, because the slot may
    // still stand in changedList_ from its last tenant and must not be listed twice.
    e.gen += 1;
    e.live = true;
    e.active = false;
    e.inGrid = false;
    // Clears valid along with the rest, so the next Validate finds a difference and computes the
    // bounds.
    std::memset(static_cast<void*>(&e.snap), 0, sizeof e.snap);
    e.partners.clear();
    // -1 means not asked yet; SweepCrossings fills it in.
    e.body = -1;
    c->world_ = this;
    c->slot_ = slot;
    newSlots_.push_back(slot);
}

void PhysicsWorld::Remove(Collider* c) {
    if (!c || c->world_ != this) return;
    uint32_t slot = c->slot_;
    c->world_ = nullptr;
    // Guards against a slot number that no longer belongs to this collider, which would tear out
    // another one's entry.
    if (slot >= entries_.size() || entries_[slot].c != c) return;
    // A collider that goes away takes its pairs with it; nobody is told. A room torn down drops
    // thousands of pairs: the sorted list is swept once for all of them (Settle), before the
    // next step, query or new collider, unless hooks of this step are running on it.
    Entry& e = entries_[slot];
    // Between hooks nothing may wait: Add can hand this slot out again within the same dispatch,
    // and AreTouching reads pairs_ directly, so pairs and cells are cleared at once.
    if (dispatching_) {
        DropPairsOf(slot, nullptr);
        GridErase(slot);
    } else {
        // Partner lists are put right immediately, while the keys stay in pairs_ until Settle;
        // that is why pairCount and Settle look at the live flags.
        for (uint32_t p : e.partners) {
            auto& pp = entries_[p].partners;
            pp.erase(std::remove(pp.begin(), pp.end(), slot), pp.end());
            pairsStale_ = true;
        }
        e.partners.clear();
        // Its grid cells are let go in Settle too: when a whole room goes, every cell is emptied
        // at once there, without looking into the cells one collider at a time.
        if (e.inGrid) ++gridDead_;
    }
    e.live = false;
    e.active = false;
    e.c = nullptr;
    std::memset(static_cast<void*>(&e.snap), 0, sizeof e.snap);
    // Not free yet: cells and pair keys may still name the slot, so it waits here for Settle.
    deadSlots_.push_back(slot);
}

// The order matters. Dead pairs and cells are recognized by their slots being dead, so the slots
// go to freeSlots_ last; one reused earlier would make an old key look alive.
void PhysicsWorld::Settle() {
    if (pairsStale_) {
        pairsStale_ = false;
        std::erase_if(pairs_, [this](uint64_t k) { return !entries_[Lo(k)].live || !entries_[Hi(k)].live; });
        ++pairsVersion_;
    }
    if (gridDead_ > 0) {
        // gridHeld_ still counts the dead ones, so equal numbers mean that nobody living is left.
        // With 3000 held and 3000 dead all cells are cleared in one go; with 3000 held and 10 dead
        // those ten are erased one by one, each lowering gridHeld_ itself.
        if (gridDead_ == gridHeld_) {
            // Nobody left in the grid: the cells are emptied without reading them.
            for (auto& cellList : grid_) cellList.clear();
            big_.clear();
            for (uint32_t s : deadSlots_) entries_[s].inGrid = false;
            gridHeld_ = 0;
        } else {
            for (uint32_t s : deadSlots_) GridErase(s);
        }
        gridDead_ = 0;
    }
    freeSlots_.insert(freeSlots_.end(), deadSlots_.begin(), deadSlots_.end());
    deadSlots_.clear();
}

// Cannot settle, being const, so while stale keys remain it counts those with both sides alive.
size_t PhysicsWorld::pairCount() const {
    if (!pairsStale_) return pairs_.size();
    return static_cast<size_t>(std::count_if(
        pairs_.begin(), pairs_.end(), [this](uint64_t k) { return entries_[Lo(k)].live && entries_[Hi(k)].live; }));
}

// Takes the colliders out when the engine reports the object destroyed. Their own OnDestroy later
// finds world_ null and does nothing.
void PhysicsWorld::RemoveObject(GameObject* go) {
    if (!go) return;
    for (const auto& comp : go->components())
        if (Collider* c = comp->AsCollider()) Remove(c);
}

void PhysicsWorld::AddBody(Rigidbody* b) {
    for (auto& e : entries_) e.body = -1;  // which colliders ride a body: asked again
    // Listed once, however often it is added: a second entry would move the body twice per step.
    if (std::find(bodies_.begin(), bodies_.end(), b) == bodies_.end()) bodies_.push_back(b);
}
void PhysicsWorld::RemoveBody(Rigidbody* b) {
    for (auto& e : entries_) e.body = -1;
    bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), b), bodies_.end());
}

bool PhysicsWorld::Alive(uint32_t slot, uint32_t gen) const {
    return slot < entries_.size() && entries_[slot].live && entries_[slot].gen == gen;
}

// Answers from the last step's pairs without syncing, so moves made since do not show. Two solid
// colliders are never paired and give false however much they overlap. Keys of removed colliders
// do not matter, as world_ has ruled those out already.
bool PhysicsWorld::AreTouching(const Collider* a, const Collider* b) const {
    if (!a || !b || a->world_ != this || b->world_ != this) return false;
    return std::binary_search(pairs_.begin(), pairs_.end(), PairKey(a->slot_, b->slot_));
}

// ---- keeping bounds current --------------------------------------------------------------

void PhysicsWorld::Snapshot(const Entry& e, Snap& out) const {
    // Zeroes the shape floats that Shape leaves alone, which Unchanged compares too.
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    const Collider* c = e.c;
    const GameObject* go = c->gameObject();
    out.active = c->isActiveAndEnabled() && !go->destroyed() ? 1 : 0;
    out.trigger = c->isTrigger ? 1 : 0;
    out.valid = 1;
    out.layer = go->layer;
    c->Shape(out.shape);
    const Transform* t = &go->transform();
    // Just the object's own link and version are noted; moves further up the tree are found by
    // AncestorsChanged.
    out.parent = t->parent();
    out.version = t->version();
}

// Tells whether t or anything above it moved since it was last looked at. ancestors_ remembers
// what was last seen and is overwritten on the first look, so memo_ keeps the answer for the rest
// of the sync; without it the second child of a moved parent would be told that nothing happened.
bool PhysicsWorld::AncestorsChanged(const Transform* t) {
    if (!t) return false;
    for (auto& [tr, changed] : memo_)
        if (tr == t) return changed;
    Trs now{t->parent(), t->version()};
    // An ancestor not seen before counts as moved, which costs one needless refresh but misses
    // nothing.
    bool changed = true;
    bool known = false;
    for (auto& [tr, trs] : ancestors_)
        if (tr == t) {
            known = true;
            changed = !(trs.parent == now.parent && trs.version == now.version);
            trs = now;
            break;
        }
    if (!known) ancestors_.emplace_back(t, now);
    // The call stands left of the || so that it always runs: the records further up must be
    // refreshed even when the answer is already yes, or they would read as moved in a later sync.
    changed = AncestorsChanged(t->parent()) || changed;
    memo_.emplace_back(t, changed);
    return changed;
}

bool PhysicsWorld::Unchanged(const Entry& e) {
    // Field by field, cheapest first: this runs for every collider every step.
    const Snap& was = e.snap;
    const Collider* c = e.c;
    const GameObject* go = c->gameObject();
    const Transform& t = go->transform();
    if (!was.valid || was.version != t.version() || was.parent != t.parent() || was.layer != go->layer ||
        was.trigger != (c->isTrigger ? 1 : 0) || was.active != (c->isActiveAndEnabled() && !go->destroyed() ? 1 : 0))
        return false;
    float shape[8] = {};
    c->Shape(shape);
    // Compares bits, not values: a NaN size equals itself here, so a collider left out for its
    // bounds is not computed and warned about again at each sync.
    if (std::memcmp(shape, was.shape, sizeof shape) != 0) return false;
    return !AncestorsChanged(t.parent());
}

// Brings one entry up to date and returns whether anything had to be redone, which may be true
// although the bounds come out the same. e must be an element of entries_, since its slot is
// worked out from its address.
bool PhysicsWorld::Validate(Entry& e) {
    if (Unchanged(e)) return false;
    Snapshot(e, e.snap);
    bool active = e.snap.active != 0;
    GridErase(static_cast<uint32_t>(&e - entries_.data()));
    // Stays false for a disabled collider and for one without finite bounds; queries and pairing
    // skip both.
    e.active = false;
    if (active) {
        Bounds b = e.c->ComputeBounds();
        if (!Finite(b)) {
            log::Warn("collider of {} has no finite bounds; left out", e.c->gameObject()->name);
        } else {
            e.b = b;
            e.active = true;
            GridInsert(static_cast<uint32_t>(&e - entries_.data()));
        }
    }
    return true;
}

void PhysicsWorld::SyncForQuery() {
    // A query made inside a hook sees the bounds this step began dispatching with. Moves and new
    // colliders wait until the hooks are done, while removed ones are gone at once.
    if (dispatching_) return;
    Settle();
    if (autoSyncTransforms) return SyncTransforms();
    // Colliders made since the last step are seen at once; moves wait for the step.
    for (uint32_t s : newSlots_) {
        if (s >= entries_.size() || !entries_[s].live) continue;
        Entry& e = entries_[s];
        if (Validate(e) && !e.changed) {
            // The query needs the bounds now, but pairs are made in Step alone, so the slot is
            // left on the list for it. The flag keeps it from being listed twice.
            e.changed = true;
            changedList_.push_back(s);
        }
    }
    newSlots_.clear();
}

void PhysicsWorld::Touch(uint32_t slot) {
    if (slot >= entries_.size() || !entries_[slot].live) return;
    Entry& e = entries_[slot];
    bool had = e.active;
    // Copied before Validate overwrites the bounds; this is where the sweep for passed triggers
    // starts.
    Bounds was = e.b;
    if (Validate(e) && !e.changed) {
        e.changed = true;
        changedList_.push_back(slot);
        // A collider just enabled has no path to sweep. As changed stays set until the step,
        // several syncs before it record the first position alone, and the sweep covers the whole
        // way.
        if (had && e.active) before_.emplace_back(slot, was);
    }
}

void PhysicsWorld::SyncTransforms() {
    // Appends: a query between steps may find changes that the next step still has to pair up.
    memo_.clear();
    // Ancestors seen long ago may be gone: forget them now and then (they read as moved once).
    if (ancestors_.size() > 4 * entries_.size() + 64) ancestors_.clear();
    // Emptied here so that the next SyncChanged does not walk the same transforms again.
    engine().TakeChangedTransforms(changedTransforms_);  // all of them are looked at below
    changedTransforms_.clear();
    newSlots_.clear();
    for (uint32_t i = 0; i < entries_.size(); ++i) Touch(i);
}

void PhysicsWorld::SyncChanged() {
    memo_.clear();
    if (ancestors_.size() > 4 * entries_.size() + 64) ancestors_.clear();
    // New colliders come first and by slot: their transforms need not be among the changed ones.
    for (uint32_t s : newSlots_) Touch(s);
    newSlots_.clear();
    engine().TakeChangedTransforms(changedTransforms_);
    // Every collider at or below a changed transform: its own move, or an ancestor's.
    for (Transform* t : changedTransforms_) {
        if (!t) continue;
        walk_.clear();
        // Walks the subtree with a stack of its own. A collider below two changed transforms may
        // be refreshed twice, but Touch lists it once.
        walk_.push_back(t);
        while (!walk_.empty()) {
            Transform* cur = walk_.back();
            walk_.pop_back();
            for (const auto& comp : cur->gameObject()->components())
                if (Collider* c = comp->AsCollider(); c && c->world_ == this) Touch(c->slot_);
            for (Transform* ch : cur->children()) walk_.push_back(ch);
        }
    }
    changedTransforms_.clear();
}

// Finds triggers that a moving body jumped clean over in one step. The box's centre travels a
// straight line from its old place to its new one, and the crossing is recorded with the fraction
// of the way at which it entered. Other colliders are taken where they stand after the sync.
void PhysicsWorld::SweepCrossings(uint32_t s, const Bounds& from) {
    Entry& e = entries_[s];
    if (!e.active || !e.live) return;
    // The owner is looked up once and kept as 1 for a moving body, or 0 for none or a kinematic
    // one, until Add, AddBody or RemoveBody puts -1 back.
    if (e.body < 0) {
        Rigidbody* rb = e.c->attachedRigidbody();
        e.body = rb && !rb->isKinematic ? 1 : 0;
    }
    if (e.body == 0) return;
    Vector3 size = e.b.size(), was = from.size();
    if (std::fabs(size.x - was.x) > kContactSlop || std::fabs(size.y - was.y) > kContactSlop ||
        std::fabs(size.z - was.z) > kContactSlop)
        return;  // not a plain move: the two ends are all there is
    Vector3 p = from.center(), d = e.b.center() - p;
    if (d.SqrMagnitude() == 0) return;
    Vector3 h = e.b.extents();
    // The box around both ends. On a diagonal move it also takes in colliders away from the path,
    // which the test below sorts out.
    Bounds region{{std::min(from.min.x, e.b.min.x), std::min(from.min.y, e.b.min.y), std::min(from.min.z, e.b.min.z)},
                  {std::max(from.max.x, e.b.max.x), std::max(from.max.y, e.b.max.y), std::max(from.max.z, e.b.max.z)}};
    ForCandidates(region, [&](uint32_t o) {
        if (o == s) return;
        const Entry& other = entries_[o];
        if (!other.active) return;
        if (!e.c->isTrigger && !other.c->isTrigger) return;
        if (other.c->gameObject() == e.c->gameObject()) return;
        // Touching at either end: the usual enter or exit of the step.
        if (other.b.Overlaps(from) || other.b.Overlaps(e.b)) return;
        // The centre's path against the other box grown by this one, less the contact slop.
        const float ps[3] = {p.x, p.y, p.z}, ds[3] = {d.x, d.y, d.z}, hs[3] = {h.x, h.y, h.z};
        const float mins[3] = {other.b.min.x, other.b.min.y, other.b.min.z};
        const float maxs[3] = {other.b.max.x, other.b.max.y, other.b.max.z};
        // The part of the path inside the grown box, narrowed axis by axis. A box with half extent
        // 0.5 going from x 0 to 10 past a trigger from 4.8 to 5.2 is inside between 4.3 and 5.7,
        // so t0 is 0.43 and t1 is 0.57, leaving the slop aside.
        float t0 = 0, t1 = 1;
        for (int i = 0; i < 3; ++i) {
            float lo = mins[i] - hs[i] + kContactSlop, hi = maxs[i] + hs[i] - kContactSlop;
            // No motion along this axis: dividing would give infinity or NaN, so the centre simply
            // has to lie within the range already.
            if (std::fabs(ds[i]) < 1e-12f) {
                if (ps[i] <= lo || ps[i] >= hi) return;
                continue;
            }
            float ta = (lo - ps[i]) / ds[i], tb = (hi - ps[i]) / ds[i];
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta);
            t1 = std::min(t1, tb);
            if (t0 >= t1) return;
        }
        crossings_.push_back({t0, PairKey(s, o)});
    });
}

// ---- the grid -----------------------------------------------------------------------------

void PhysicsWorld::GridGrow(const Bounds& b) {
    // floor, not a plain cast, since a cast would round -0.5 to cell 0 instead of -1 and fold two
    // cells into one.
    int nx0 = static_cast<int>(std::floor(b.min.x / cell_)) - kGridMargin;
    int nz0 = static_cast<int>(std::floor(b.min.z / cell_)) - kGridMargin;
    int nx1 = static_cast<int>(std::floor(b.max.x / cell_)) + kGridMargin;
    int nz1 = static_cast<int>(std::floor(b.max.z / cell_)) + kGridMargin;
    // Joined with the present range, so the grid never shrinks and no filled cell is lost.
    if (gw_ > 0) {
        nx0 = std::min(nx0, gx0_);
        nz0 = std::min(nz0, gz0_);
        nx1 = std::max(nx1, gx0_ + gw_ - 1);
        nz1 = std::max(nz1, gz0_ + gh_ - 1);
    }
    std::vector<std::vector<uint32_t>> g(static_cast<size_t>(nx1 - nx0 + 1) * static_cast<size_t>(nz1 - nz0 + 1));
    int nw = nx1 - nx0 + 1;
    for (int z = 0; z < gh_; ++z)
        for (int x = 0; x < gw_; ++x) {
            auto& from = grid_[static_cast<size_t>(z) * static_cast<size_t>(gw_) + static_cast<size_t>(x)];
            // Shifts by the distance between the origins: with gx0_ at -8 and nx0 at -20, old
            // column 0 lands in column 12. Entries keep absolute cell numbers, so they stay valid
            // through the move.
            int X = gx0_ + x - nx0, Z = gz0_ + z - nz0;
            g[static_cast<size_t>(Z) * static_cast<size_t>(nw) + static_cast<size_t>(X)] = std::move(from);
        }
    grid_ = std::move(g);
    gx0_ = nx0;
    gz0_ = nz0;
    gw_ = nw;
    gh_ = nz1 - nz0 + 1;
}

void PhysicsWorld::GridInsert(uint32_t slot) {
    Entry& e = entries_[slot];
    const Bounds& b = e.b;
    // Measured as floating point before any cast to int, since a huge box would overflow one. Both
    // end cells count: with cells of size 1, 0.2 to 2.1 covers 3. A box of 64 by 64 cells still
    // goes into the grid, one of 65 by 64 into the big list.
    double cellsX = std::floor(b.max.x / cell_) - std::floor(b.min.x / cell_) + 1;
    double cellsZ = std::floor(b.max.z / cell_) - std::floor(b.min.z / cell_) + 1;
    if (cellsX * cellsZ > kMaxCellsPerCollider) {
        big_.push_back(slot);
        e.cx0 = 1;
        e.cx1 = 0;  // marks "in the big list"
        e.inGrid = true;
        ++gridHeld_;
        return;
    }
    int x0 = static_cast<int>(std::floor(b.min.x / cell_)), x1 = static_cast<int>(std::floor(b.max.x / cell_));
    int z0 = static_cast<int>(std::floor(b.min.z / cell_)), z1 = static_cast<int>(std::floor(b.max.z / cell_));
    if (gw_ == 0 || x0 < gx0_ || z0 < gz0_ || x1 >= gx0_ + gw_ || z1 >= gz0_ + gh_) GridGrow(b);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            grid_[static_cast<size_t>(z - gz0_) * static_cast<size_t>(gw_) + static_cast<size_t>(x - gx0_)].push_back(
                slot);
    // GridErase goes by these cells and not by the bounds, so it finds the slot even after e.b has
    // changed.
    e.cx0 = x0;
    e.cx1 = x1;
    e.cz0 = z0;
    e.cz1 = z1;
    e.inGrid = true;
    ++gridHeld_;
}

void PhysicsWorld::GridErase(uint32_t slot) {
    Entry& e = entries_[slot];
    if (!e.inGrid) return;
    e.inGrid = false;
    --gridHeld_;
    // An empty column range is the mark GridInsert leaves for the big list.
    if (e.cx1 < e.cx0) {
        big_.erase(std::remove(big_.begin(), big_.end(), slot), big_.end());
        return;
    }
    for (int z = e.cz0; z <= e.cz1; ++z)
        for (int x = e.cx0; x <= e.cx1; ++x) {
            auto& cellList =
                grid_[static_cast<size_t>(z - gz0_) * static_cast<size_t>(gw_) + static_cast<size_t>(x - gx0_)];
            // The last slot fills the gap, so the order within a cell depends on what was erased
            // before; queries must not let it show in their results.
            auto it = std::find(cellList.begin(), cellList.end(), slot);
            if (it != cellList.end()) {
                *it = cellList.back();
                cellList.pop_back();
            }
        }
}

// Calls fn once for each live slot that is in the big list or shares a cell with the region. These
// are candidates only: height is not looked at, so fn has to test active and the real bounds. fn
// must not start another ForCandidates, as that moves stamp_ on and slots already visited would
// come again.
template <typename Fn>
void PhysicsWorld::ForCandidates(const Bounds& region, Fn&& fn) {
    // When the counter wraps to 0, all old stamps are wiped, or one left from the previous round
    // could make a slot look visited.
    if (++stamp_ == 0) {
        for (auto& e : entries_) e.stamp = 0;
        stamp_ = 1;
    }
    auto visit = [&](uint32_t s) {
        Entry& e = entries_[s];
        if (e.stamp == stamp_ || !e.live) return;  // removed, its cells not let go yet
        e.stamp = stamp_;
        fn(s);
    };
    for (size_t i = 0; i < big_.size(); ++i) visit(big_[i]);
    if (gw_ == 0 || !Finite(region)) return;
    // Limited to a billion either way before the cast, which is undefined outside int's range,
    // then clipped to the grid. A region beside the grid ends up with x1 below x0 or z1 below z0,
    // and no cell is read.
    int x0 = std::max(gx0_, static_cast<int>(std::max(-1e9f, std::floor(region.min.x / cell_))));
    int z0 = std::max(gz0_, static_cast<int>(std::max(-1e9f, std::floor(region.min.z / cell_))));
    int x1 = std::min(gx0_ + gw_ - 1, static_cast<int>(std::min(1e9f, std::floor(region.max.x / cell_))));
    int z1 = std::min(gz0_ + gh_ - 1, static_cast<int>(std::min(1e9f, std::floor(region.max.z / cell_))));
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            const auto& cellList =
                grid_[static_cast<size_t>(z - gz0_) * static_cast<size_t>(gw_) + static_cast<size_t>(x - gx0_)];
            for (size_t i = 0; i < cellList.size(); ++i) visit(cellList[i]);
        }
}

// ---- queries ------------------------------------------------------------------------------

bool PhysicsWorld::Cast(const Bounds& castBox, Vector3 direction, RaycastHit* hit, float maxDistance,
                        uint32_t layerMask, bool hitTriggers, bool isRay) {
    // Sweeping one box against another is the same as sending a ray from its centre against the
    // other box grown by its half extents; a ray is the case with half extents of zero.
    Vector3 d = direction.Normalized();
    // Written as a negation so that a NaN distance is refused too.
    if (d.SqrMagnitude() == 0 || !(maxDistance > 0) || !Finite(castBox)) return false;
    SyncForQuery();
    Vector3 o = castBox.center();
    Vector3 h = castBox.extents();
    // The stretch of the sweep that can meet anything: clipped to the grid when unbounded.
    float reach = maxDistance;
    // An endless reach would make the region infinite or NaN, and ForCandidates skips the grid for
    // those. This length just gathers candidates; the hit itself is still measured against
    // maxDistance.
    if (!std::isfinite(reach)) {
        float span = gw_ > 0 ? static_cast<float>(gw_ + gh_) * cell_ : 0.f;
        float far =
            std::fabs(o.x - static_cast<float>(gx0_) * cell_) + std::fabs(o.z - static_cast<float>(gz0_) * cell_);
        reach = span + far + h.x + h.z + 1.f;
    }
    Vector3 end = o + d * reach;
    Bounds region{{std::min(o.x, end.x) - h.x, std::min(o.y, end.y) - h.y, std::min(o.z, end.z) - h.z},
                  {std::max(o.x, end.x) + h.x, std::max(o.y, end.y) + h.y, std::max(o.z, end.z) + h.z}};

    bool found = false;
    float best = 0;
    bool bestTrigger = false;
    uint64_t bestId = 0;
    Vector3 bestNormal;
    uint32_t bestSlot = 0;
    ForCandidates(region, [&](uint32_t s) {
        const Entry& e = entries_[s];
        if (!e.active) return;
        const Collider* c = e.c;
        if (c->isTrigger && !hitTriggers) return;
        // The layer is cut to 0..31, because shifting by 32 or more is undefined.
        if (!(layerMask & (1u << (static_cast<unsigned>(c->gameObject()->layer) & 31u)))) return;
        Bounds t{e.b.min - h, e.b.max + h};
        // Starting inside (or, for a box, overlapping): no hit.
        if (o.x > t.min.x + kContactSlop && o.x < t.max.x - kContactSlop && o.y > t.min.y + kContactSlop &&
            o.y < t.max.y - kContactSlop && o.z > t.min.z + kContactSlop && o.z < t.max.z - kContactSlop)
            return;
        float tEnter = -std::numeric_limits<float>::infinity(), tExit = std::numeric_limits<float>::infinity();
        int axis = -1;
        const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
        const float mins[3] = {t.min.x, t.min.y, t.min.z}, maxs[3] = {t.max.x, t.max.y, t.max.z};
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(ds[i]) < 1e-12f) {
                if (os[i] < mins[i] || os[i] > maxs[i]) return;
                continue;
            }
            float t1 = (mins[i] - os[i]) / ds[i], t2 = (maxs[i] - os[i]) / ds[i];
            if (t1 > t2) std::swap(t1, t2);
            // The ray is inside once it has entered on all axes, so the latest entry is the hit,
            // and its axis names the face that was struck.
            if (t1 > tEnter) {
                tEnter = t1;
                axis = i;
            }
            tExit = std::min(tExit, t2);
        }
        // Missed, lying behind the start or being left at it, or too far away.
        if (axis < 0 || tEnter > tExit || tExit <= kContactSlop || tEnter > maxDistance) return;
        // A start resting a hair inside the face has a small negative entry, which counts as
        // distance 0.
        float dist = std::max(0.f, tEnter);
        uint64_t id = c->gameObject()->id();
        bool better;
        // Distances within kContactSlop of each other are a tie. After the solid one, the nearer
        // wins, and at equal distance the lower object id, so equal hits do not depend on the
        // order of the cells.
        if (!found) {
            better = true;
        } else if (dist < best - kContactSlop) {
            better = true;
        } else if (dist > best + kContactSlop) {
            better = false;
        } else if (bestTrigger != c->isTrigger) {
            better = !c->isTrigger;  // a tie: the solid box wins
        } else {
            better = dist < best || (dist == best && id < bestId);
        }
        if (!better) return;
        found = true;
        best = dist;
        bestTrigger = c->isTrigger;
        bestId = id;
        bestSlot = s;
        bestNormal = Vector3{};
        // The normal points against the motion: a sweep towards +x strikes a face whose normal is
        // -x.
        float sign = ds[axis] > 0 ? -1.f : 1.f;
        if (axis == 0) bestNormal.x = sign;
        if (axis == 1) bestNormal.y = sign;
        if (axis == 2) bestNormal.z = sign;
    });
    if (!found) return false;
    if (hit) {
        const Entry& e = entries_[bestSlot];
        hit->collider = e.c;
        hit->distance = best;
        hit->normal = bestNormal;
        Vector3 at = o + d * best;
        if (isRay) {
            hit->point = at;
        } else {
            // The touching point: the swept box's centre pulled onto the hit box's face.
            hit->point = {std::clamp(at.x, e.b.min.x, e.b.max.x), std::clamp(at.y, e.b.min.y, e.b.max.y),
                          std::clamp(at.z, e.b.min.z, e.b.max.z)};
        }
    }
    return true;
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, uint32_t layerMask,
                           bool hitTriggers) {
    return Cast(Bounds{origin, origin}, direction, hit, maxDistance, layerMask, hitTriggers, true);
}

bool PhysicsWorld::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit* hit,
                           Quaternion orientation, float maxDistance, uint32_t layerMask, bool hitTriggers) {
    // A turned box is swept as the upright box around it, so it can hit things its own corners
    // would miss.
    return Cast(EnclosingBounds(center, orientation, halfExtents), direction, hit, maxDistance, layerMask, hitTriggers,
                false);
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation,
                                                uint32_t layerMask, bool hitTriggers) {
    SyncForQuery();
    Bounds q = EnclosingBounds(center, orientation, halfExtents);
    std::vector<std::pair<uint64_t, Collider*>> found;
    ForCandidates(q, [&](uint32_t s) {
        const Entry& e = entries_[s];
        if (!e.active || (e.c->isTrigger && !hitTriggers)) return;
        if (!(layerMask & (1u << (static_cast<unsigned>(e.c->gameObject()->layer) & 31u)))) return;
        if (e.b.Overlaps(q)) found.emplace_back(e.c->gameObject()->id(), e.c);
    });
    // The cells give no steady order, so results are put in order of object id. Colliders on the
    // same object share an id and have no set order among themselves.
    std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<Collider*> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

// ---- the step -----------------------------------------------------------------------------

void PhysicsWorld::DropPairsOf(uint32_t slot, std::vector<uint64_t>* gone) {
    // Works in two ways. With gone, the keys are collected and the caller takes them out of pairs_
    // in bulk; without it, each key is erased from pairs_ here, and the version moves on so that
    // the cached stay list is seen to be outdated.
    Entry& e = entries_[slot];
    for (uint32_t p : e.partners) {
        uint64_t k = PairKey(slot, p);
        if (gone) gone->push_back(k);
        // Cleared on the partner's side too, so when the partner also changed, its own call does
        // not report the pair again.
        auto& pp = entries_[p].partners;
        pp.erase(std::remove(pp.begin(), pp.end(), slot), pp.end());
        if (!gone) {
            auto it = std::lower_bound(pairs_.begin(), pairs_.end(), k);
            if (it != pairs_.end() && *it == k) {
                pairs_.erase(it);
                ++pairsVersion_;
            }
        }
    }
    e.partners.clear();
}

void PhysicsWorld::Deliver(uint32_t slot, uint32_t gen, uint32_t otherSlot, uint32_t otherGen, int kind) {
    // Covers exits as well: when either side was removed, the other gets no exit call.
    if (!Alive(slot, gen) || !Alive(otherSlot, otherGen)) return;
    GameObject* go = entries_[slot].c->gameObject();
    const uint8_t hook = kind == 0 ? kTriggerEnter : kind == 1 ? kTriggerStay : kTriggerExit;
    if (!(go->triggerHooks() & hook)) return;
    // Goes by index and reads the size afresh each round, since a hook may add components and move
    // the array.
    for (size_t i = 0; i < go->components().size(); ++i) {
        // Asked again before each hook, as the one before may have removed either collider.
        if (!Alive(slot, gen) || !Alive(otherSlot, otherGen)) return;
        Component* comp = go->components()[i].get();
        if (!(comp->triggerHooks() & hook) || !comp->isActiveAndEnabled()) continue;
        // Fetched anew each time: a collider added by a hook can make entries_ move in memory.
        Collider* other = entries_[otherSlot].c;
        // A hook that throws costs its own call alone; the others still run, and Step gets to
        // reset dispatching_.
        try {
            if (kind == 0) comp->OnTriggerEnter(other);
            else if (kind == 1) comp->OnTriggerStay(other);
            else comp->OnTriggerExit(other);
        } catch (const std::exception& ex) {
            log::Error("trigger hook of {} failed: {}", go->name, ex.what());
        } catch (...) {
            log::Error("trigger hook of {} failed", go->name);
        }
    }
}

void PhysicsWorld::Step(float dt) {
    Settle();
    // Bodies first, so the pairs below see where they went.
    for (size_t i = 0; i < bodies_.size(); ++i) {
        Rigidbody* b = bodies_[i];
        if (b->isKinematic || !b->isActiveAndEnabled()) continue;
        // Velocity changes before the move, so gravity acts within the same step: -10 over 0.02 s
        // gives velocity -0.2 and a move of -0.004 from rest. A frozen axis drops the move but
        // keeps the velocity.
        if (b->useGravity) b->velocity += gravity * dt;
        Vector3 move = b->velocity * dt;
        if (b->IsFrozen(FreezePositionX)) move.x = 0;
        if (b->IsFrozen(FreezePositionY)) move.y = 0;
        if (b->IsFrozen(FreezePositionZ)) move.z = 0;
        if (move.SqrMagnitude() > 0) b->transform().Translate(move);
        Vector3 spin = b->angularVelocity * dt;
        if (b->IsFrozen(FreezeRotationX)) spin.x = 0;
        if (b->IsFrozen(FreezeRotationY)) spin.y = 0;
        if (b->IsFrozen(FreezeRotationZ)) spin.z = 0;
        if (spin.SqrMagnitude() > 0) b->transform().SetRotation(Quaternion::Euler(spin) * b->transform().rotation());
    }

    // Has to follow the bodies' moves: it fills changedList_ and before_, on which the rest of the
    // step works.
    SyncChanged();
    crossings_.clear();
    for (auto& [slot, from] : before_) SweepCrossings(slot, from);
    before_.clear();

    // Pairs of the colliders that changed: drop their old ones, find their new ones.
    gone_.clear();
    fresh_.clear();
    // All old pairs go before any new one is sought. In a single loop, a pair found for the first
    // collider would be dropped again when its partner's turn came.
    for (uint32_t s : changedList_) DropPairsOf(s, &gone_);
    for (uint32_t s : changedList_) {
        Entry& e = entries_[s];
        if (!e.active) continue;
        ForCandidates(e.b, [&](uint32_t o) {
            if (o == s) return;
            Entry& other = entries_[o];
            if (!other.active) return;
            // When slots 3 and 8 both changed, 3 records the pair and 8 skips it. This relies on
            // the changed flags staying set until the loop is over.
            if (other.changed && o < s) return;  // found from its side
            if (!e.c->isTrigger && !other.c->isTrigger) return;
            if (other.c->gameObject() == e.c->gameObject()) return;
            if (!e.b.Overlaps(other.b)) return;
            e.partners.push_back(o);
            other.partners.push_back(s);
            fresh_.push_back(PairKey(s, o));
        });
    }
    for (uint32_t s : changedList_) entries_[s].changed = false;
    changedList_.clear();
    std::sort(gone_.begin(), gone_.end());
    gone_.erase(std::unique(gone_.begin(), gone_.end()), gone_.end());
    std::sort(fresh_.begin(), fresh_.end());
    enters_.clear();
    exits_.clear();
    // Both lists must be sorted for this. With A and B dropped and B and C found, C enters, A
    // exits, and B, which merely moved while overlapping, is told neither.
    std::set_difference(fresh_.begin(), fresh_.end(), gone_.begin(), gone_.end(), std::back_inserter(enters_));
    std::set_difference(gone_.begin(), gone_.end(), fresh_.begin(), fresh_.end(), std::back_inserter(exits_));
    // A collider set again where it was (the resting robot) finds the pairs it dropped: no change.
    const uint64_t pairsBefore = pairsVersion_;
    // With no enter and no exit, the dropped and found pairs are the same, so pairs_ is right as
    // it stands and its version stays, which keeps the stay list usable.
    if (!enters_.empty() || !exits_.empty()) {
        merged_.clear();
        std::set_difference(pairs_.begin(), pairs_.end(), gone_.begin(), gone_.end(), std::back_inserter(merged_));
        pairs_.clear();
        std::set_union(merged_.begin(), merged_.end(), fresh_.begin(), fresh_.end(), std::back_inserter(pairs_));
        ++pairsVersion_;
    }
    const uint64_t pairsMerged = pairsVersion_;

    // Dispatch on copies: hooks may add, move or remove colliders.
    auto run = [&](const std::vector<uint64_t>& keys, int kind) {
        // Generations taken before any hook runs: a slot reused meanwhile is not called.
        gens_.clear();
        for (uint64_t k : keys) {
            uint32_t a = Lo(k), b = Hi(k);
            gens_.push_back(a < entries_.size() && b < entries_.size()
                                ? (static_cast<uint64_t>(entries_[a].gen) << 32) | entries_[b].gen
                                : 0);
        }
        for (size_t i = 0; i < keys.size(); ++i) {
            // 0 stands for a key whose slots do not exist.
            if (gens_[i] == 0) continue;
            uint32_t a = Lo(keys[i]), b = Hi(keys[i]);
            uint32_t ga = static_cast<uint32_t>(gens_[i] >> 32), gb = static_cast<uint32_t>(gens_[i]);
            // The lower slot is told first. Its hook may remove either collider, so the second
            // call checks both again.
            Deliver(a, ga, b, gb, kind);
            Deliver(b, gb, a, ga, kind);
        }
    };
    // From here on Remove cleans up at once and queries stop syncing.
    dispatching_ = true;
    // Triggers passed through within the step: in and out, in the order the sweeps met them.
    std::stable_sort(crossings_.begin(), crossings_.end(),
                     [](const Crossing& a, const Crossing& b) { return a.t < b.t; });
    for (const Crossing& c : crossings_) {
        // Enter is followed directly by exit, with no stay between. pairs_ is not changed for a
        // crossing, as the two do not overlap at either end of the move.
        crossed_.assign(1, c.key);
        run(crossed_, 0);
        crossed_.assign(1, c.key);
        run(crossed_, 2);
    }
    run(enters_, 0);
    // Stay goes only to pairs where some side listens for it (most pairs are furniture on tiles).
    // Kept from step to step while the pairs and the objects' hooks stay the same.
    auto listens = [&](uint64_t k) {
        return ((entries_[Lo(k)].c->gameObject()->triggerHooks() | entries_[Hi(k)].c->gameObject()->triggerHooks()) &
                kTriggerStay) != 0;
    };
    // The short way holds if the stay list matched the pairs before this step, no object's hooks
    // changed, and no enter or crossing hook dropped a pair. Otherwise the list is rebuilt from
    // all pairs, or used as it is when nothing changed.
    if (stayHooks_ == GameObject::triggerHooksVersion() && stayFrom_ == pairsBefore && pairsVersion_ == pairsMerged &&
        pairsMerged != pairsBefore) {
        // Only this step's enters and exits changed the pairs (no hook dropped any since): bring
        // the list along with them.
        merged_.clear();
        std::set_difference(stayPairs_.begin(), stayPairs_.end(), exits_.begin(), exits_.end(),
                            std::back_inserter(merged_));
        // fresh_ serves as scratch space now that enters_ has been taken from it. It is filled in
        // the order of enters_, so it is sorted, as the union below requires.
        fresh_.clear();
        for (uint64_t k : enters_)
            if (std::binary_search(pairs_.begin(), pairs_.end(), k) && listens(k)) fresh_.push_back(k);
        stayPairs_.clear();
        std::set_union(merged_.begin(), merged_.end(), fresh_.begin(), fresh_.end(), std::back_inserter(stayPairs_));
        stayFrom_ = pairsVersion_;
    } else if (pairsVersion_ != stayFrom_ || stayHooks_ != GameObject::triggerHooksVersion()) {
        stayFrom_ = pairsVersion_;
        stayHooks_ = GameObject::triggerHooksVersion();
        stayPairs_.clear();
        for (uint64_t k : pairs_)
            if (listens(k)) stayPairs_.push_back(k);
    }
    // Includes the pairs that entered in this step, so a new pair gets its enter and its first
    // stay in the same step.
    stays_ = stayPairs_;
    run(stays_, 1);
    // pairs_ was updated before any hook ran, so AreTouching is already false for these pairs
    // inside their exit hooks.
    run(exits_, 2);
    dispatching_ = false;
}

// ---- shorthands ----------------------------------------------------------------------------

namespace physics {
// Acts on the current engine, and makes its world if there is none yet.
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, uint32_t layerMask) {
    return PhysicsWorld::Of(Engine::Get()).Raycast(origin, direction, hit, maxDistance, layerMask);
}
bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit* hit, Quaternion orientation,
             float maxDistance, uint32_t layerMask) {
    return PhysicsWorld::Of(Engine::Get())
        .BoxCast(center, halfExtents, direction, hit, orientation, maxDistance, layerMask);
}
}  // namespace physics

}  // namespace pb
