#include "platform/ObjectPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
    size_t slots;
    // 2^32 / slotSize, rounded up: a slot's index is a multiply and a shift, not a division
    // (exact for every offset within 64 KiB and every slot size up to kMaxSlot).
    uint64_t reciprocal;
    uint64_t marks[64];  // a bit a slot: enough for 16-byte slots
};

namespace {
constexpr size_t kHeader = 576;
static_assert(sizeof(SlabPool::Slab) <= kHeader && kHeader % SlabPool::kAlign == 0);
static_assert((SlabPool::kSlabBytes - kHeader) / SlabPool::kAlign <= 64 * 64);

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// Room for one more, growing by doubling.
template <typename V>
void RoomForOne(V& v) {
    if (v.size() == v.capacity()) v.reserve(std::max<size_t>(16, v.capacity() * 2));
}

SlabPool::Slab* SlabOf(const void* p) {
    return reinterpret_cast<SlabPool::Slab*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{SlabPool::kSlabBytes} - 1));
}
char* SlotsOf(SlabPool::Slab* s) { return reinterpret_cast<char*>(s) + kHeader; }
size_t Divide(size_t offset, const SlabPool::Slab* s) { return (offset * s->reciprocal) >> 32; }
// The slot p points into.
size_t IndexOf(SlabPool::Slab* s, const void* p) {
    if (s->slotSize == 0) return 0;
    return Divide(static_cast<size_t>(static_cast<const char*>(p) - SlotsOf(s)), s);
}

SlabPool::Slab* NewSlab(size_t bytes, size_t slotSize, size_t slots) {
    auto* s = static_cast<SlabPool::Slab*>(std::aligned_alloc(SlabPool::kSlabBytes, bytes));
    if (!s) throw std::bad_alloc();
    s->owner = nullptr;
    s->slotSize = slotSize;
    s->bytes = bytes;
    s->slots = slots;
    s->reciprocal = slotSize ? (uint64_t{1} << 32) / slotSize + 1 : 0;
    std::memset(s->marks, 0, sizeof s->marks);
    return s;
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

void SlabPool::Grow(size_t cls) {
    const size_t size = (cls + 1) * kAlign;
    const size_t n = (kSlabBytes - kHeader) / size;
    // Room first, so a failure leaks nothing, and Release never has to allocate: every slot
    // of the class fits in its free list.
    RoomForOne(slabs_);
    slabSet_.reserve(slabSet_.size() + 1);
    std::vector<void*>& list = free_[cls];
    size_t total = n;
    for (const Slab* s : slabs_)
        if (s->slotSize == size) total += s->slots;
    // Twice the slots: when the list is full, at least half of it was handed out, so closing
    // the front costs no more than the allocations since the last time.
    if (list.capacity() < 2 * total) list.reserve(std::max(2 * total, list.capacity() * 2));
    Slab* s = NewSlab(kSlabBytes, size, n);
    s->owner = this;
    slabs_.push_back(s);
    slabSet_.insert(s);
    char* base = SlotsOf(s);
    for (size_t i = 0; i < n; ++i) list.push_back(base + i * size);
    PB_POISON(base, n * size);
}

void* SlabPool::Allocate(size_t size) {
    size = RoundUp(std::max<size_t>(size, 1), kAlign);
    if (size > kMaxSlot) {
        RoomForOne(slabs_);
        slabSet_.reserve(slabSet_.size() + 1);
        Slab* s = NewSlab(RoundUp(kHeader + size, kSlabBytes), 0, 1);
        s->owner = this;
        slabs_.push_back(s);
        slabSet_.insert(s);
        ++live_;
        return SlotsOf(s);
    }
    const size_t cls = size / kAlign - 1;
    std::vector<void*>& list = free_[cls];
    if (next_[cls] == list.size()) {
        list.clear();
        next_[cls] = 0;
        Grow(cls);
    }
    void* slot = list[next_[cls]++];
    PB_UNPOISON(slot, size);
    ++live_;
    return slot;
}

void SlabPool::Free(void* p) noexcept {
    if (!p) return;
    Slab* s = SlabOf(p);
    s->owner->Release(s, p);
}

void SlabPool::Release(Slab* s, void* p) noexcept {
    --live_;
    if (s->slotSize == 0) {
        slabs_.erase(std::find(slabs_.begin(), slabs_.end(), s));
        slabSet_.erase(s);
        std::free(s);
        return;
    }
    const size_t i = IndexOf(s, p);
    s->marks[i / 64] &= ~(uint64_t{1} << (i % 64));
    char* slot = SlotsOf(s) + i * s->slotSize;
    const size_t cls = s->slotSize / kAlign - 1;
    std::vector<void*>& list = free_[cls];
    if (list.size() == list.capacity()) {
        // The slots already handed out leave the front; then there is room, as every slot of
        // the class fits in the list: it never grows here.
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(next_[cls]));
        next_[cls] = 0;
    }
    list.push_back(slot);
    PB_POISON(slot, s->slotSize);
}

void SlabPool::Mark(const void* p, bool on) noexcept {
    Slab* s = SlabOf(p);
    const size_t i = IndexOf(s, p);
    const uint64_t bit = uint64_t{1} << (i % 64);
    if (on) s->marks[i / 64] |= bit;
    else s->marks[i / 64] &= ~bit;
}

bool SlabPool::Marked(const void* p) const noexcept {
    if (!p) return false;
    Slab* s = SlabOf(p);
    if (!slabSet_.contains(s)) return false;
    const auto off = static_cast<const char*>(p) - SlotsOf(s);
    if (off < 0) return false;
    const auto at = static_cast<size_t>(off);
    size_t i = 0;
    if (s->slotSize == 0) {
        if (at != 0) return false;
    } else {
        i = Divide(at, s);
        if (i * s->slotSize != at || i >= s->slots) return false;
    }
    return (s->marks[i / 64] >> (i % 64)) & 1;
}

}  // namespace pb
