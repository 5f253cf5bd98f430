#pragma once

// Counts the bytes and the calls a benchmark allocates through operator new
// (benchalloc::allocatedBytes(), benchalloc::allocations(), over all threads): replaces the global
// operator new and delete, so include it in exactly one source of a benchmark executable. Each
// thread counts in a cache line of its own, so that counting does not make threads contend; a
// slot with one writer is counted without locked instructions (they would cost the measured
// code more than the counting).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace benchalloc {

struct alignas(64) Slot {
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<std::uint64_t> calls{0};
};
inline constexpr std::size_t kSlots = 256; // the last is shared by the threads beyond
inline Slot gSlots[kSlots];
inline std::atomic<std::size_t> gNextSlot{0};

inline Slot& threadSlot() {
    thread_local Slot* slot = &gSlots[std::min(gNextSlot.fetch_add(1, std::memory_order_relaxed), kSlots - 1)];
    return *slot;
}

inline void add(std::atomic<std::uint64_t>& counter, std::uint64_t n, bool shared) {
    if (shared)
        counter.fetch_add(n, std::memory_order_relaxed);
    else
        counter.store(counter.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

inline std::uint64_t allocatedBytes() {
    std::uint64_t sum = 0;
    for (const Slot& slot : gSlots)
        sum += slot.bytes.load(std::memory_order_relaxed);
    return sum;
}

inline std::uint64_t allocations() {
    std::uint64_t sum = 0;
    for (const Slot& slot : gSlots)
        sum += slot.calls.load(std::memory_order_relaxed);
    return sum;
}

} // namespace benchalloc

void* operator new(std::size_t n) {
    benchalloc::Slot& slot = benchalloc::threadSlot();
    const bool shared = &slot == &benchalloc::gSlots[benchalloc::kSlots - 1];
    benchalloc::add(slot.bytes, n, shared);
    benchalloc::add(slot.calls, 1, shared);
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
