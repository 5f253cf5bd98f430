/*
 * Moves the finishing of a written transform off the caller's thread when threaded. write hands a
 * job to loop and returns once the job's function has run; loop then finishes the object while its
 * bytes pile up in the DeferredOutput, and wait brings the two threads together again and drains
 * the bytes to the target. The buffer has no lock of its own: the mWritten and mBusy handshakes
 * under mMutex decide which thread may touch it, so a wait has to stand between two writes.
 */
#include "AlembicWriteBehind.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace alembic {

namespace {

constexpr std::size_t MIN_CAPACITY = std::size_t{1} << 20;

} // namespace

DeferredOutput::DeferredOutput(std::ostream& target) : mTarget(target) {
    const std::streamoff at = mTarget.tellp();
    mDrained = at;
    mFailed = at < 0 || !mTarget.good();
}

void DeferredOutput::grow(std::size_t more) {
    const std::size_t kept = static_cast<std::size_t>(pptr() - pbase());
    // Doubling keeps repeated growth cheap: a full buffer of 1 MiB asked for one more byte becomes
    // 2 MiB, and the first call gets 1 MiB.
    const std::size_t capacity = std::max({2 * mCapacity, MIN_CAPACITY, kept + more});
    // Not value-initialised: only the bytes put are ever read.
    std::unique_ptr<char[]> buffer(new char[capacity]);
    if (kept != 0)
        std::memcpy(buffer.get(), pbase(), kept);
    mBuffer = std::move(buffer);
    mCapacity = capacity;
    setp(mBuffer.get(), mBuffer.get() + mCapacity);
    // setp put the write position back at the start, and pbump takes an int, so more than INT_MAX
    // kept bytes need several steps.
    for (std::size_t left = kept; left != 0;) {
        const int step = static_cast<int>(std::min<std::size_t>(left, INT_MAX));
        pbump(step);
        left -= static_cast<std::size_t>(step);
    }
}

bool DeferredOutput::drain() {
    const std::size_t kept = static_cast<std::size_t>(pptr() - pbase());
    // Emptied before the failure check, so bytes meant for a failed target are dropped; the write
    // below still reads them from mBuffer.
    setp(mBuffer.get(), mBuffer.get() + mCapacity);
    if (mFailed)
        return false;
    if (kept == 0)
        return true;
    mTarget.write(mBuffer.get(), static_cast<std::streamsize>(kept));
    mDrained += static_cast<std::streamoff>(kept);
    mFailed = !mTarget.good();
    return !mFailed;
}

DeferredOutput::int_type DeferredOutput::overflow(int_type c) {
    if (mFailed)
        return traits_type::eof();
    if (mDeferring || mCapacity == 0)
        grow(1);
    else if (!drain())
        return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

DeferredOutput::pos_type DeferredOutput::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                 std::ios_base::openmode) {
    // A plain position query is answered from the counters and does not touch the target, even
    // while deferring: 100 bytes drained and 20 kept give 120.
    if (offset == 0 && direction == std::ios_base::cur)
        return pos_type(mDrained + static_cast<std::streamoff>(pptr() - pbase()));
    if (!drain())
        return pos_type(off_type(-1));
    mTarget.seekp(offset, direction);
    const std::streamoff at = mTarget.tellp();
    if (at < 0 || !mTarget.good()) {
        mFailed = true;
        return pos_type(off_type(-1));
    }
    mDrained = at;
    return pos_type(at);
}

DeferredOutput::pos_type DeferredOutput::seekpos(pos_type position, std::ios_base::openmode mode) {
    return seekoff(off_type(position), std::ios_base::beg, mode);
}

int DeferredOutput::sync() {
    if (!drain())
        return -1;
    mTarget.flush();
    mFailed = !mTarget.good();
    return mFailed ? -1 : 0;
}

WriteBehind::WriteBehind(DeferredOutput& output, bool threaded) : mOutput(output) {
    if (threaded)
        mThread = std::thread([this] { loop(); });
}

WriteBehind::~WriteBehind() {
    if (mThread.joinable()) {
        {
            const std::lock_guard lock(mMutex);
            mStop = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
    mOutput.setDeferring(false);
}

void WriteBehind::write(const Write& write, Instances&& instances) {
    if (!mThread.joinable()) {
        if (abcw::Object* object = write(instances))
            object->finish();
        instances.clear();
        return;
    }
    std::exception_ptr failure;
    {
        std::unique_lock lock(mMutex);
        // Only a pointer is stored; the caller's function outlives its use because this call
        // blocks until mWritten.
        mWrite = &write;
        mInstances = std::move(instances);
        mWritten = false;
        mBusy = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mWritten; });
        failure = std::exchange(mWriteFailure, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void WriteBehind::wait() {
    std::exception_ptr failure;
    if (mThread.joinable()) {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return !mBusy; });
        failure = std::exchange(mFinishFailure, nullptr);
    }
    // With mBusy false the thread no longer touches the buffer, so deferring can end and the
    // caller may drain.
    mOutput.setDeferring(false);
    // A failed target shows at the close.
    mOutput.drain();
    if (failure)
        std::rethrow_exception(failure);
}

void WriteBehind::loop() {
    std::unique_lock lock(mMutex);
    for (;;) {
        // A job already posted is taken before a stop is honoured, as the return below needs
        // mWrite to be null.
        mChanged.wait(lock, [this] { return mWrite != nullptr || mStop; });
        if (mWrite == nullptr)
            return;
        const Write& write = *std::exchange(mWrite, nullptr);
        Instances instances = std::move(mInstances);
        lock.unlock();
        abcw::Object* object = nullptr;
        std::exception_ptr failure;
        try {
            object = write(instances);
        } catch (...) {
            failure = std::current_exception();
        }
        // From here on the caller goes on, and may reach the callbacks.
        mOutput.setDeferring(true);
        lock.lock();
        mWriteFailure = failure;
        mWritten = true;
        lock.unlock();
        mChanged.notify_all();
        std::exception_ptr finishFailure;
        if (object != nullptr) {
            try {
                object->finish();
            } catch (...) {
                finishFailure = std::current_exception();
            }
        }
        // Released before mBusy is cleared, so wait also covers the release of the instances.
        instances.clear();
        lock.lock();
        // The earliest failure is kept until wait collects it.
        if (finishFailure && !mFinishFailure)
            mFinishFailure = finishFailure;
        mBusy = false;
        mChanged.notify_all();
    }
}

} // namespace alembic
