#pragma once

#include "generate/GenerateShapeTree.h"
#include "log/LogImpl.h"
#include "support/ThreadedExecutor.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace core {

class DerivationContext;
class ShapeTree;

// Derives the trees of the coming initial shapes on the executor's workers while the caller works
// on the current one: each tree whole on one worker (no batches of commands that wake workers),
// at most `depth` derivations ahead. The shapes wait in one queue; a runner on each busy worker
// takes them one after the other and lingers for the next (a short look, then blocked) before it
// ends, so the caller wakes a worker only when it had nothing to do. The caller takes the outcomes in its own order,
// deriving a shape no worker has begun itself and otherwise waiting: with few workers it spins
// briefly first, with more it sleeps until a few trees in a row are done. What it never takes is
// abandoned. Used from one thread; every derivation in flight and every
// runner is collected before the look-ahead goes.
class TreeLookAhead {
public:
    // Work of the caller's on a derived tree, run right after the derivation by the thread that
    // derived it; it must touch neither the look-ahead nor the generate context.
    using AheadWork = std::function<std::shared_ptr<void>(const std::shared_ptr<ShapeTree>& tree)>;
    using AheadWorks = std::vector<AheadWork>;
    // What one ahead work gave: its result or failure and the log records it made meanwhile.
    struct AheadResult {
        std::shared_ptr<void> value;
        LogImpl::HeldRecords records;
        std::exception_ptr failure;
        bool made = false;
    };
    // What the derivation of one initial shape gave.
    struct Outcome {
        std::shared_ptr<DerivationContext> context; // null when it could not be made
        std::shared_ptr<ShapeTree> tree;            // null on failure
        std::exception_ptr failure;                 // of making the context, or of the derivation
        bool contextFailed = false;
        std::size_t worker = 0;         // the worker that derived it, kHere for the calling thread
        std::vector<AheadResult> ahead; // per ahead work, when the tree was derived
    };
    static constexpr std::size_t kHere = ~std::size_t{0};
    // Makes the derivation context of an initial shape; called on worker threads.
    using ContextMaker = std::function<std::shared_ptr<DerivationContext>(std::size_t index)>;
    // Whether the initial shape may be derived ahead (one that is missing is not).
    using Admission = std::function<bool(std::size_t index)>;

    // The ahead works (may be null) run on every tree the look-ahead derives.
    TreeLookAhead(util::ThreadedExecutor& executor, std::size_t count, std::size_t depth, ContextMaker makeContext,
                  Admission admits, bool trackReadAttributes, bool trackAccessLocations,
                  std::shared_ptr<const AheadWorks> works = nullptr);
    TreeLookAhead(const TreeLookAhead&) = delete;
    TreeLookAhead& operator=(const TreeLookAhead&) = delete;
    // Abandons what is ahead and waits for the derivations still running.
    ~TreeLookAhead();

    // True when the initial shape's derivation is ahead (running or finished).
    bool holds(std::size_t index) const;
    // True when index lies before the last one started or taken.
    bool isBehind(std::size_t index) const { return mStarted && index < mPosition; }
    // Abandons what is ahead and derives from index on; the first with the given context when not
    // null.
    void start(std::size_t index, std::shared_ptr<DerivationContext> context);
    // Waits for the held derivation of index (or derives it here when no worker has begun it;
    // with one or two workers, also a later shape no worker has begun) and returns its outcome,
    // which stays held.
    Outcome& await(std::size_t index);
    // Waits for the held derivation of index and takes its outcome; those before it are abandoned
    // and the window moves on.
    Outcome take(std::size_t index);
    // Lets the worker that derived a tree destroy it: its memory goes back to that worker's
    // allocator arena without contending with the worker's own allocations. The tree waits for
    // the worker's next derivation (no wake-up of its own); what still waits when the look-ahead
    // goes is destroyed then. A tree still used elsewhere is only let go here.
    void release(std::shared_ptr<ShapeTree> tree, std::size_t worker);
    // Derives a tree on the calling thread, outside the window.
    std::unique_ptr<ShapeTree> deriveHere(const std::shared_ptr<DerivationContext>& context);

private:
    struct Job;
    struct Runner;
    // A worker's derivation tools: an executor without threads and one command, made by the
    // thread that derives with them, so that they lie in its allocator arena rather than beside
    // other workers' tools. A cache line of its own: the caller and the worker both lock it.
    struct alignas(64) WorkerSet : util::ThreadedExecutor::ThreadCache {
        struct Tools {
            util::ThreadedExecutor inlineExecutor{0};
            DerivationWorkSet work{0};
        };
        std::size_t worker = 0;
        std::unique_ptr<Tools> tools;
        // Trees released to this worker, destroyed around its next derivation.
        std::mutex releasedMutex;
        std::vector<std::shared_ptr<ShapeTree>> released;
        void destroyReleased();
        bool holdsReleased();
        Tools& own();
    };

    Job* find(std::size_t index) const;
    void finish(Job* job);
    void deriveHere(Job* job);
    Job* freeJob();
    // Puts the initial shape's job in the window; the next wakeRunners queues it for the workers.
    void queue(std::size_t index, std::shared_ptr<DerivationContext> context);
    // Queues the following shapes until the window is full and starts runners for them.
    void refill();
    // Queues the jobs put in the window since the last call and starts a runner on every idle
    // worker while jobs wait, taking back the runners that ended when it needs one.
    void wakeRunners();
    // Submits a runner to each worker of mStarting (marked running), then clears it.
    void startRunners();
    void reapRunners(bool wait);
    // True (and the job finished) when it still waited in the queue: no worker will see it.
    bool unqueue(Job* job);
    bool finished(const Job* job) const;
    void abandonWindow();
    void abandon(Job* job);
    void recycle(Job* job);
    void recycleAbandoned();
    // Runs on a worker: derives queued jobs until none is left.
    void runJobs(WorkerSet& set);

    util::ThreadedExecutor& mExecutor;
    const std::size_t mCount;
    const std::size_t mDepth;
    const ContextMaker mMakeContext;
    const Admission mAdmits;
    const bool mTrackReadAttributes;
    const bool mTrackAccessLocations;
    const std::shared_ptr<const AheadWorks> mWorks;
    const std::size_t mRefillBatch; // free places in the window that make the caller refill it
    std::vector<std::unique_ptr<WorkerSet>> mWorkerSets;
    std::vector<util::ThreadedExecutor::ThreadCache*> mThreadCaches;
    std::unique_ptr<WorkerSet> mHere;
    std::vector<std::unique_ptr<Job>> mJobs;
    std::vector<Job*> mFreeJobs;
    std::vector<Job*> mAbandoned; // recycled once no worker holds them
    std::deque<Job*> mWindow;     // ascending initial shape index
    std::vector<Job*> mStaged;    // in the window, not yet in the queue (wakeRunners puts them there)
    // Shared with the runners (under mMutex): the jobs no worker has taken yet, in index order,
    // which workers run a runner, how many jobs workers hold, and what the caller sleeps for.
    mutable std::mutex mMutex;
    std::condition_variable mFinished;
    std::condition_variable mWork; // lingering runners wait on it for the next job
    std::size_t mLingering = 0;
    std::deque<Job*> mQueue;
    std::atomic<std::size_t> mQueued{0}; // mQueue's size, read without the lock
    std::atomic<bool> mClosing{false};
    std::vector<char> mRunning;
    std::size_t mRunningCount = 0; // of mRunning
    std::size_t mOnWorkers = 0;
    std::size_t mAwaitedLeft = 0; // the jobs the caller sleeps for that are not finished
    bool mAwaitsAll = false;      // the caller sleeps until no worker holds a job
    // Runner commands: those not handed out and how many are out (back through collect).
    std::vector<std::unique_ptr<Runner>> mRunners;
    std::vector<Runner*> mFreeRunners;
    std::size_t mRunnersOut = 0;
    std::vector<util::ThreadedExecutor::Command*> mBack;
    std::vector<std::size_t> mStarting; // the workers wakeRunners starts a runner on (the caller's)
    std::size_t mNext = 0;              // the next index to derive ahead
    std::size_t mPosition = 0;
    bool mStarted = false;
};

} // namespace core
