#include "generate/TreeLookAhead.h"
#include "generate/OcclusionPreparation.h"

#include "derivation/DerivationContext.h"
#include "generate/ShapeTree.h"

#include "util/Cancellation.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace core {

namespace {

// How long a runner without jobs looks for the caller's next one before it blocks, and how long
// it then waits, blocked, before it ends. Spinning longer costs a loaded machine the cores the
// other threads need; a blocked runner costs nothing and is woken as a new one would be.
constexpr std::chrono::microseconds kLingerSpin{10};
constexpr std::chrono::microseconds kLinger{4000};
// With more workers, the caller refills the window once this many places are free for each
// worker or fewer (the lock taken and a runner woken once for several shapes).
constexpr std::size_t kWorkersPerRefilledPlace = 4;
// With this many workers or fewer, the caller derives a queued shape itself rather than wait for a
// worker's; with more, the time it spends on one holds up the window for all of them.
constexpr std::size_t kCallerDerivesUpTo = 2;
// How long such a caller waits for a worker's tree before it sleeps: about two derivations of a
// small tree. With more workers the caller sleeps at once: the window has room for the workers to
// go on meanwhile, and a spinning caller takes a core from them.
constexpr std::chrono::microseconds kCallerSpin{200};
// With more workers, a sleeping caller waits for this many trees in a row for each worker or
// fewer, so that it is woken once for several shapes.
constexpr std::size_t kWorkersPerAwaitedTree = 4;
// A clock read costs about as much as a pause: a spinning thread reads it once per this many
// looks.
constexpr unsigned kLooksPerClockRead = 16;

inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until done() is true or the time is up; returns done().
template <class Done> bool spinFor(std::chrono::microseconds limit, Done done) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (unsigned looks = 1; !done(); ++looks) {
        if (looks % kLooksPerClockRead == 0 && std::chrono::steady_clock::now() >= until)
            return done();
        spinPause();
    }
    return true;
}

} // namespace

// One initial shape's derivation, queued for the workers. The one that claims it first runs it:
// a worker, or the caller that took it over; the caller reads the outcome once no worker holds
// the job (finished) or it derived it itself.
struct TreeLookAhead::Job {
    explicit Job(const TreeLookAhead& owner) : owner(owner) {}

    const TreeLookAhead& owner;
    std::size_t index = 0;
    std::shared_ptr<DerivationContext> given; // the context to derive with, else one is made
    Outcome outcome;
    enum : int { kQueued, kOnWorker, kHere, kCancelled };
    std::atomic<int> state{kQueued};
    // Set when the job is abandoned: a derivation under way polls it and stops early.
    std::atomic<bool> cancelled{false};
    // Neither queued nor held by a worker: set under the owner's mutex, read without it by the
    // spinning caller.
    std::atomic<bool> finished{false};
    bool derivedHere = false; // the caller's
    bool awaited = false;     // the caller sleeps for it (under the owner's mutex)

    bool claim(int by) {
        int expected = kQueued;
        return state.compare_exchange_strong(expected, by, std::memory_order_acq_rel);
    }
    void derive(WorkerSet& set);
};

// Takes queued jobs one after the other on its worker, so that a worker goes from one tree to
// the next without being woken.
struct TreeLookAhead::Runner final : util::ThreadedExecutor::Command {
    explicit Runner(TreeLookAhead& owner) : owner(owner) { returnsAlone = true; }
    bool execute() override {
        owner.runJobs(*static_cast<WorkerSet*>(threadCache));
        return true;
    }
    TreeLookAhead& owner;
};

void TreeLookAhead::runJobs(WorkerSet& set) {
    for (;;) {
        set.destroyReleased();
        Job* job = nullptr;
        bool chain = false;
        for (bool lingered = false;;) {
            {
                std::lock_guard lock(mMutex);
                if (!mQueue.empty()) {
                    job = mQueue.front();
                    mQueue.pop_front();
                    mQueued.store(mQueue.size(), std::memory_order_relaxed);
                    ++mOnWorkers;
                    // The caller wakes one blocked runner for the jobs it queues; each woken
                    // runner wakes the next while jobs are left, so that the caller's time goes
                    // to one wake-up per refill, not one per shape.
                    chain = !mQueue.empty() && mLingering > 0;
                    break;
                }
                // A runner ends only without trees to destroy: those released to it as the
                // look-ahead closes go on its worker, not on the caller.
                if (lingered && !set.holdsReleased()) {
                    mRunning[set.worker] = 0;
                    --mRunningCount;
                    return;
                }
            }
            // The trees released meanwhile go first, not only with the next derivation. Then a
            // short look for the next job, and a blocked wait for it (wakeRunners wakes it).
            lingered = true;
            set.destroyReleased();
            const auto hasWork = [this] {
                return mQueued.load(std::memory_order_relaxed) != 0 || mClosing.load(std::memory_order_relaxed);
            };
            if (!spinFor(kLingerSpin, hasWork)) {
                std::unique_lock lock(mMutex);
                ++mLingering;
                mWork.wait_for(lock, kLinger, [this] { return !mQueue.empty() || mClosing.load(); });
                --mLingering;
            }
            // The trees released meanwhile: as the look-ahead closes, the last ones, which would
            // otherwise go one after the other on the caller.
            set.destroyReleased();
        }
        if (chain)
            mWork.notify_one();
        if (job->claim(Job::kOnWorker))
            job->derive(set);
        bool wake = false;
        {
            std::lock_guard lock(mMutex);
            --mOnWorkers;
            // The caller sleeps for some jobs, or for all of them as the look-ahead goes.
            if (job->awaited) {
                job->awaited = false;
                wake = --mAwaitedLeft == 0;
            }
            wake = wake || (mAwaitsAll && mOnWorkers == 0);
            // The last touch of the job: the caller may recycle it as soon as it sees the flag.
            job->finished.store(true, std::memory_order_release);
        }
        if (wake)
            mFinished.notify_one();
    }
}

void TreeLookAhead::WorkerSet::destroyReleased() {
    std::vector<std::shared_ptr<ShapeTree>> trees;
    {
        std::lock_guard lock(releasedMutex);
        if (released.empty())
            return;
        trees.swap(released);
    }
    trees.clear(); // outside the lock: the caller may release the next one meanwhile
    std::lock_guard lock(releasedMutex);
    if (released.empty())
        released.swap(trees); // keeps the capacity
}

bool TreeLookAhead::WorkerSet::holdsReleased() {
    std::lock_guard lock(releasedMutex);
    return !released.empty();
}

TreeLookAhead::WorkerSet::Tools& TreeLookAhead::WorkerSet::own() {
    if (!tools)
        tools = std::make_unique<Tools>();
    return *tools;
}

void TreeLookAhead::Job::derive(WorkerSet& set) {
    const util::CancelScope cancelScope(&cancelled);
    outcome.worker = set.worker;
    std::shared_ptr<DerivationContext> context = std::move(given);
    if (!context) {
        try {
            context = owner.mMakeContext(index);
        } catch (...) {
            outcome.contextFailed = true;
            outcome.failure = std::current_exception();
            return;
        }
    }
    outcome.context = context;
    try {
        WorkerSet::Tools& tools = set.own();
        outcome.tree = generateShapeTree(tools.inlineExecutor, tools.work, context, owner.mTrackReadAttributes,
                                         owner.mTrackAccessLocations, &IntraOccluderPreparation::instance());
    } catch (...) {
        outcome.failure = std::current_exception();
        return;
    }
    if (!owner.mWorks || owner.mWorks->empty())
        return;
    try {
        outcome.ahead.resize(owner.mWorks->size());
    } catch (...) {
        return; // the caller does the work when it takes the tree
    }
    for (std::size_t i = 0; i < outcome.ahead.size(); ++i) {
        AheadResult& result = outcome.ahead[i];
        const LogImpl::HoldRecords hold(result.records);
        try {
            result.value = (*owner.mWorks)[i](outcome.tree);
        } catch (...) {
            result.failure = std::current_exception();
        }
        result.made = true;
    }
}

TreeLookAhead::TreeLookAhead(util::ThreadedExecutor& executor, std::size_t count, std::size_t depth,
                             ContextMaker makeContext, Admission admits, bool trackReadAttributes,
                             bool trackAccessLocations, std::shared_ptr<const AheadWorks> works)
    : mExecutor(executor), mCount(count), mDepth(depth == 0 ? 1 : depth), mMakeContext(std::move(makeContext)),
      mAdmits(std::move(admits)), mTrackReadAttributes(trackReadAttributes),
      mTrackAccessLocations(trackAccessLocations), mWorks(std::move(works)),
      mRefillBatch(std::max<std::size_t>(1, executor.getWorkerCount() / kWorkersPerRefilledPlace)) {
    for (std::size_t i = 0; i < executor.getWorkerCount(); ++i) {
        mWorkerSets.push_back(std::make_unique<WorkerSet>());
        mWorkerSets.back()->worker = i;
        mThreadCaches.push_back(mWorkerSets.back().get());
    }
    mRunning.assign(executor.getWorkerCount(), 0);
    mStarting.reserve(executor.getWorkerCount());
    mStaged.reserve(mDepth + 1);
    mBack.reserve(executor.getWorkerCount());
}

TreeLookAhead::~TreeLookAhead() {
    mClosing.store(true);
    {
        // A lingering runner tests the flag under the lock: it sees it, or is waiting and woken.
        std::lock_guard lock(mMutex);
    }
    mWork.notify_all();
    try {
        abandonWindow();
        // A worker whose runner has ended still destroys the trees released to it: one runner
        // more, which finds no job.
        {
            std::lock_guard lock(mMutex);
            for (std::size_t worker = 0; worker < mRunning.size(); ++worker) {
                if (mRunning[worker] != 0 || !mWorkerSets[worker]->holdsReleased())
                    continue;
                mRunning[worker] = 1;
                ++mRunningCount;
                mStarting.push_back(worker); // has room for every worker
            }
        }
        startRunners();
        {
            std::unique_lock lock(mMutex);
            mAwaitsAll = true;
            mFinished.wait(lock, [this] { return mOnWorkers == 0; });
            mAwaitsAll = false;
        }
        while (mRunnersOut > 0)
            reapRunners(true);
    } catch (...) {
        // Nothing more can be done for the derivations still out.
    }
}

TreeLookAhead::Job* TreeLookAhead::find(std::size_t index) const {
    for (Job* job : mWindow) {
        if (job->index == index)
            return job;
    }
    return nullptr;
}

bool TreeLookAhead::holds(std::size_t index) const {
    return find(index) != nullptr;
}

TreeLookAhead::Job* TreeLookAhead::freeJob() {
    if (mFreeJobs.empty()) {
        mJobs.push_back(std::make_unique<Job>(*this));
        return mJobs.back().get();
    }
    Job* job = mFreeJobs.back();
    mFreeJobs.pop_back();
    return job;
}

void TreeLookAhead::release(std::shared_ptr<ShapeTree> tree, std::size_t worker) {
    if (!tree || tree.use_count() > 1 || worker >= mWorkerSets.size())
        return;
    WorkerSet& set = *mWorkerSets[worker];
    try {
        std::lock_guard lock(set.releasedMutex);
        set.released.push_back(std::move(tree));
    } catch (...) {
        // The tree goes here.
    }
}

bool TreeLookAhead::unqueue(Job* job) {
    std::lock_guard lock(mMutex);
    for (auto at = mQueue.begin(); at != mQueue.end(); ++at) {
        if (*at == job) {
            mQueue.erase(at);
            mQueued.store(mQueue.size(), std::memory_order_relaxed);
            job->finished = true;
            return true;
        }
    }
    return false;
}

bool TreeLookAhead::finished(const Job* job) const {
    return job->finished.load(std::memory_order_acquire);
}

void TreeLookAhead::queue(std::size_t index, std::shared_ptr<DerivationContext> context) {
    Job* job = freeJob();
    job->index = index;
    job->given = std::move(context);
    job->state.store(Job::kQueued, std::memory_order_relaxed);
    job->finished = false;
    job->derivedHere = false;
    job->awaited = false;
    try {
        mWindow.push_back(job);
    } catch (...) {
        recycle(job);
        throw;
    }
    try {
        mStaged.push_back(job); // has room for a full window
    } catch (...) {
        mWindow.pop_back();
        recycle(job);
        throw;
    }
}

void TreeLookAhead::refill() {
    recycleAbandoned();
    while (mWindow.size() < mDepth && mNext < mCount) {
        const std::size_t index = mNext++;
        if (mAdmits(index))
            queue(index, nullptr);
    }
    wakeRunners();
}

void TreeLookAhead::wakeRunners() {
    std::size_t wake = 0; // lingering runners to wake for the jobs queued now
    {
        std::lock_guard lock(mMutex);
        // The jobs queued since the last call go to the workers in one go.
        std::size_t published = 0;
        try {
            for (; published < mStaged.size(); ++published)
                mQueue.push_back(mStaged[published]);
        } catch (...) {
            // No worker sees the rest: the caller derives them when their turn comes.
            for (std::size_t i = published; i < mStaged.size(); ++i)
                mStaged[i]->finished = true;
        }
        mStaged.clear();
        mQueued.store(mQueue.size(), std::memory_order_relaxed);
        // A runner between two jobs takes the next one itself: runners are started only for the
        // jobs beyond those. Of those runners, the blocked ones are woken: one, which wakes the
        // next (runJobs), unless the spinning ones take every job queued.
        std::size_t idle = mRunningCount - mOnWorkers;
        wake = mLingering > 0 && mQueue.size() > idle - mLingering ? 1 : 0;
        for (std::size_t worker = 0; worker < mRunning.size() && mQueue.size() > idle; ++worker) {
            if (mRunning[worker] != 0)
                continue;
            mRunning[worker] = 1;
            ++mRunningCount;
            ++idle;
            mStarting.push_back(worker); // has room for every worker
        }
    }
    for (; wake > 0; --wake)
        mWork.notify_one();
    startRunners();
}

void TreeLookAhead::startRunners() {
    std::size_t started = 0;
    try {
        for (; started < mStarting.size(); ++started) {
            if (mFreeRunners.empty())
                reapRunners(false); // the runners that ended, else a new one
            if (mFreeRunners.empty()) {
                mRunners.push_back(std::make_unique<Runner>(*this));
                mFreeRunners.push_back(mRunners.back().get());
            }
            mExecutor.submitTo(mFreeRunners.back(), mStarting[started], mThreadCaches);
            mFreeRunners.pop_back();
            ++mRunnersOut;
        }
    } catch (...) {
        // The jobs wait for another runner, or for the caller.
        std::lock_guard lock(mMutex);
        for (; started < mStarting.size(); ++started) {
            mRunning[mStarting[started]] = 0;
            --mRunningCount;
        }
    }
    mStarting.clear();
}

void TreeLookAhead::reapRunners(bool wait) {
    if (mRunnersOut == 0)
        return;
    if (wait)
        mExecutor.collect(mBack);
    else if (!mExecutor.tryCollect(mBack))
        return;
    for (util::ThreadedExecutor::Command* command : mBack) {
        --mRunnersOut;
        try {
            mFreeRunners.push_back(static_cast<Runner*>(command));
        } catch (...) {
            // The runner stays with mRunners, unused.
        }
    }
    mBack.clear();
}

void TreeLookAhead::abandon(Job* job) {
    job->cancelled.store(true, std::memory_order_relaxed);
    job->claim(Job::kCancelled);
    if (unqueue(job) || finished(job))
        recycle(job);
    else
        mAbandoned.push_back(job); // recycled once its worker lets it go
}

void TreeLookAhead::abandonWindow() {
    for (Job* job : mWindow)
        abandon(job);
    mWindow.clear();
}

void TreeLookAhead::recycle(Job* job) {
    job->cancelled.store(false, std::memory_order_relaxed);
    job->derivedHere = false;
    job->given.reset();
    job->outcome = Outcome();
    mFreeJobs.push_back(job);
}

void TreeLookAhead::recycleAbandoned() {
    if (mAbandoned.empty())
        return;
    std::vector<Job*> done;
    {
        std::lock_guard lock(mMutex);
        std::size_t kept = 0;
        for (Job* job : mAbandoned) {
            if (job->finished)
                done.push_back(job);
            else
                mAbandoned[kept++] = job;
        }
        mAbandoned.resize(kept);
    }
    for (Job* job : done)
        recycle(job);
}

void TreeLookAhead::start(std::size_t index, std::shared_ptr<DerivationContext> context) {
    abandonWindow();
    mStarted = true;
    mPosition = index;
    mNext = index + 1;
    queue(index, std::move(context));
    refill();
}

void TreeLookAhead::deriveHere(Job* job) {
    if (!mHere)
        mHere = std::make_unique<WorkerSet>();
    job->derive(*mHere);
    job->outcome.worker = kHere;
    job->derivedHere = true;
}

void TreeLookAhead::finish(Job* job) {
    // Rather than wait, the caller derives what no worker has taken: this shape, else (with few
    // workers) the first one queued after it.
    const bool derivesOthers = mWorkerSets.size() <= kCallerDerivesUpTo;
    for (;;) {
        if (job->derivedHere)
            return;
        if (job->claim(Job::kHere)) {
            unqueue(job);
            deriveHere(job);
            return;
        }
        if (finished(job))
            return;
        Job* other = nullptr;
        {
            std::lock_guard lock(mMutex);
            if (job->finished)
                return;
            for (auto at = mQueue.begin(); derivesOthers && at != mQueue.end(); ++at) {
                if ((*at)->claim(Job::kHere)) {
                    other = *at;
                    mQueue.erase(at);
                    mQueued.store(mQueue.size(), std::memory_order_relaxed);
                    other->finished = true;
                    break;
                }
            }
        }
        if (other != nullptr) {
            deriveHere(other);
            continue;
        }
        if (derivesOthers && spinFor(kCallerSpin, [job] { return job->finished.load(std::memory_order_acquire); }))
            return;
        std::unique_lock lock(mMutex);
        if (job->finished)
            return;
        // Sleeps until this job and the next ones that workers hold are done.
        const std::size_t awaited = std::max<std::size_t>(1, mWorkerSets.size() / kWorkersPerAwaitedTree);
        mAwaitedLeft = 0;
        std::size_t looked = 0;
        for (auto at = std::find(mWindow.begin(), mWindow.end(), job); at != mWindow.end() && looked < awaited;
             ++at, ++looked) {
            Job* next = *at;
            // A queued job is left out: no runner may be left to take it.
            if (next == job || (!next->finished && next->state.load(std::memory_order_relaxed) == Job::kOnWorker)) {
                next->awaited = true;
                ++mAwaitedLeft;
            }
        }
        mFinished.wait(lock, [this] { return mAwaitedLeft == 0; });
        return;
    }
}

TreeLookAhead::Outcome& TreeLookAhead::await(std::size_t index) {
    Job* job = find(index);
    finish(job);
    return job->outcome;
}

TreeLookAhead::Outcome TreeLookAhead::take(std::size_t index) {
    while (!mWindow.empty() && mWindow.front()->index < index) {
        abandon(mWindow.front());
        mWindow.pop_front();
    }
    Job* job = mWindow.front();
    finish(job);
    mWindow.pop_front();
    Outcome outcome = std::move(job->outcome);
    if (finished(job))
        recycle(job);
    else
        mAbandoned.push_back(job); // derived here; a worker still lets it go
    mPosition = index;
    try {
        // The window is refilled once a few places are free (or its last shape is taken).
        if (mWindow.size() + mRefillBatch <= mDepth || mWindow.empty())
            refill();
    } catch (...) {
        // Fewer shapes ahead; the outcome in hand is not lost for it.
    }
    return outcome;
}

std::unique_ptr<ShapeTree> TreeLookAhead::deriveHere(const std::shared_ptr<DerivationContext>& context) {
    if (!mHere)
        mHere = std::make_unique<WorkerSet>();
    WorkerSet::Tools& tools = mHere->own();
    return generateShapeTree(tools.inlineExecutor, tools.work, context, mTrackReadAttributes, mTrackAccessLocations,
                             &IntraOccluderPreparation::instance());
}

} // namespace core
