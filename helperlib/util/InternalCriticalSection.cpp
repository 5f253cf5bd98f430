#include <TervixFileHelperLibEx/InternalCriticalSection.h>

namespace TervixFileHelperLibEx {

InternalCriticalSection::InternalCriticalSection() = default;
InternalCriticalSection::~InternalCriticalSection() = default;

void InternalCriticalSection::Enter() {
    m_cs.lock();
}
void InternalCriticalSection::Leave() {
    m_cs.unlock();
}
CRITICAL_SECTION* InternalCriticalSection::GetCriticalSection() {
    return &m_cs;
}
InternalCriticalSection::operator CRITICAL_SECTION*() {
    return &m_cs;
}

InternalAutoLock::InternalAutoLock(InternalCriticalSection& section) : m_pcs(&section) {
    m_pcs->Enter();
}
InternalAutoLock::~InternalAutoLock() {
    m_pcs->Leave();
}

} // namespace TervixFileHelperLibEx
