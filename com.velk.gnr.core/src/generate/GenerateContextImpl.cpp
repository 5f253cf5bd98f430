/*
 * Serves shape trees and derivation contexts by initial shape index and holds the last of each. A
 * tree request first gives up the held tree, then goes one of three ways: through the shape tree
 * cache, through the look-ahead on the workers, or through a derivation on demand. The three ways
 * end in the same held members, so later calls need not know which one ran. Work added with
 * addAheadWork follows the trees: its result is picked up if the look-ahead made it, else the work
 * runs when asked for. One thread at a time may use a context, as the held members have no lock.
 */
#include "generate/GenerateContextImpl.h"
#include "generate/OcclusionPreparation.h"

#include "cache/TypedTransientCacheEntry.h"
#include "generate/ExecutorPool.h"
#include "generate/GenerateShapeTree.h"
#include "generate/InitializeFromSRB.h"
#include "generate/TreeLookAhead.h"

#include "gnr/Cache.h"
#include "gnrx/InitialShape.h"

#include "util/base/StringConversion.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace core {

namespace {

// Filing shape trees in a cache: the second look-up and the insertion under one key.
constinit std::mutex shapeTreeCacheLock;

// From the pool; once the pool is gone (runtime shut down) a call still gets an executor of its own.
util::ThreadedExecutor* borrowExecutor(std::size_t workerCount) {
    if (ExecutorPool* pool = ExecutorPool::instance())
        return pool->acquire(workerCount);
    return new util::ThreadedExecutor(workerCount);
}

// Releases one use of a cache entry when it goes out of scope.
class EntryUse {
public:
    EntryUse(gnr::Cache& cache, const wchar_t* key) : mCache(cache), mKey(key) {}
    EntryUse(const EntryUse&) = delete;
    EntryUse& operator=(const EntryUse&) = delete;
    ~EntryUse() { mCache.releaseTransientBlob(gnr::CT_SHAPETREE, mKey); }

private:
    gnr::Cache& mCache;
    // Kept as a pointer, not copied: the key's text must outlive the use.
    const wchar_t* mKey;
};

using TreeEntry = TypedTransientCacheEntry<ShapeTree>;

// The text of the exception being handled.
std::wstring currentExceptionText() {
    // Rethrows the exception in flight to sort it by type, so this may be called only while one is
    // being handled; otherwise the bare throw ends the program.
    try {
        throw;
    } catch (const std::exception& e) {
        return util::fromOSNarrow(e.what());
    } catch (...) {
        return L"unknown exception";
    }
}

// The tree filed under the key, null when there is none (or a blob of another kind).
std::shared_ptr<ShapeTree> lookUpTree(gnr::Cache& cache, const wchar_t* key) {
    void* blob = cache.getTransientBlob(gnr::CT_SHAPETREE, key);
    if (blob == nullptr)
        return nullptr;
    // The returned pointer is made before this use ends, so the caller shares the tree whatever
    // later becomes of the entry.
    const EntryUse use(cache, key);
    const TreeEntry* entry = TreeEntry::fromBlob(blob);
    return entry != nullptr ? entry->getContent() : nullptr;
}

} // namespace

GenerateContextImpl::GenerateContextImpl(const gnr::InitialShape* const* initialShapes,
                                         const std::size_t* occlusionHandles, std::size_t count,
                                         gnr::Callbacks* callbacks, gnr::Cache* cache,
                                         const std::vector<std::vector<const gnr::OcclusionSet*>>& occlusionSets,
                                         const GenerateOptions& options)
    : gnrx::GenerateContext(initialShapes, occlusionHandles, count, callbacks, cache, occlusionSets),
      mCacheShapeTrees(options.cacheShapeTree), mTrackAttributeAccessLocations(options.trackAttributeAccessLocations),
      mTrackReadAttributes(options.trackReadAttributes), mExecutor(borrowExecutor(options.workerCount)),
      mRuleFiles(std::make_unique<RuleFileMemo>(cache)), mWritableCache(cache) {
    // Set in the body because the member is inherited and an initialiser list cannot name it.
    mWorkerThreadCount = options.workerCount;
}

GenerateContextImpl::GenerateContextImpl(const gnr::InitialShape* const* initialShapes, std::size_t count,
                                         gnr::Callbacks* callbacks, gnr::Cache* cache, gnr::OcclusionSet* occlusionSet,
                                         const GenerateOptions& options)
    : gnrx::GenerateContext(initialShapes, count, callbacks, cache, occlusionSet),
      mCacheShapeTrees(options.cacheShapeTree), mTrackAttributeAccessLocations(options.trackAttributeAccessLocations),
      mTrackReadAttributes(options.trackReadAttributes), mExecutor(borrowExecutor(options.workerCount)),
      mRuleFiles(std::make_unique<RuleFileMemo>(cache)), mWritableCache(cache) {
    mWorkerThreadCount = options.workerCount;
}

// The order matters. The look-ahead's callbacks read this context and its commands run on the
// executor, so it goes while both are still whole. The executor goes back last, because another
// call may borrow it from the pool at once.
GenerateContextImpl::~GenerateContextImpl() {
    mHookState.reset();
    if (mLookAhead && mTreeWorker != kDerivedHere) {
        // The last tree goes with the look-ahead's other released trees, on its worker.
        if (mTree && mDerivationContext == mTree->derivationContext)
            mDerivationContext.reset();
        mLookAhead->release(std::move(mTree), mTreeWorker);
    }
    mLookAhead.reset();
    mWorkSet.reset();
    mTree.reset();
    mDerivationContext.reset();
    if (ExecutorPool* pool = ExecutorPool::instance())
        pool->release(mExecutor);
    else
        delete mExecutor; // no pool (any more)
}

GenerateContextImpl& GenerateContextImpl::of(gnrx::GenerateContext& context) {
    auto* impl = dynamic_cast<GenerateContextImpl*>(&context);
    if (impl == nullptr)
        throw std::invalid_argument("the generate context is not one of this runtime");
    return *impl;
}

// With three initial shapes index 2 passes and 3 throws; with none, 0 throws already.
void GenerateContextImpl::checkIndex(std::size_t index) const {
    if (index >= mInitialShapes.size())
        throw std::out_of_range("initial shape index " + std::to_string(index) +
                                " is not below the initial shape count " + std::to_string(mInitialShapes.size()));
}

std::shared_ptr<DerivationContext> GenerateContextImpl::getDerivationContext(std::size_t index) {
    checkIndex(index);
    if (mDerivationContext && mContextIndex == index)
        return mDerivationContext;
    const gnrx::InitialShape* shape = mInitialShapes[index];
    if (shape == nullptr)
        throw std::invalid_argument("initial shape " + std::to_string(index) + " is not one of this runtime");
    // Let go before the new context is made, so after a failure none is held. mContextIndex may
    // then still name an earlier shape, which is why it counts only together with a non-null
    // context.
    mDerivationContext.reset();
    if (mLookAhead && mLookAhead->holds(index)) {
        // Waiting leaves the outcome with the look-ahead, so a later getShapeTree for this index
        // can still take the tree; the context is shared meanwhile.
        const TreeLookAhead::Outcome& ahead = mLookAhead->await(index);
        if (ahead.contextFailed) {
            // Copied before take, because `ahead` refers to the outcome that take removes.
            const std::exception_ptr failure = ahead.failure;
            mLookAhead->take(index);
            failDerivationContext(index, failure);
        }
        mDerivationContext = ahead.context;
        mContextIndex = index;
        return mDerivationContext;
    }
    try {
        mDerivationContext = makeDerivationContext(index);
    } catch (...) {
        failDerivationContext(index, std::current_exception());
    }
    mContextIndex = index;
    return mDerivationContext;
}

// Look-ahead workers call this too, so it leaves the held tree and context alone. It dereferences
// the initial shape: getDerivationContext rules out null beforehand, and the look-ahead is given a
// predicate to do so.
std::shared_ptr<DerivationContext> GenerateContextImpl::makeDerivationContext(std::size_t index) const {
    return createDerivationContext(*mInitialShapes[index], mCallbacks, mWritableCache, mOcclusionSets[index],
                                   mOcclusionHandles[index], index, mTrackReadAttributes, mRuleFiles.get(),
                                   mAttributeWarnings.get());
}

void GenerateContextImpl::failDerivationContext(std::size_t index, const std::exception_ptr& failure) {
    try {
        // Rethrown to make it the exception being handled, which currentExceptionText needs.
        std::rethrow_exception(failure);
    } catch (...) {
        try {
            // emplace leaves an existing text alone: if index 4 fails twice before its text is
            // taken, the first text stays.
            mDerivationFailures.emplace(index, currentExceptionText());
        } catch (...) {
            // Without memory for the text the failure still leaves as it came.
        }
        // The inner handlers are closed here, so this passes on the original failure and not one
        // met while storing its text.
        throw;
    }
}

std::optional<std::wstring> GenerateContextImpl::takeDerivationFailure(std::size_t index) {
    const auto found = mDerivationFailures.find(index);
    if (found == mDerivationFailures.end())
        return std::nullopt;
    std::optional<std::wstring> text = std::move(found->second);
    mDerivationFailures.erase(found);
    return text;
}

std::shared_ptr<ShapeTree> GenerateContextImpl::deriveTree(std::size_t index) {
    const std::shared_ptr<DerivationContext> context = getDerivationContext(index);
    if (!mWorkSet)
        mWorkSet = std::make_unique<DerivationWorkSet>(mExecutor->getWorkerCount());
    return std::shared_ptr<ShapeTree>(generateShapeTree(*mExecutor, *mWorkSet, context, mTrackReadAttributes,
                                                        mTrackAttributeAccessLocations,
                                                        &IntraOccluderPreparation::instance()));
}

// One initial shape leaves nothing to derive ahead, and without workers nobody could do it. Trees
// bound for the cache go through cachedTree instead, but the option alone does not count: with
// four workers, three shapes, cacheShapeTree set and a null cache, this is still true.
bool GenerateContextImpl::derivesAhead() const {
    return mExecutor->getWorkerCount() > 0 && mInitialShapes.size() > 1 &&
           !(mCacheShapeTrees && mWritableCache != nullptr);
}

std::shared_ptr<ShapeTree> GenerateContextImpl::treeAhead(std::size_t index) {
    if (mInitialShapes[index] == nullptr)
        return deriveTree(index); // fails as on demand
    if (!mLookAhead) {
        // One tree per worker, and half as many again and two more queued: a worker done with
        // one takes the next from the queue even while the oldest tree, which the caller waits
        // for, is still being derived; and the memory held stays bounded (every tree ahead lives
        // in its worker's allocator arena).
        const std::size_t workers = mExecutor->getWorkerCount();
        // Four workers give 4 + 2 + 2 = 8 trees, one worker gives 1 + 0 + 2 = 3.
        const std::size_t depth = workers + workers / 2 + 2;
        // The look-ahead gets its own copy of the list, so an addAheadWork during the call cannot
        // change it under the workers. A work added later runs in takeAheadWork.
        if (!mAheadWorks.empty())
            mAheadStarted = std::make_shared<const TreeLookAhead::AheadWorks>(mAheadWorks);
        mLookAhead = std::make_unique<TreeLookAhead>(
            *mExecutor, mInitialShapes.size(), depth, [this](std::size_t i) { return makeDerivationContext(i); },
            [this](std::size_t i) { return mInitialShapes[i] != nullptr; }, mTrackReadAttributes,
            mTrackAttributeAccessLocations, mAheadStarted);
    }
    if (!mLookAhead->holds(index)) {
        if (mLookAhead->isBehind(index)) {
            // Back to an earlier shape: derived here, the window ahead kept.
            const std::shared_ptr<DerivationContext> context = getDerivationContext(index);
            return std::shared_ptr<ShapeTree>(mLookAhead->deriveHere(context));
        }
        // A context already made for this index is handed over, so that it need not be made a
        // second time.
        std::shared_ptr<DerivationContext> held;
        if (mDerivationContext && mContextIndex == index)
            held = mDerivationContext;
        mLookAhead->start(index, std::move(held));
    }
    TreeLookAhead::Outcome outcome = mLookAhead->take(index);
    if (outcome.contextFailed) {
        mDerivationContext.reset();
        failDerivationContext(index, outcome.failure);
    }
    // Held before a failed derivation is rethrown: the context itself was made, and
    // getDerivationContext can still give it out for this index.
    mDerivationContext = std::move(outcome.context);
    mContextIndex = index;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    // Reached only with a tree from a worker. The paths above that derive on this thread leave
    // kDerivedHere in place, and such a tree is later dropped here instead of being sent to a
    // worker.
    mTreeWorker = outcome.worker;
    mAhead = std::move(outcome.ahead);
    return std::move(outcome.tree);
}

std::shared_ptr<ShapeTree> GenerateContextImpl::cachedTree(std::size_t index) {
    const gnrx::InitialShape* shape = mInitialShapes[index];
    if (shape == nullptr)
        throw std::invalid_argument("initial shape " + std::to_string(index) + " is not one of this runtime");
    gnr::Cache& cache = *mWritableCache;
    const wchar_t* key = shape->getKey();
    if (std::shared_ptr<ShapeTree> tree = lookUpTree(cache, key))
        return tree;

    // Derived outside the lock, so that long derivations do not hold each other up. Two calls may
    // thus derive the same key at once; the one that comes second to the lock drops its tree for
    // the filed one.
    std::shared_ptr<ShapeTree> tree = deriveTree(index);
    // The cache itself does not tell a second inserter under one key: the second look-up and
    // the insertion happen under one lock, so that every generation under the key keeps one tree.
    const std::lock_guard<std::mutex> lock(shapeTreeCacheLock);
    if (std::shared_ptr<ShapeTree> filedMeanwhile = lookUpTree(cache, key))
        return filedMeanwhile;
    auto entry = std::make_unique<TreeEntry>(tree, std::wstring());
    // `entry` still owns the blob during this call, so a refusal or an exception frees it.
    void* filed = cache.insertAndGetTransientBlob(gnr::CT_SHAPETREE, key, entry->asBlob());
    if (filed == nullptr)
        return tree; // the cache refused the entry
    // The insertion hands back an entry in use, just as a look-up does, and that use has to be
    // released as well.
    const EntryUse use(cache, key);
    if (filed == entry->asBlob()) {
        entry.release(); // the cache owns it now
        return tree;
    }
    // Another blob was already filed under the key, so the new entry is dropped. Its tree is
    // shared if it is a shape tree entry; otherwise the caller keeps the tree derived here,
    // uncached.
    const TreeEntry* other = TreeEntry::fromBlob(filed);
    return other != nullptr ? other->getContent() : tree;
}

std::shared_ptr<ShapeTree> GenerateContextImpl::getShapeTree(std::size_t index) {
    checkIndex(index);
    if (mTree && mTreeIndex == index)
        return mTree;
    if (mLookAhead && mTreeWorker != kDerivedHere) {
        // The tree's context goes with it, so that the worker frees what it allocated.
        if (mTree && mDerivationContext == mTree->derivationContext)
            mDerivationContext.reset();
        mLookAhead->release(std::move(mTree), mTreeWorker);
    }
    // Cleared before the new tree is made, so that a failure below leaves no tree held, nor ahead
    // results that belong to the previous one.
    mTree.reset();
    mAhead.clear();
    mTreeWorker = kDerivedHere;
    std::shared_ptr<ShapeTree> tree;
    if (mCacheShapeTrees && mWritableCache != nullptr)
        tree = cachedTree(index);
    else if (derivesAhead())
        tree = treeAhead(index);
    else
        tree = deriveTree(index);
    mTree = std::move(tree);
    // Set only on success. After a failure the index is stale, but the test at the top asks for a
    // non-null tree first.
    mTreeIndex = index;
    return mTree;
}

std::size_t GenerateContextImpl::addAheadWork(TreeLookAhead::AheadWork work) {
    // Works are appended and not removed, so a slot stays valid: the first work gets 0, the second
    // 1.
    mAheadWorks.push_back(std::move(work));
    return mAheadWorks.size() - 1;
}

std::shared_ptr<void> GenerateContextImpl::takeAheadWork(std::size_t slot, std::size_t index) {
    if (slot >= mAheadWorks.size())
        throw std::out_of_range("no ahead work in slot " + std::to_string(slot));
    // Must come before mAhead is read, since fetching a tree of another index replaces those
    // results.
    const std::shared_ptr<ShapeTree> tree = getShapeTree(index);
    if (slot < mAhead.size() && mAhead[slot].made) {
        TreeLookAhead::AheadResult result = std::move(mAhead[slot]);
        // Marks the slot as taken. A second request for the same index then runs the work anew
        // instead of handing out a moved-from result.
        mAhead[slot] = TreeLookAhead::AheadResult();
        // Before the rethrow, so that the records of a failed work come out too.
        result.records.emit();
        if (result.failure)
            std::rethrow_exception(result.failure);
        return std::move(result.value);
    }
    return mAheadWorks[slot](tree);
}

std::shared_ptr<DerivationContext> createDerivationContext(const gnrx::InitialShape& initialShape,
                                                           gnr::Callbacks* callbacks, gnr::Cache* cache,
                                                           const std::vector<const gnr::OcclusionSet*>& occlusionSets,
                                                           std::uint64_t occlusionHandle, std::uint64_t index,
                                                           bool trackReadAttributes, RuleFileMemo* ruleFiles,
                                                           LoggedOnce* attributeWarnings) {
    std::vector<const gnr::OcclusionSet*> occluders;
    for (const gnr::OcclusionSet* set : occlusionSets) {
        // Null sets are dropped and the order is kept: {A, null, B} becomes {A, B}.
        if (set != nullptr)
            occluders.push_back(set);
    }
    // Without a rule file name the context reports it; nothing to resolve.
    std::shared_ptr<srb::SRB> ruleFile;
    if (ruleFiles != nullptr) {
        const wchar_t* key = initialShape.getRuleFile();
        if (key != nullptr && *key != L'\0')
            ruleFile = ruleFiles->get(key, initialShape.getResolveMap());
    }
    auto context = std::make_shared<DerivationContext>(initialShape, callbacks, cache, std::move(occluders),
                                                       occlusionHandle, index, std::move(ruleFile), attributeWarnings);
    // If this throws, the context goes with the shared pointer, and the caller does not see one
    // that is half initialised.
    initializeFromSRB(*context, trackReadAttributes);
    return context;
}

} // namespace core
