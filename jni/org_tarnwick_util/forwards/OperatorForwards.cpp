// The global operators new and delete of a JNI library that exchanges heap objects with
// liborg_tarnwick_util.so: one-line forwards to its allocator, so that what one library allocates
// another may free. They must stay inside the library that links them, never interposing on the
// VM or on other libraries: <new> declares them with default visibility, so the library's version
// script keeps them local (`local: *;`), and the linker binds its calls to them at link time.
#include "org_tarnwick_util/Memory.h"

#include <new>

void* operator new(std::size_t size) {
    return detail::DLLSAllocator::new_operator(size);
}

void* operator new[](std::size_t size) {
    return detail::DLLSAllocator::new_operator_array(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return detail::DLLSAllocator::new_operator(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return detail::DLLSAllocator::new_operator_array(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept {
    detail::DLLSAllocator::delete_operator(p);
}

void operator delete[](void* p) noexcept {
    detail::DLLSAllocator::delete_operator_array(p);
}

void operator delete(void* p, std::size_t) noexcept {
    detail::DLLSAllocator::delete_operator(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    detail::DLLSAllocator::delete_operator_array(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    detail::DLLSAllocator::delete_operator(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    detail::DLLSAllocator::delete_operator_array(p);
}
