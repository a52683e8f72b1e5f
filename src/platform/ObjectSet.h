#pragma once
// A set of pointers in one flat table (open addressing, linear probing): no allocation per
// entry, so a room of thousands of objects goes in and out of it without touching the heap.
// The pointers are only compared, never followed, so they may name memory freed meanwhile.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pb {

class PointerSet {
public:
    bool contains(const void* p) const {
        if (!p || slots_.empty()) return false;
        for (size_t i = Home(p);; i = (i + 1) & mask_) {
            const void* s = slots_[i];
            if (s == p) return true;
            if (s == nullptr) return false;
        }
    }
    // True when p was not in the set yet.
    bool insert(const void* p) {
        if (!p) return false;
        if ((size_ + 1) * 2 > slots_.size()) Rehash(size_ + 1);
        for (size_t i = Home(p);; i = (i + 1) & mask_) {
            const void* s = slots_[i];
            if (s == p) return false;
            if (s == nullptr) {
                slots_[i] = p;
                ++size_;
                return true;
            }
        }
    }
    // No tombstones: the entries after the hole that may move into it do, so a set that saw a
    // whole room come and go probes as short as a fresh one.
    bool erase(const void* p) {
        if (!p || slots_.empty()) return false;
        size_t i = Home(p);
        for (;; i = (i + 1) & mask_) {
            if (slots_[i] == nullptr) return false;
            if (slots_[i] == p) break;
        }
        for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            const void* s = slots_[j];
            if (s == nullptr) break;
            size_t home = Home(s);
            // s may fill the hole at i unless its home lies cyclically in (i, j].
            bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (stays) continue;
            slots_[i] = s;
            i = j;
        }
        slots_[i] = nullptr;
        --size_;
        return true;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        if (size_ == 0) return;
        slots_.assign(slots_.size(), nullptr);
        size_ = 0;
    }
    // Room for n entries without growing.
    void reserve(size_t n) {
        if (n * 2 > slots_.size()) Rehash(n);
    }
    template <typename F>
    void ForEach(F&& f) const {
        for (const void* s : slots_)
            if (s) f(s);
    }

private:
    // Neighbours in memory stay neighbours in the table within each 64 KiB of addresses (whole
    // rooms are made and torn down in the order they were allocated, so probes run along the
    // table instead of missing the cache each time); the 64 KiB blocks are scattered.
    size_t Home(const void* p) const {
        auto a = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
        uint64_t block = a >> 16;
        block ^= block >> 33;
        block *= 0xff51afd7ed558ccdull;
        block ^= block >> 33;
        return static_cast<size_t>((a >> 4) + block) & mask_;
    }
    void Rehash(size_t want) {
        size_t cap = 16;
        while (cap < want * 2 + 2) cap *= 2;
        std::vector<const void*> old;
        old.swap(slots_);
        slots_.assign(cap, nullptr);
        mask_ = cap - 1;
        size_ = 0;
        for (const void* s : old)
            if (s) insert(s);
    }
    std::vector<const void*> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

}  // namespace pb
