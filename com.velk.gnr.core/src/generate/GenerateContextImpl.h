#pragma once

#include "derivation/DerivationContext.h"
#include "generate/RuleFileMemo.h"
#include "generate/ShapeTree.h"
#include "generate/TreeLookAhead.h"
#include "support/ThreadedExecutor.h"

#include "gnrx/GenerateContext.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace core {

class DerivationWorkSet;
class ExecutorPool;

// The generate options the context reads.
struct GenerateOptions {
    bool cacheShapeTree = false;                // "cacheShapeTree"
    bool trackAttributeAccessLocations = false; // "trackAttributeAccessLocations"
    bool trackReadAttributes = false;           // "trackReadAttributes"
    std::size_t workerCount = 0;                // "numberWorkerThreads"
};

// The runtime's generate context: derives the shape tree of an initial shape on first demand on
// an executor borrowed from the pool (kept in the cache under the initial shape's key when asked
// to) and hands out derivation contexts. It holds the last tree and the last derivation context
// it was asked for, without a lock: one thread uses a context at a time. Every index at or beyond
// the initial shape count throws std::out_of_range before anything is read.
// With workers, several initial shapes and no tree cache, the first tree asked for starts a
// look-ahead: the workers derive the trees of the following initial shapes, each whole on one
// worker, while the caller works on the current one; their contexts, trees and failures are
// handed out at their turn exactly as a derivation on demand would give them.
class GenerateContextImpl final : public gnrx::GenerateContext {
public:
    GenerateContextImpl(const gnr::InitialShape* const* initialShapes, const std::size_t* occlusionHandles,
                        std::size_t count, gnr::Callbacks* callbacks, gnr::Cache* cache,
                        const std::vector<std::vector<const gnr::OcclusionSet*>>& occlusionSets,
                        const GenerateOptions& options);
    GenerateContextImpl(const gnr::InitialShape* const* initialShapes, std::size_t count, gnr::Callbacks* callbacks,
                        gnr::Cache* cache, gnr::OcclusionSet* occlusionSet, const GenerateOptions& options);
    // Returns the executor to the pool (or ends it when there is no pool).
    ~GenerateContextImpl() override;

    // The derivation context of the initial shape (the held one when it is that index's).
    // std::invalid_argument for an initial shape that is not one of this runtime. A context that
    // cannot be made (rule file missing, unreadable or not a class file, attribute initialisation
    // failed) throws the failure, whose text the context keeps for takeDerivationFailure.
    std::shared_ptr<DerivationContext> getDerivationContext(std::size_t index);
    // The text of the first failure to make the initial shape's derivation context since the
    // last call for that index, and forgets it; none when there was no failure.
    std::optional<std::wstring> takeDerivationFailure(std::size_t index);
    // The finalized shape tree of the initial shape: the held one, the cached one or a new one.
    // Generation errors pass; nothing is held or cached then.
    std::shared_ptr<ShapeTree> getShapeTree(std::size_t index);

    // Work on an initial shape's finalized tree whose result the caller takes with
    // takeAheadWork: with a look-ahead it runs on the thread that derived the tree, right after the
    // derivation (so it must touch nothing of the context and be safe on any thread), else when
    // taken. Only work added before the first tree is asked for runs ahead. Returns its slot.
    std::size_t addAheadWork(TreeLookAhead::AheadWork work);
    // The result of the slot's work on the initial shape's tree, made ahead or else now; the log
    // records it made come out here and its failure passes, as does a failed derivation.
    std::shared_ptr<void> takeAheadWork(std::size_t slot, std::size_t index);

    // The occlusion set an occluder generation fills; null for other generations.
    gnr::OcclusionSet* getOcclusionSet() const { return mOcclusionSet; }
    bool cachesShapeTrees() const { return mCacheShapeTrees; }
    bool tracksAttributeAccessLocations() const { return mTrackAttributeAccessLocations; }
    bool tracksReadAttributes() const { return mTrackReadAttributes; }
    util::ThreadedExecutor& getExecutor() const { return *mExecutor; }
    // True while a look-ahead derives the following trees on the executor's workers: its queues
    // are then the look-ahead's, and other work must not run on it.
    bool executorDerivesAhead() const { return mLookAhead != nullptr; }
    const std::shared_ptr<DerivationContext>& heldDerivationContext() const { return mDerivationContext; }
    // What an application hook keeps across the initial shapes of the call (the render request's
    // commands, worker caches and borrowed executor); destroyed first with the context.
    std::shared_ptr<void>& hookState() { return mHookState; }

    // The context of the call that asked: a GenerateContextImpl, else std::invalid_argument.
    static GenerateContextImpl& of(gnrx::GenerateContext& context);
    void checkIndex(std::size_t index) const;

private:
    std::shared_ptr<ShapeTree> deriveTree(std::size_t index);
    std::shared_ptr<ShapeTree> cachedTree(std::size_t index);
    std::shared_ptr<ShapeTree> treeAhead(std::size_t index);
    bool derivesAhead() const;
    // A new derivation context of the initial shape; safe on any thread.
    std::shared_ptr<DerivationContext> makeDerivationContext(std::size_t index) const;
    // Records the failure to make index's derivation context and rethrows it.
    [[noreturn]] void failDerivationContext(std::size_t index, const std::exception_ptr& failure);

    bool mCacheShapeTrees;
    std::size_t mTreeIndex = 0;
    std::shared_ptr<ShapeTree> mTree;
    static constexpr std::size_t kDerivedHere = ~std::size_t{0};
    std::size_t mTreeWorker = kDerivedHere; // the look-ahead worker that derived the held tree
    std::size_t mContextIndex = 0;
    std::shared_ptr<DerivationContext> mDerivationContext;
    std::unordered_map<std::size_t, std::wstring> mDerivationFailures;
    bool mTrackAttributeAccessLocations;
    bool mTrackReadAttributes;
    util::ThreadedExecutor* mExecutor = nullptr;
    // The call's rule files, shared by its derivation contexts (also those made ahead).
    std::unique_ptr<RuleFileMemo> mRuleFiles;
    // The attribute warnings the call has logged, shared like the rule files.
    std::unique_ptr<LoggedOnce> mAttributeWarnings = std::make_unique<LoggedOnce>();
    // Made on first use and bound to each tree derived on demand.
    std::unique_ptr<DerivationWorkSet> mWorkSet;
    // The ahead works, and the part of them the look-ahead runs (those added before it started).
    std::vector<TreeLookAhead::AheadWork> mAheadWorks;
    std::shared_ptr<const TreeLookAhead::AheadWorks> mAheadStarted;
    // What the ahead works gave on the held tree (of mTreeIndex) and have not been taken.
    std::vector<TreeLookAhead::AheadResult> mAhead;
    // Goes before the held tree and context and the executor: it collects what is in flight.
    std::unique_ptr<TreeLookAhead> mLookAhead;
    // The caller's cache: the base keeps it read-only, shape trees are filed in it.
    gnr::Cache* mWritableCache;
    std::shared_ptr<void> mHookState;
};

// A new derivation context of the initial shape with the non-null occlusion sets of the list,
// initialised from its rule file (taken from `ruleFiles` when given).
std::shared_ptr<DerivationContext> createDerivationContext(const gnrx::InitialShape& initialShape,
                                                           gnr::Callbacks* callbacks, gnr::Cache* cache,
                                                           const std::vector<const gnr::OcclusionSet*>& occlusionSets,
                                                           std::uint64_t occlusionHandle, std::uint64_t index,
                                                           bool trackReadAttributes, RuleFileMemo* ruleFiles = nullptr,
                                                           LoggedOnce* attributeWarnings = nullptr);

} // namespace core
