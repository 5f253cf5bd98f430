#pragma once

#include <pthread.h>

namespace core {

// A shared mutex that lets a waiting writer in before new readers: with many threads querying
// without pause, std::shared_mutex (reader-preferring on this platform) starves the writer.
// Meets the SharedMutex requirements, so std::shared_lock and std::unique_lock work with it.
class ReaderWriterLock {
public:
    ReaderWriterLock();
    ReaderWriterLock(const ReaderWriterLock&) = delete;
    ReaderWriterLock& operator=(const ReaderWriterLock&) = delete;
    ~ReaderWriterLock();

    void lock();
    bool try_lock();
    void unlock();
    void lock_shared();
    bool try_lock_shared();
    void unlock_shared();

private:
    pthread_rwlock_t mLock;
};

} // namespace core
