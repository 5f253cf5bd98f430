#pragma once

#include "org_tarnwick_util/Export.h"

#include <cstddef>

namespace detail {

// The one heap of the JNI libraries. Libraries that exchange heap objects with this one forward
// their global operators new and delete here (org_tarnwick_util_operator_forwards), so an object
// made in one of them may be freed in another. glibc keeps one heap per process: this is the C
// heap, aligned as malloc aligns (16 bytes).
class TARNWICK_UTIL_API DLLSAllocator {
public:
    DLLSAllocator& operator=(const DLLSAllocator& other);
    DLLSAllocator& operator=(DLLSAllocator&& other);

    // Throw std::bad_alloc when the heap has no room.
    static void* new_operator(std::size_t size);
    static void* new_operator_array(std::size_t size);
    // A null pointer is accepted.
    static void delete_operator(void* p);
    static void delete_operator_array(void* p);
};

} // namespace detail

// The heap's singleton. Its heap-mode switch is a Windows service with nothing to do here.
class TARNWICK_UTIL_API Memory {
public:
    static Memory& instance();

    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

private:
    Memory() = default;
};
