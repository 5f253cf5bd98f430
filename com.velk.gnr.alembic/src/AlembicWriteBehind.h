#pragma once

// Writing an initial shape's transform on a thread of its own, and finishing it (its groups
// written, its tree freed) and releasing its finalized instances there while the encode thread
// prepares the next initial shape. While it finishes, the thread never reaches the callbacks: the
// archive's bytes collect in a DeferredOutput, which the encode thread hands on to the real
// stream once the thread is done.

#include "abcw/Archive.h"

#include "gnrx/EncodePreparator.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <thread>
#include <vector>

namespace alembic {

// A stream buffer that keeps what is put into it until drain hands it to the target, in order.
// While deferring it grows as needed; otherwise a full buffer is drained. Positions go on from the
// target's position when it was made (asked once); a seek or flush drains first and goes to the
// target. Once the target failed nothing reaches it any more, and flushes and seeks fail.
class DeferredOutput : public std::streambuf {
public:
    explicit DeferredOutput(std::ostream& target);
    DeferredOutput(const DeferredOutput&) = delete;
    DeferredOutput& operator=(const DeferredOutput&) = delete;

    // While true the bytes stay until drain, however many.
    void setDeferring(bool deferring) { mDeferring = deferring; }
    // Hands every byte kept to the target; false once the target failed.
    bool drain();

protected:
    int_type overflow(int_type c) override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode mode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;
    int sync() override;

private:
    // Room for at least `more` bytes after the kept ones.
    void grow(std::size_t more);

    std::ostream& mTarget;
    std::unique_ptr<char[]> mBuffer;
    std::size_t mCapacity = 0;
    std::streamoff mDrained = 0; // the target's position after the last drain or seek
    bool mDeferring = false;
    bool mFailed = false;
};

// The thread an initial shape's transform is written on: its objects and samples while the caller
// waits, then its groups and the release of its instances while the caller goes on. The archive's
// small objects thus come and go on the heap of this thread, not on the one of the caller, which
// collects the leaves. Without a thread (the generation has no worker threads) every write runs
// at once on the caller's.
class WriteBehind {
public:
    using Instances = std::vector<gnrx::EncodePreparator::FinalizedInstance>;
    // Writes the transform of the instances and returns it, to be finished; null for none.
    using Write = std::function<abcw::Object*(const Instances&)>;

    // The output defers while a transform is finished.
    WriteBehind(DeferredOutput& output, bool threaded);
    // Waits for the thread (a failure is dropped) and stops it.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Runs `write` and waits for it, rethrowing its failure; then finishes the object it returned
    // and releases the instances. wait must have been called since the previous write.
    void write(const Write& write, Instances&& instances);
    // Waits until the last object is finished and drains the output; rethrows a failure of the
    // finish (once).
    void wait();

private:
    void loop();

    DeferredOutput& mOutput;
    std::mutex mMutex;
    std::condition_variable mChanged;
    const Write* mWrite = nullptr; // the job waiting to be taken, null for none
    Instances mInstances;
    bool mWritten = false; // the job's write returned
    bool mBusy = false;    // a job is taken and not finished
    std::exception_ptr mWriteFailure;
    std::exception_ptr mFinishFailure;
    bool mStop = false;
    std::thread mThread; // last: started once the members above are made
};

} // namespace alembic
