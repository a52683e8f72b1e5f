#pragma once
// Storage for an engine's objects and components: 64 KiB slabs, each cut into equal slots of one
// size class (multiples of 16 bytes), and a free list per class. A room of thousands of objects
// takes its slots from the slabs the last room gave back, side by side in memory in the order
// they were made, and gives them back with a pointer write each: building and clearing a room
// never goes to the general heap, and walking it does not jump all over memory.
//
// A slot is found from any pointer into it (the slab's header sits at its 64 KiB-aligned start),
// so a component is given back through its Component base wherever that lies in the object.
// One pool belongs to one engine and is used from that engine's thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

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

    // Inspection: slots in use, and slabs held (shared slabs and own ones).
    size_t liveSlots() const { return live_; }
    size_t slabCount() const { return slabs_.size(); }

private:
    struct Slab;
    struct Slot {
        Slot* next;
    };
    static constexpr size_t kClasses = kMaxSlot / kAlign;
    void Release(Slab* s, void* p) noexcept;
    Slot* Grow(size_t cls);

    Slot* free_[kClasses] = {};
    std::vector<Slab*> slabs_;
    size_t live_ = 0;
};

}  // namespace pb
