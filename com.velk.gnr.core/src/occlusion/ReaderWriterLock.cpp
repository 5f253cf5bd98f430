/*
 * Wraps a POSIX reader-writer lock that is set up to prefer writers. The blocking calls throw when
 * the system reports an error, while the try calls turn every failure into false.
 */
#include "occlusion/ReaderWriterLock.h"

#include <system_error>

namespace core {

namespace {

void check(int result) {
    if (result != 0)
        throw std::system_error(result, std::generic_category(), "reader-writer lock");
}

} // namespace

ReaderWriterLock::ReaderWriterLock() {
    pthread_rwlockattr_t attributes;
    check(pthread_rwlockattr_init(&attributes));
    // Writers first; the non-recursive kind is the one glibc honours.
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    const int result = pthread_rwlock_init(&mLock, &attributes);
    // The attributes are released before the result is checked, so that a failed initialisation
    // does not leave them behind.
    pthread_rwlockattr_destroy(&attributes);
    check(result);
}

ReaderWriterLock::~ReaderWriterLock() {
    pthread_rwlock_destroy(&mLock);
}

void ReaderWriterLock::lock() {
    check(pthread_rwlock_wrlock(&mLock));
}
bool ReaderWriterLock::try_lock() {
    return pthread_rwlock_trywrlock(&mLock) == 0;
}
void ReaderWriterLock::unlock() {
    pthread_rwlock_unlock(&mLock);
}
// A thread that already holds the lock shared must not take it again: with a writer waiting in
// between, both would block forever.
void ReaderWriterLock::lock_shared() {
    check(pthread_rwlock_rdlock(&mLock));
}
bool ReaderWriterLock::try_lock_shared() {
    return pthread_rwlock_tryrdlock(&mLock) == 0;
}
void ReaderWriterLock::unlock_shared() {
    pthread_rwlock_unlock(&mLock);
}

} // namespace core
