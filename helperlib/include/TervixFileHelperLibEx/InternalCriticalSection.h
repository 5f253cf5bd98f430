#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

namespace TervixFileHelperLibEx {

// A recursive lock: the thread that holds it may enter it again.
class HELPERLIB_API InternalCriticalSection {
public:
    InternalCriticalSection();
    ~InternalCriticalSection();
    InternalCriticalSection(const InternalCriticalSection&) = delete;
    InternalCriticalSection& operator=(const InternalCriticalSection&) = delete;

    void Enter();
    void Leave();
    CRITICAL_SECTION* GetCriticalSection();
    operator CRITICAL_SECTION*();

private:
    CRITICAL_SECTION m_cs;
};

// Holds a section from construction to destruction. Not copyable: a copy would leave the
// section twice.
class HELPERLIB_API InternalAutoLock {
public:
    explicit InternalAutoLock(InternalCriticalSection& section);
    ~InternalAutoLock();
    InternalAutoLock(const InternalAutoLock&) = delete;
    InternalAutoLock& operator=(const InternalAutoLock&) = delete;

private:
    InternalCriticalSection* m_pcs;
};

} // namespace TervixFileHelperLibEx
