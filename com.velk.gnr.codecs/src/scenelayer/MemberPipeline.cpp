/*
 * Jobs sit in two lists: the in-flight deque, which the submitting thread alone touches and which
 * fixes the hand-over order, and the work queue, which it shares with the workers under the mutex.
 * A worker stores a job's result and sets its done flag under that lock, and the submitting thread
 * reads the result after it has seen the flag.
 */
#include "scenelayer/MemberPipeline.h"

#include <utility>

namespace i3s {

MemberPipeline::MemberPipeline(unsigned threads, Sink sink, std::uint64_t maxWeight, std::size_t maxJobs)
    : mThreadCount(threads), mSink(std::move(sink)), mMaxWeight(maxWeight), mMaxJobs(maxJobs < 1 ? 1 : maxJobs) {}

MemberPipeline::~MemberPipeline() {
    {
        std::lock_guard lock(mMutex);
        // Set under the lock, because a worker between testing its wait condition and falling
        // asleep would otherwise miss the notification, and join would never return.
        mStop = true;
        mQueue.clear();
    }
    mWork.notify_all();
    for (std::thread& t : mThreads)
        t.join();
}

void MemberPipeline::start() {
    // Threads start with the first job that needs one, so a pipeline given only finished members
    // creates none.
    if (!mThreads.empty() || mThreadCount == 0)
        return;
    mThreads.reserve(mThreadCount);
    for (unsigned i = 0; i < mThreadCount; ++i)
        mThreads.emplace_back([this] { work(); });
}

void MemberPipeline::work() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mMutex);
            mWork.wait(lock, [this] { return mStop || !mQueue.empty(); });
            if (mStop)
                return;
            job = std::move(mQueue.front());
            mQueue.pop_front();
        }
        std::vector<ProducedMember> members;
        std::exception_ptr failure;
        try {
            members = job->produce();
        } catch (...) {
            failure = std::current_exception();
        }
        job->produce = nullptr; // its captures are released here, not on the submitting thread
        {
            std::lock_guard lock(mMutex);
            job->members = std::move(members);
            job->failure = failure;
            job->done = true;
        }
        mDone.notify_all();
    }
}

void MemberPipeline::enqueue(std::shared_ptr<Job> job) {
    mWeight += job->weight;
    mInFlight.push_back(job);
    // A job that is already done skips the workers and only keeps its place in the order.
    if (!job->done) {
        start();
        {
            std::lock_guard lock(mMutex);
            mQueue.push_back(std::move(job));
        }
        mWork.notify_one();
    }
    // With mMaxJobs 2, a third job waits for the oldest. A single job heavier than mMaxWeight is
    // itself waited for, which leaves nothing in flight.
    while (!mInFlight.empty() && (mInFlight.size() > mMaxJobs || mWeight > mMaxWeight))
        handOverFront(true);
    handOverFinished();
}

void MemberPipeline::submit(std::uint64_t weight, MemberProducer produce) {
    handOverFinished();
    auto job = std::make_shared<Job>();
    job->weight = weight;
    if (mThreadCount == 0) {
        // Run now; still handed over behind any older job.
        job->members = produce();
        job->done = true;
    } else {
        job->produce = std::move(produce);
    }
    enqueue(std::move(job));
}

void MemberPipeline::submitMade(std::vector<ProducedMember> members) {
    handOverFinished();
    if (mInFlight.empty()) {
        for (ProducedMember& m : members)
            mSink(m);
        return;
    }
    auto job = std::make_shared<Job>();
    for (const ProducedMember& m : members)
        job->weight += m.bytes.size();
    job->members = std::move(members);
    job->done = true;
    enqueue(std::move(job));
}

bool MemberPipeline::handOverFront(bool wait) {
    const std::shared_ptr<Job> job = mInFlight.front();
    {
        std::unique_lock lock(mMutex);
        if (wait)
            mDone.wait(lock, [&job] { return job->done; });
        else if (!job->done)
            return false;
    }
    // Taken off the books before anything below can throw, so the next call goes on with the
    // following job.
    mInFlight.pop_front();
    mWeight -= job->weight;
    if (job->failure)
        std::rethrow_exception(job->failure);
    for (ProducedMember& m : job->members)
        mSink(m);
    return true;
}

void MemberPipeline::handOverFinished() {
    while (!mInFlight.empty() && handOverFront(false)) {
    }
}

void MemberPipeline::drain() {
    while (!mInFlight.empty())
        handOverFront(true);
}

} // namespace i3s
