#pragma once
// Storage for an engine's objects and components: 64 KiB slabs, each cut into equal slots of one
// size class (multiples of 16 bytes), and a free list per class. A room of thousands of objects
// takes its slots from the slabs the last room gave back, side by side in memory, and gives them
// back with a push each: building and clearing a room never goes to the general heap, and
// walking it does not jump all over memory. The free slots are kept in a list of their own, not
// threaded through them, so taking one never waits for its cold memory to be read.
//
// A slot is found from any pointer into it (the slab's header sits at its 64 KiB-aligned start),
// so a component is given back through its Component base wherever that lies in the object.
// A slot can carry a mark (the engine marks its live objects), asked for with any pointer: one
// lookup among the pool's few slabs and one bit, where a set of every object would take a probe
// into a table as large as the room.
//
// One pool belongs to one engine and is used from that engine's thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ObjectSet.h"

namespace pb {

class SlabPool {
public:
    static constexpr size_t kSlabBytes = size_t{64} * 1024;
    static constexpr size_t kAlign = 16;
    // Larger blocks get a slab of their own, given back to the heap when freed.
    static constexpr size_t kMaxSlot = 2048;

    SlabPool() = default;
    ~SlabPool();
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    // At least size bytes, aligned to kAlign. Throws std::bad_alloc when memory runs out.
    void* Allocate(size_t size);
    // Gives back the slot p points into (p may point inside it); p may come from any pool.
    static void Free(void* p) noexcept;

    // Marks of slots: p is the start of a slot in use of this pool. Freeing clears the mark.
    static void Mark(const void* p, bool on) noexcept;
    // False for anything but the start of a marked slot of this pool (null, freed, foreign).
    bool Marked(const void* p) const noexcept;

    // Inspection: slots in use, and slabs held (shared slabs and own ones).
    size_t liveSlots() const { return live_; }
    size_t slabCount() const { return slabs_.size(); }

    struct Slab;  // a slab's header, at its 64 KiB-aligned start

private:
    static constexpr size_t kClasses = kMaxSlot / kAlign;
    void Release(Slab* s, void* p) noexcept;
    void Grow(size_t cls);

    // Taken from the front (from next_), given back at the end: a room cleared in the order it
    // was made is made again in the same order, walking its memory forwards.
    std::vector<void*> free_[kClasses];
    size_t next_[kClasses] = {};
    std::vector<Slab*> slabs_;
    PointerSet slabSet_;
    size_t live_ = 0;
};

}  // namespace pb
