/*
 * Probes the lock from a second thread with try_lock, because the owning thread can enter it again
 * and would learn nothing about whether it is held. The first test pairs Enter and Leave by hand,
 * the second lets the guard do it.
 */
#include <TervixFileHelperLibEx/InternalCriticalSection.h>

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

using TervixFileHelperLibEx::InternalAutoLock;
using TervixFileHelperLibEx::InternalCriticalSection;

TEST(InternalCriticalSection, EnteredTwiceAndLeftTwiceIsFreeForAnotherThread) {
    InternalCriticalSection section;
    section.Enter();
    // Would hang here if the section were not recursive.
    section.Enter();
    EXPECT_EQ(section.GetCriticalSection(), static_cast<CRITICAL_SECTION*>(section));
    section.Leave();
    section.Leave();
    bool taken = false;
    std::thread other([&] {
        // A lock taken here is given back on this same thread, which is the one that owns it.
        taken = section.GetCriticalSection()->try_lock();
        if (taken)
            section.Leave();
    });
    other.join();
    EXPECT_TRUE(taken);
}

TEST(InternalCriticalSection, AutoLockHoldsForItsScopeAndCannotBeCopied) {
    static_assert(!std::is_copy_constructible_v<InternalAutoLock>);
    static_assert(!std::is_copy_assignable_v<InternalAutoLock>);
    InternalCriticalSection section;
    {
        InternalAutoLock lock(section);
        bool taken = true;
        std::thread([&] { taken = section.GetCriticalSection()->try_lock(); }).join();
        EXPECT_FALSE(taken);
    }
    bool taken = false;
    std::thread([&] {
        taken = section.GetCriticalSection()->try_lock();
        if (taken)
            section.Leave();
    }).join();
    EXPECT_TRUE(taken);
}
