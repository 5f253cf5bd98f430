#include "generate/TreeLookAhead.h"
#include "generate/OcclusionPreparation.h"

#include "derivation/DerivationContext.h"
#include "generate/ShapeTree.h"

#include <utility>

namespace core {

// One initial shape's derivation on a worker. The worker writes the outcome; the caller reads it
// once the command came back through collect.
struct TreeLookAhead::Job final : util::ThreadedExecutor::Command {
    explicit Job(const TreeLookAhead& owner) : owner(owner) { returnsAlone = true; }
    bool execute() override;

    const TreeLookAhead& owner;
    std::size_t index = 0;
    std::shared_ptr<DerivationContext> given; // the context to derive with, else one is made
    Outcome outcome;
    // Who runs the derivation: the first to claim it. A worker skips one that the caller took
    // over or abandoned before it began.
    enum : int { kQueued, kOnWorker, kHere, kCancelled };
    std::atomic<int> state{kQueued};
    // The caller's bookkeeping.
    bool done = false;      // came back through collect
    bool abandoned = false; // recycled when it comes back
    bool derivedHere = false;

    bool claim(int by) {
        int expected = kQueued;
        return state.compare_exchange_strong(expected, by, std::memory_order_acq_rel);
    }
    void derive(WorkerSet& set);
};

bool TreeLookAhead::Job::execute() {
    auto& set = *static_cast<WorkerSet*>(threadCache);
    set.destroyReleased();
    if (claim(kOnWorker))
        derive(set);
    set.destroyReleased();
    return true;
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

void TreeLookAhead::Job::derive(WorkerSet& set) {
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
        outcome.tree = generateShapeTree(set.inlineExecutor, set.work, context, owner.mTrackReadAttributes,
                                         owner.mTrackAccessLocations, &IntraOccluderPreparation::instance());
    } catch (...) {
        outcome.failure = std::current_exception();
    }
}

TreeLookAhead::TreeLookAhead(util::ThreadedExecutor& executor, std::size_t count, std::size_t depth,
                             ContextMaker makeContext, Admission admits, bool trackReadAttributes,
                             bool trackAccessLocations)
    : mExecutor(executor), mCount(count), mDepth(depth == 0 ? 1 : depth), mMakeContext(std::move(makeContext)),
      mAdmits(std::move(admits)), mTrackReadAttributes(trackReadAttributes),
      mTrackAccessLocations(trackAccessLocations) {
    for (std::size_t i = 0; i < executor.getWorkerCount(); ++i) {
        mWorkerSets.push_back(std::make_unique<WorkerSet>());
        mWorkerSets.back()->worker = i;
        mThreadCaches.push_back(mWorkerSets.back().get());
    }
    mBack.reserve(mDepth);
}

TreeLookAhead::~TreeLookAhead() {
    try {
        abandonWindow();
        while (mOutstanding > 0)
            collectSome();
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

void TreeLookAhead::submit(std::size_t index, std::shared_ptr<DerivationContext> context) {
    Job* job = freeJob();
    job->index = index;
    job->given = std::move(context);
    job->state.store(Job::kQueued, std::memory_order_relaxed);
    job->done = false;
    job->abandoned = false;
    mWindow.push_back(job);
    ++mOutstanding;
    try {
        mExecutor.submit(job, mThreadCaches);
    } catch (...) {
        --mOutstanding;
        mWindow.pop_back();
        recycle(job);
        throw;
    }
}

void TreeLookAhead::refill() {
    while (mWindow.size() < mDepth && mNext < mCount) {
        const std::size_t index = mNext++;
        if (mAdmits(index))
            submit(index, nullptr);
    }
}

void TreeLookAhead::abandon(Job* job) {
    job->claim(Job::kCancelled);
    if (job->done)
        recycle(job);
    else
        job->abandoned = true; // recycled when it comes back
}

void TreeLookAhead::abandonWindow() {
    for (Job* job : mWindow)
        abandon(job);
    mWindow.clear();
}

void TreeLookAhead::recycle(Job* job) {
    job->derivedHere = false;
    job->given.reset();
    job->outcome = Outcome();
    job->failure = nullptr;
    mFreeJobs.push_back(job);
}

void TreeLookAhead::collectSome() {
    mExecutor.collect(mBack);
    for (util::ThreadedExecutor::Command* command : mBack) {
        auto* job = static_cast<Job*>(command);
        --mOutstanding;
        job->done = true;
        if (job->abandoned)
            recycle(job);
    }
    mBack.clear();
}

void TreeLookAhead::start(std::size_t index, std::shared_ptr<DerivationContext> context) {
    abandonWindow();
    mStarted = true;
    mPosition = index;
    mNext = index + 1;
    submit(index, std::move(context));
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
    // Rather than wait, the caller derives what no worker has begun: this shape, else one after
    // it in the window.
    for (;;) {
        if (job->done || job->derivedHere)
            return;
        if (job->claim(Job::kHere)) {
            deriveHere(job);
            return;
        }
        Job* other = nullptr;
        for (Job* later : mWindow) {
            if (later->index > job->index && later->state.load(std::memory_order_relaxed) == Job::kQueued &&
                later->claim(Job::kHere)) {
                other = later;
                break;
            }
        }
        if (other != nullptr)
            deriveHere(other);
        else
            collectSome();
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
    if (job->done)
        recycle(job);
    else
        job->abandoned = true; // derived here; the worker gives it back later
    mPosition = index;
    try {
        refill();
    } catch (...) {
        // Fewer shapes ahead; the outcome in hand is not lost for it.
    }
    return outcome;
}

std::unique_ptr<ShapeTree> TreeLookAhead::deriveHere(const std::shared_ptr<DerivationContext>& context) {
    if (!mHere)
        mHere = std::make_unique<WorkerSet>();
    return generateShapeTree(mHere->inlineExecutor, mHere->work, context, mTrackReadAttributes,
                             mTrackAccessLocations, &IntraOccluderPreparation::instance());
}

} // namespace core
