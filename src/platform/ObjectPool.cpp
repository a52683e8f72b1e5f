#include "platform/ObjectPool.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define PB_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PB_POOL_ASAN 1
#endif
#endif
#ifdef PB_POOL_ASAN
#include <sanitizer/asan_interface.h>
// A free slot is poisoned, so a pointer kept to a destroyed object or component still fails
// loudly under the address sanitizer, as it would with the general heap.
#define PB_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define PB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define PB_POISON(p, n) ((void)(p), (void)(n))
#define PB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pb {

struct alignas(64) SlabPool::Slab {
    SlabPool* owner;
    size_t slotSize;  // 0: one block of its own
    size_t bytes;     // the whole slab, header included
};

namespace {
constexpr size_t kHeader = 64;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

void* NewSlab(size_t bytes) {
    void* p = std::aligned_alloc(SlabPool::kSlabBytes, bytes);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

SlabPool::~SlabPool() {
    // Slots still in use belong to objects that outlived their engine: their memory is left
    // alone rather than pulled from under them.
    if (live_ != 0) return;
    for (Slab* s : slabs_) {
        PB_UNPOISON(s, s->bytes);
        std::free(s);
    }
}

SlabPool::Slot* SlabPool::Grow(size_t cls) {
    const size_t size = (cls + 1) * kAlign;
    auto* s = static_cast<Slab*>(NewSlab(kSlabBytes));
    slabs_.push_back(s);
    s->owner = this;
    s->slotSize = size;
    s->bytes = kSlabBytes;
    // Threaded so that the slab is handed out from its start.
    char* base = reinterpret_cast<char*>(s) + kHeader;
    const size_t n = (kSlabBytes - kHeader) / size;
    Slot* head = free_[cls];
    for (size_t i = n; i-- > 0;) {
        auto* slot = reinterpret_cast<Slot*>(base + i * size);
        slot->next = head;
        head = slot;
    }
    PB_POISON(base, n * size);
    return head;
}

void* SlabPool::Allocate(size_t size) {
    size = RoundUp(std::max<size_t>(size, 1), kAlign);
    if (size > kMaxSlot) {
        const size_t bytes = RoundUp(kHeader + size, kSlabBytes);
        auto* s = static_cast<Slab*>(NewSlab(bytes));
        try {
            slabs_.push_back(s);
        } catch (...) {
            std::free(s);
            throw;
        }
        s->owner = this;
        s->slotSize = 0;
        s->bytes = bytes;
        ++live_;
        return reinterpret_cast<char*>(s) + kHeader;
    }
    const size_t cls = size / kAlign - 1;
    Slot* slot = free_[cls];
    if (!slot) {
        slabs_.reserve(slabs_.size() + 1);  // before the slab, so a failure leaks nothing
        slot = Grow(cls);
    }
    PB_UNPOISON(slot, size);
    free_[cls] = slot->next;
    ++live_;
    return slot;
}

void SlabPool::Free(void* p) noexcept {
    if (!p) return;
    auto* s = reinterpret_cast<Slab*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{kSlabBytes} - 1));
    s->owner->Release(s, p);
}

void SlabPool::Release(Slab* s, void* p) noexcept {
    --live_;
    if (s->slotSize == 0) {
        slabs_.erase(std::find(slabs_.begin(), slabs_.end(), s));
        std::free(s);
        return;
    }
    char* base = reinterpret_cast<char*>(s) + kHeader;
    const size_t i = static_cast<size_t>(static_cast<char*>(p) - base) / s->slotSize;
    auto* slot = reinterpret_cast<Slot*>(base + i * s->slotSize);
    const size_t cls = s->slotSize / kAlign - 1;
    slot->next = free_[cls];
    free_[cls] = slot;
    PB_POISON(slot, s->slotSize);
}

}  // namespace pb
