/*
 * Serves object and array allocation alike from malloc and free, reporting exhaustion as
 * std::bad_alloc instead of null, and hands out one process-wide Memory object.
 */
#include "org_tarnwick_util/Memory.h"

#include <cstdlib>
#include <new>

namespace detail {

namespace {

void* allocate(std::size_t size) {
    // malloc(0) may answer null; a new-expression must get a distinct pointer.
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

DLLSAllocator& DLLSAllocator::operator=(const DLLSAllocator&) {
    return *this;
}

DLLSAllocator& DLLSAllocator::operator=(DLLSAllocator&&) {
    return *this;
}

void* DLLSAllocator::new_operator(std::size_t size) {
    return allocate(size);
}

void* DLLSAllocator::new_operator_array(std::size_t size) {
    return allocate(size);
}

void DLLSAllocator::delete_operator(void* p) {
    // free ignores a null pointer, so releasing null does nothing.
    std::free(p);
}

void DLLSAllocator::delete_operator_array(void* p) {
    std::free(p);
}

} // namespace detail

Memory& Memory::instance() {
    // Built at the first call; the language guarantees a single initialisation even when threads
    // race here.
    static Memory memory;
    return memory;
}
