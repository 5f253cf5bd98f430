#pragma once

#include "scenelayer/Writer.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace i3s {

// Runs member producers on a few worker threads and hands their members to a sink on the thread
// that submits, in submission order, so that what the sink sees does not depend on the threads.
//
// What is in flight is bounded: a submission that takes the jobs past `maxJobs` or their weight
// past `maxWeight` first waits for the oldest and hands it over. A producer's failure is rethrown
// where its members would have been handed over; nothing submitted after it reaches the sink in
// that call. Destruction drops the jobs not started and waits for the running ones.
class MemberPipeline {
public:
    using Sink = std::function<void(ProducedMember&)>;

    // With 0 threads every producer runs during its submission.
    MemberPipeline(unsigned threads, Sink sink, std::uint64_t maxWeight, std::size_t maxJobs);
    ~MemberPipeline();
    MemberPipeline(const MemberPipeline&) = delete;
    MemberPipeline& operator=(const MemberPipeline&) = delete;

    // Queues the producer; hands over every finished job at the front.
    void submit(std::uint64_t weight, MemberProducer produce);
    // Queues members already made (handed over at once when nothing is ahead of them).
    void submitMade(std::vector<ProducedMember> members);
    // Waits for every job and hands it over.
    void drain();

    std::size_t inFlight() const { return mInFlight.size(); }

private:
    struct Job {
        MemberProducer produce;
        std::vector<ProducedMember> members;
        std::exception_ptr failure;
        std::uint64_t weight = 0;
        bool done = false;
    };

    void work();
    void start();
    void enqueue(std::shared_ptr<Job> job);
    // Hands over the oldest job, waiting for it when `wait`; false when it is not done (and not waited for).
    bool handOverFront(bool wait);
    void handOverFinished();

    unsigned mThreadCount;
    Sink mSink;
    std::uint64_t mMaxWeight;
    std::size_t mMaxJobs;

    // The submitting thread's view: every job not yet handed over, oldest first.
    std::deque<std::shared_ptr<Job>> mInFlight;
    std::uint64_t mWeight = 0;

    std::mutex mMutex;
    std::condition_variable mWork;           // a job was queued, or stop
    std::condition_variable mDone;           // a job finished
    std::deque<std::shared_ptr<Job>> mQueue; // not started yet
    bool mStop = false;
    std::vector<std::thread> mThreads;
};

} // namespace i3s
