/*
 * Derives one finalized shape tree on an executor and holds what such a run works with. The work
 * set owns the commands, the free list and the run caches; it is bound to the context before the
 * derivation loop borrows them by reference. Each command runs its processor on one shape and
 * holds the output for merging. When the first pass completes and shapes asked about intra
 * occlusion, an occluder is built around the root's box, those shapes are derived again with the
 * same commands, and the tree is finalized after that.
 */
#include "generate/GenerateShapeTree.h"

#include "derivation/DerivationContext.h"
#include "generate/DerivationLoop.h"
#include "interpreter/Processor.h"

#include "gnrx/LogFormatter.h"
#include "gnrx/StatusException.h"

#include "util/Geometry.h"
#include "util/Mesh.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace core {

namespace {

// After a tree of 300 ids the next one reserves 300, after one of 50000 it reserves 1024.
constexpr std::size_t kReservedIdsAtMost = 1024;

} // namespace

ProcRunCmd::ProcRunCmd(std::unique_ptr<srb::Processor> processor) : processor(std::move(processor)) {}

ProcRunCmd::~ProcRunCmd() = default;

bool ProcRunCmd::execute() {
    if (testseams::scriptedRun != nullptr && testseams::scriptedRun(*processor, shape, threadCache, output))
        return true;
    // Stays null without a shape, a rule file or an entry for the rule index; the processor is run
    // all the same.
    const srb::SRB::MethodRecord* method = nullptr;
    if (shape != nullptr && processor->srb != nullptr) {
        if (const srb::SRB::CPEntry* entry = processor->srb->entry(shape->ruleIndex))
            method = entry->method();
    }
    // The merged output's successor list goes back to the processor: its storage is reused.
    output.successors.clear();
    // Has to come before the run: the assignment below replaces the whole output, and with it the
    // vector whose capacity is handed over here.
    processor->out().successors.swap(output.successors);
    // The cast holds because DerivationWorkSet fills its thread caches with srb::ProcRunCache
    // objects only.
    output = processor->run(shape, method, static_cast<srb::ProcRunCache*>(threadCache), 1);
    return true;
}

std::array<float, 6> getGeometryBoundingBox(const util::Geometry& geometry, const util::Matrixf& matrix) {
    constexpr float big = std::numeric_limits<float>::max();
    // Starts inverted so that the first mesh sets every bound: for a mesh from 2 to 5 on an axis,
    // min(big, 2) is 2 and max(-big, 5) is 5.
    std::array<float, 6> box{big, big, big, -big, -big, -big};
    for (std::size_t i = 0; i < geometry.getMeshCount(); ++i) {
        const std::array<float, 6> mesh = geometry.getMesh(i).getBoundingBox(matrix);
        for (std::size_t a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], mesh[a]);
            box[a + 3] = std::max(box[a + 3], mesh[a + 3]);
        }
    }
    return box;
}

util::Matrixf getGeometryToWorldTrafo(const Shape& shape) {
    util::Matrixf m = util::Matrixf::identity();
    // Matrix products do not commute, so the order of these steps is part of the result.
    util::Matrixf::translate(m, shape.pivotPosition);
    util::Matrixf::rotateEuler(m, shape.pivotRotation);
    util::Matrixf scope;
    shape.getScopeTrafo(scope);
    util::Matrixf::multiplyInPlace(m, scope);
    if (shape.geometry)
        util::Matrixf::multiplyInPlace(m, shape.geometry->getFitTrafo());
    return m;
}

DerivationWorkSet::DerivationWorkSet(std::size_t workers) : mWorkers(workers) {
    // Four workers give 20 * 4 + 1 = 81 commands; zero workers still give one command and, below,
    // one cache.
    const std::size_t count = kCommandsPerWorker * workers + 1;
    commands.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The processors start without a context, so bind() must run before any command does. The
        // free list's raw pointers stay good because each command sits in its own allocation.
        commands.push_back(std::make_unique<ProcRunCmd>(std::make_unique<srb::Processor>(nullptr, false, false)));
        freeCommands.push_back(commands.back().get());
    }
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
        caches.push_back(std::make_unique<srb::ProcRunCache>());
        threadCaches.push_back(caches.back().get());
    }
    batch.reserve(count);
    if (testseams::workSetMade != nullptr)
        testseams::workSetMade(commands.size(), caches.size());
}

DerivationWorkSet::~DerivationWorkSet() = default;

void DerivationWorkSet::bind(const std::shared_ptr<DerivationContext>& context, bool trackReadAttributes,
                             bool trackAccessLocations) {
    // A derivation that left by exception may not have given back every command.
    freeCommands.clear();
    // Rebuilds the free list from the owning list and drops shape pointers that may lead into an
    // earlier tree.
    for (const auto& command : commands) {
        freeCommands.push_back(command.get());
        command->shape = nullptr;
        command->failure = nullptr;
        command->processor->bind(context, trackReadAttributes, trackAccessLocations);
    }
    for (const auto& cache : caches)
        cache->clear();
    batch.clear();
}

std::unique_ptr<ShapeTree> generateShapeTree(util::ThreadedExecutor& executor,
                                             const std::shared_ptr<DerivationContext>& context,
                                             bool trackReadAttributes, bool trackAccessLocations,
                                             IntraOcclusionPreparation* intraOcclusion) {
    // Tested before the work set is made, so that an unknown rule does not cost a full set of
    // processors.
    if (context->initialShape->ruleIndex < 0)
        throw gnrx::StatusException(gnr::STATUS_UNKNOWN_RULE);
    DerivationWorkSet work(executor.getWorkerCount());
    return generateShapeTree(executor, work, context, trackReadAttributes, trackAccessLocations, intraOcclusion);
}

std::unique_ptr<ShapeTree> generateShapeTree(util::ThreadedExecutor& executor, DerivationWorkSet& work,
                                             const std::shared_ptr<DerivationContext>& context,
                                             bool trackReadAttributes, bool trackAccessLocations,
                                             IntraOcclusionPreparation* intraOcclusion) {
    if (context->initialShape->ruleIndex < 0)
        throw gnrx::StatusException(gnr::STATUS_UNKNOWN_RULE);
    // Command and cache counts were fixed at construction: a set for 4 workers is refused by an
    // executor of 8.
    if (work.workerCount() != executor.getWorkerCount())
        throw std::logic_error("the work set was made for another worker count");
    auto tree = std::make_unique<ShapeTree>(context);
    // Bounded, so that a large tree does not make every small one after it hold its room.
    tree->reserveIds(std::min<std::size_t>(work.lastTreeIds, kReservedIdsAtMost));
    // Only logged; the derivation goes on.
    if (!executor.isClear())
        gnrx::LogFormatter(gnr::LOG_ERROR, "ThreadExecutor was not in a clear state! Check for previous errors!");

    work.bind(context, trackReadAttributes, trackAccessLocations);
    std::deque<ProcRunCmd*>& freeCommands = work.freeCommands;
    const std::vector<util::ThreadedExecutor::ThreadCache*>& threadCaches = work.threadCaches;
    std::vector<util::ThreadedExecutor::Command*>& batch = work.batch;

    const bool complete = deriveShapeTree(*context, executor, freeCommands, threadCaches, batch, *tree);
    // A context without an environment counts as not disabled.
    const bool intraDisabled = context->environment && context->environment->occlDisableIntra;
    if (complete && !tree->intraOcclusionQueryIds.empty() && !intraDisabled && intraOcclusion != nullptr) {
        // Must precede prepare(), which builds the list of querying shapes from this id set.
        tree->reduceIntraOcclusionQueries();
        constexpr float big = std::numeric_limits<float>::max();
        // A root without geometry gets the same inverted box as a geometry without meshes, which
        // the preparation takes as empty.
        const std::array<float, 6> box =
            tree->root->geometry ? getGeometryBoundingBox(*tree->root->geometry, getGeometryToWorldTrafo(*tree->root))
                                 : std::array<float, 6>{big, big, big, -big, -big, -big};
        std::vector<Shape*> querying;
        IntraOcclusionSwitch* occluder = intraOcclusion->prepare(*tree, *context, box, querying);
        rederiveQueryingShapes(*context, executor, freeCommands, threadCaches, batch, *tree, occluder, querying);
    }
    // Read after the second pass, so that ids handed out there count too.
    work.lastTreeIds = static_cast<std::size_t>(tree->nextId);
    tree->finalize();
    return tree;
}

} // namespace core
