#pragma once

// Counts the bytes and the calls a benchmark allocates through operator new (gAllocatedBytes,
// gAllocations): replaces the global operator new and delete, so include it in exactly one source
// of a benchmark executable.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace benchalloc {
inline std::atomic<std::uint64_t> gAllocatedBytes{0};
inline std::atomic<std::uint64_t> gAllocations{0};
} // namespace benchalloc

void* operator new(std::size_t n) {
    benchalloc::gAllocatedBytes.fetch_add(n, std::memory_order_relaxed);
    benchalloc::gAllocations.fetch_add(1, std::memory_order_relaxed);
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
