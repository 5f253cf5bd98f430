// What the library does in a process without a Java VM, and its heap.
#include "org_tarnwick_util/BuildTag.h"
#include "org_tarnwick_util/JNI.h"
#include "org_tarnwick_util/Memory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <limits>
#include <new>
#include <thread>

namespace {

TEST(WithoutVM, EnvIsNullOnEveryThreadAndJavaClassesThrow) {
    EXPECT_EQ(jni::env(), nullptr);
    // Starts non-null, so that the check after the join proves that the thread stored null.
    JNIEnv* other = reinterpret_cast<JNIEnv*>(1);
    std::thread([&] { other = jni::env(); }).join();
    EXPECT_EQ(other, nullptr);
    EXPECT_THROW(jni::Class("java/lang/Object"), Exception);
}

TEST(SharedHeap, AllocatesFromTheCHeapAligned) {
    void* single = detail::DLLSAllocator::new_operator(24);
    // A request for 0 bytes must still give a pointer that can be deleted, as operator new[] does.
    void* array = detail::DLLSAllocator::new_operator_array(0);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(single) % 16, 0u);
    // malloc_usable_size accepts only pointers from the C heap, so this line also depends on where
    // the block came from.
    EXPECT_GE(::malloc_usable_size(single), 24u);
    detail::DLLSAllocator::delete_operator(single);
    detail::DLLSAllocator::delete_operator_array(array);
    // Deleting null must do nothing, as with the ordinary delete operators.
    detail::DLLSAllocator::delete_operator(nullptr);
    detail::DLLSAllocator::delete_operator_array(nullptr);
    EXPECT_EQ(&Memory::instance(), &Memory::instance());
}

#if !defined(__SANITIZE_ADDRESS__)
// AddressSanitizer ends the process on an allocation this size instead of failing it.
TEST(SharedHeap, FailureIsBadAlloc) {
    // With a 64-bit size_t this asks for nearly 2^63 bytes, more than malloc can provide.
    EXPECT_THROW(detail::DLLSAllocator::new_operator(std::numeric_limits<std::size_t>::max() / 2), std::bad_alloc);
    EXPECT_THROW(detail::DLLSAllocator::new_operator_array(std::numeric_limits<std::size_t>::max() / 2),
                 std::bad_alloc);
}
#endif

TEST(BuildTag, IsTheThreeTagsInOrder) {
    EXPECT_EQ(dummy_function(), "@666_BC_RELEASE@666_CC_OPT@666_F_HAVOC");
}

} // namespace
