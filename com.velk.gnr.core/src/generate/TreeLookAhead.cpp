#include "generate/TreeLookAhead.h"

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
    std::atomic<bool> cancelled{false};
    // The caller's bookkeeping.
    bool done = false;
    bool abandoned = false;
};

bool TreeLookAhead::Job::execute() {
    // An abandoned derivation that has not begun is skipped.
    if (cancelled.load(std::memory_order_relaxed))
        return true;
    auto& set = *static_cast<WorkerSet*>(threadCache);
    std::shared_ptr<DerivationContext> context = std::move(given);
    if (!context) {
        try {
            context = owner.mMakeContext(index);
        } catch (...) {
            outcome.contextFailed = true;
            outcome.failure = std::current_exception();
            return true;
        }
    }
    outcome.context = context;
    try {
        outcome.tree = generateShapeTree(set.inlineExecutor, set.work, context, owner.mTrackReadAttributes,
                                         owner.mTrackAccessLocations);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    return true;
}

TreeLookAhead::TreeLookAhead(util::ThreadedExecutor& executor, std::size_t count, std::size_t depth,
                             ContextMaker makeContext, Admission admits, bool trackReadAttributes,
                             bool trackAccessLocations)
    : mExecutor(executor), mCount(count), mDepth(depth == 0 ? 1 : depth), mMakeContext(std::move(makeContext)),
      mAdmits(std::move(admits)), mTrackReadAttributes(trackReadAttributes),
      mTrackAccessLocations(trackAccessLocations) {
    for (std::size_t i = 0; i < executor.getWorkerCount(); ++i) {
        mWorkerSets.push_back(std::make_unique<WorkerSet>());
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

void TreeLookAhead::submit(std::size_t index, std::shared_ptr<DerivationContext> context) {
    Job* job = nullptr;
    if (!mFreeJobs.empty()) {
        job = mFreeJobs.back();
        mFreeJobs.pop_back();
    } else {
        mJobs.push_back(std::make_unique<Job>(*this));
        job = mJobs.back().get();
    }
    job->index = index;
    job->given = std::move(context);
    job->cancelled.store(false, std::memory_order_relaxed);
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
    job->cancelled.store(true, std::memory_order_relaxed);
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

TreeLookAhead::Outcome& TreeLookAhead::await(std::size_t index) {
    Job* job = find(index);
    while (!job->done)
        collectSome();
    return job->outcome;
}

TreeLookAhead::Outcome TreeLookAhead::take(std::size_t index) {
    while (!mWindow.empty() && mWindow.front()->index < index) {
        abandon(mWindow.front());
        mWindow.pop_front();
    }
    Job* job = mWindow.front();
    while (!job->done)
        collectSome();
    mWindow.pop_front();
    Outcome outcome = std::move(job->outcome);
    recycle(job);
    mPosition = index;
    refill();
    return outcome;
}

std::unique_ptr<ShapeTree> TreeLookAhead::deriveHere(const std::shared_ptr<DerivationContext>& context) {
    if (!mHere)
        mHere = std::make_unique<WorkerSet>();
    return generateShapeTree(mHere->inlineExecutor, mHere->work, context, mTrackReadAttributes,
                             mTrackAccessLocations);
}

} // namespace core
