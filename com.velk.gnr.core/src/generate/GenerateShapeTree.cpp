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

namespace core {

ProcRunCmd::ProcRunCmd(std::unique_ptr<srb::Processor> processor) : processor(std::move(processor)) {}

ProcRunCmd::~ProcRunCmd() = default;

bool ProcRunCmd::execute() {
    if (testseams::scriptedRun != nullptr && testseams::scriptedRun(*processor, shape, threadCache, output))
        return true;
    const srb::SRB::MethodRecord* method = nullptr;
    if (shape != nullptr && processor->srb != nullptr) {
        if (const srb::SRB::CPEntry* entry = processor->srb->entry(shape->ruleIndex))
            method = entry->method();
    }
    // The merged output's successor list goes back to the processor: its storage is reused.
    output.successors.clear();
    processor->out().successors.swap(output.successors);
    output = processor->run(shape, method, static_cast<srb::ProcRunCache*>(threadCache), 1);
    return true;
}

std::array<float, 6> getGeometryBoundingBox(const util::Geometry& geometry, const util::Matrixf& matrix) {
    constexpr float big = std::numeric_limits<float>::max();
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
    util::Matrixf::translate(m, shape.pivotPosition);
    util::Matrixf::rotateEuler(m, shape.pivotRotation);
    util::Matrixf scope;
    shape.getScopeTrafo(scope);
    util::Matrixf::multiplyInPlace(m, scope);
    if (shape.geometry)
        util::Matrixf::multiplyInPlace(m, shape.geometry->getFitTrafo());
    return m;
}

std::unique_ptr<ShapeTree> generateShapeTree(util::ThreadedExecutor& executor,
                                             const std::shared_ptr<DerivationContext>& context,
                                             bool trackReadAttributes, bool trackAccessLocations,
                                             IntraOcclusionPreparation* intraOcclusion) {
    if (context->initialShape->ruleIndex < 0)
        throw gnrx::StatusException(gnr::STATUS_UNKNOWN_RULE);
    auto tree = std::make_unique<ShapeTree>(context);
    if (!executor.isClear())
        gnrx::LogFormatter(gnr::LOG_ERROR, "ThreadExecutor was not in a clear state! Check for previous errors!");

    const std::size_t workers = executor.getWorkerCount();
    std::vector<std::unique_ptr<ProcRunCmd>> commands;
    commands.reserve(kCommandsPerWorker * workers + 1);
    std::deque<ProcRunCmd*> freeCommands;
    for (std::size_t i = 0; i < kCommandsPerWorker * workers + 1; ++i) {
        commands.push_back(std::make_unique<ProcRunCmd>(
            std::make_unique<srb::Processor>(context, trackReadAttributes, trackAccessLocations)));
        freeCommands.push_back(commands.back().get());
    }
    std::vector<std::unique_ptr<srb::ProcRunCache>> caches;
    std::vector<util::ThreadedExecutor::ThreadCache*> threadCaches;
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
        caches.push_back(std::make_unique<srb::ProcRunCache>());
        threadCaches.push_back(caches.back().get());
    }
    if (testseams::workSetMade != nullptr)
        testseams::workSetMade(commands.size(), caches.size());
    std::vector<util::ThreadedExecutor::Command*> batch;

    const bool complete = deriveShapeTree(*context, executor, freeCommands, threadCaches, batch, *tree);
    const bool intraDisabled = context->environment && context->environment->occlDisableIntra;
    if (complete && !tree->intraOcclusionQueryIds.empty() && !intraDisabled && intraOcclusion != nullptr) {
        tree->reduceIntraOcclusionQueries();
        const std::array<float, 6> box = getGeometryBoundingBox(*tree->root->geometry, getGeometryToWorldTrafo(*tree->root));
        std::vector<Shape*> querying;
        IntraOcclusionSwitch* occluder = intraOcclusion->prepare(*tree, *context, box, querying);
        rederiveQueryingShapes(*context, executor, freeCommands, threadCaches, batch, *tree, occluder,
                                          querying);
    }
    tree->finalize();
    return tree;
}

} // namespace core
