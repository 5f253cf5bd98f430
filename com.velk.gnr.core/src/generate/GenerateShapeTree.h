#pragma once

#include "generate/ShapeTree.h"
#include "interpreter/RunOutput.h"
#include "support/ThreadedExecutor.h"

#include "util/Matrix.h"
#include "util/base/TestSeam.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace util {
class Geometry;
}

namespace srb {
struct ProcRunCache;
}

namespace core {

class DerivationContext;

// One interpreter command of a derivation: runs its Processor on its shape (null while free)
// with the rule method of the shape's rule index and the thread cache it was given; the run's
// output waits in `output` until the derivation loop merges it.
class ProcRunCmd : public util::ThreadedExecutor::Command {
public:
    explicit ProcRunCmd(std::unique_ptr<srb::Processor> processor);
    ~ProcRunCmd() override;
    // Processor::run in derivation mode; never ends its worker.
    bool execute() override;

    std::unique_ptr<srb::Processor> processor;
    Shape* shape = nullptr;
    srb::RunOutput output;
};

// The second pass's preparation of intra occlusion: builds the intra occluder over the root's
// world box (centre of the box, half-width 0.55 of its largest extent), enters the tree's leaves
// and occluder shapes, installs it in the context (replacing one installed before) and returns its
// switch, with the querying shapes (one per id of the tree's query set, ascending).
class IntraOcclusionPreparation {
public:
    virtual ~IntraOcclusionPreparation() = default;
    virtual IntraOcclusionSwitch* prepare(ShapeTree& tree, DerivationContext& context,
                                          const std::array<float, 6>& rootWorldBox,
                                          std::vector<Shape*>& queryingShapes) = 0;
};

// Commands of a derivation per worker (plus one).
inline constexpr std::size_t kCommandsPerWorker = 20;

// What a derivation on an executor of `workers` workers runs with: kCommandsPerWorker commands
// per worker plus one, each with its processor, and one run cache per worker (at least one). Made
// once and bound to each derivation in turn, so that trees after the first allocate none of it.
class DerivationWorkSet {
public:
    explicit DerivationWorkSet(std::size_t workers);
    DerivationWorkSet(const DerivationWorkSet&) = delete;
    DerivationWorkSet& operator=(const DerivationWorkSet&) = delete;
    ~DerivationWorkSet();

    // Binds every processor to the context and empties the run caches: nothing of the previous
    // derivation stays.
    void bind(const std::shared_ptr<DerivationContext>& context, bool trackReadAttributes, bool trackAccessLocations);
    std::size_t workerCount() const { return mWorkers; }

    std::vector<std::unique_ptr<ProcRunCmd>> commands;
    std::deque<ProcRunCmd*> freeCommands;
    std::vector<std::unique_ptr<srb::ProcRunCache>> caches;
    std::vector<util::ThreadedExecutor::ThreadCache*> threadCaches;
    std::vector<util::ThreadedExecutor::Command*> batch;
    // How many ids the last derivation used: the next tree reserves that many (up to a bound).
    std::size_t lastTreeIds = 0;

private:
    std::size_t mWorkers;
};

// Derives the finalized shape tree of the context's initial shape on the executor. Throws
// gnrx::StatusException 39 when the start rule is unknown, and whatever leaves the derivation
// loop. Without intraOcclusion the second pass is skipped. This form makes a work set of its own.
std::unique_ptr<ShapeTree> generateShapeTree(util::ThreadedExecutor& executor,
                                             const std::shared_ptr<DerivationContext>& context,
                                             bool trackReadAttributes, bool trackAccessLocations,
                                             IntraOcclusionPreparation* intraOcclusion = nullptr);
// The same with a work set made for the executor's worker count (std::logic_error otherwise),
// bound here to the context.
std::unique_ptr<ShapeTree> generateShapeTree(util::ThreadedExecutor& executor, DerivationWorkSet& work,
                                             const std::shared_ptr<DerivationContext>& context,
                                             bool trackReadAttributes, bool trackAccessLocations,
                                             IntraOcclusionPreparation* intraOcclusion = nullptr);

// The box (min x, y, z, max x, y, z) of the geometry's meshes under the matrix; a geometry
// without meshes gives +3.4028235e38 as minimum and -3.4028235e38 as maximum.
std::array<float, 6> getGeometryBoundingBox(const util::Geometry& geometry, const util::Matrixf& matrix);
// Pivot translation, pivot rotation (when not zero), scope and the geometry's fit transformation.
util::Matrixf getGeometryToWorldTrafo(const Shape& shape);

} // namespace core

namespace testseams {
// Runs in place of Processor::run when it answers true (scripted runs of tests and benchmarks),
// leaving the run's output in `output`.
GNR_TEST_SEAM bool scriptedRun(srb::Processor& processor, core::Shape* shape,
                               util::ThreadedExecutor::ThreadCache* threadCache, srb::RunOutput& output);
// How many commands and thread caches a work set was made with.
GNR_TEST_SEAM void workSetMade(std::size_t commands, std::size_t threadCaches);
} // namespace testseams
