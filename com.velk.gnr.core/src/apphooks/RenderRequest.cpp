// "/QN/addShapeTreeToRenderer": the leaves of a shape tree as render and picker entries, encoded
// on the workers of the generation's executor.
#include "apphooks/RenderRequests.h"

#include "derivation/DerivationContext.h"
#include "generate/ExecutorPool.h"
#include "generate/GenerateContextImpl.h"
#include "generate/ShapeTree.h"
#include "generate/ShapeVisitor.h"
#include "shape/Shape.h"

#include "gnrx/LogFormatter.h"
#include "qn/QNCodecs.h"
#include "util/BuiltinMaterialKeys.h"
#include "util/BuiltinMeshes.h"
#include "util/Geometry.h"
#include "util/GeometryPtr.h"
#include "util/MaterialRegistry.h"
#include "util/mesh/DisplayProxies.h"
#include "util/mesh/SplitByMaterial.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace core {

namespace {

// The shared mesh every edge is drawn with; made once, then only read. Kept for the life of the
// process: its material lives in the runtime's tables, which may be gone when statics die.
const util::Mesh& edgeMesh() {
    static const util::Mesh* const cube = new util::CubeMeshNoTex("Cube");
    return *cube;
}

util::Matrixf product(const util::Matrixf& a, const util::Matrixf& b) {
    util::Matrixf out;
    util::Matrixf::multiply(out, a, b);
    return out;
}

util::Matrixf scaling(const util::Vector3f& s) {
    util::Matrixf m = util::Matrixf::identity();
    m.m[0] = s.x;
    m.m[5] = s.y;
    m.m[10] = s.z;
    return m;
}

// T(t) R(r), the rotation only when an angle is not 0.
util::Matrixf scopeFrame(const Shape& shape) {
    util::Matrixf m = util::Matrixf::identity();
    util::Matrixf::translate(m, shape.scopeTranslation);
    util::Matrixf::rotateEuler(m, shape.scopeRotation);
    return m;
}

void unite(EncodeThreadCache::Box& into, const EncodeThreadCache::Box& box) {
    for (int a = 0; a < 3; ++a) {
        into[a] = std::min(into[a], box[a]);
        into[3 + a] = std::max(into[3 + a], box[3 + a]);
    }
}

// An executor of the pool (or, once the pool is gone, one of its own), borrowed for the render
// requests of one generate call.
class BorrowedExecutor {
public:
    explicit BorrowedExecutor(std::size_t workers) : mPool(ExecutorPool::instance()) {
        if (mPool != nullptr)
            mExecutor = mPool->acquire(workers);
        else
            mOwned = std::make_unique<util::ThreadedExecutor>(workers);
    }
    BorrowedExecutor(const BorrowedExecutor&) = delete;
    BorrowedExecutor& operator=(const BorrowedExecutor&) = delete;
    ~BorrowedExecutor() {
        if (mPool != nullptr)
            mPool->release(mExecutor);
    }
    util::ThreadedExecutor& get() { return mOwned ? *mOwned : *mExecutor; }

private:
    ExecutorPool* mPool;
    util::ThreadedExecutor* mExecutor = nullptr;
    std::unique_ptr<util::ThreadedExecutor> mOwned;
};

// What the render requests of one generate call share: the executor the leaves run on, their
// commands and one cache per worker (its material memo kept from shape to shape). While the
// generation derives the following trees ahead on its executor, that executor's queues belong to
// the look-ahead: the requests borrow one of the same size instead.
class RenderRequestState {
public:
    explicit RenderRequestState(GenerateContextImpl& generation) : mDerivesAhead(generation.executorDerivesAhead()) {
        if (mDerivesAhead)
            mBorrowed.emplace(generation.getExecutor().getWorkerCount());
        mExecutor = mBorrowed ? &mBorrowed->get() : &generation.getExecutor();
        const std::size_t workers = mExecutor->getWorkerCount();
        commands.reserve(20 * workers + 1);
        for (std::size_t i = 0; i < 20 * workers + 1; ++i)
            commands.push_back(std::make_unique<EncodeCmd>());
        const std::size_t count = std::max<std::size_t>(workers, 1);
        caches.reserve(count);
        cacheList.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            caches.push_back(std::make_unique<EncodeThreadCache>());
            cacheList.push_back(caches.back().get());
        }
    }
    RenderRequestState(const RenderRequestState&) = delete;
    RenderRequestState& operator=(const RenderRequestState&) = delete;

    // The state a request of the generation uses: the one kept in its context, made on first use
    // or again when the context started or stopped deriving ahead since.
    static std::shared_ptr<RenderRequestState> of(GenerateContextImpl& generation) {
        std::shared_ptr<void>& slot = generation.hookState();
        auto state = std::static_pointer_cast<RenderRequestState>(slot);
        if (!state || state->mDerivesAhead != generation.executorDerivesAhead() || state->inUse) {
            state.reset();
            slot.reset(); // a borrowed executor goes back before another is borrowed
            state = std::make_shared<RenderRequestState>(generation);
            slot = state;
        }
        return state;
    }

    util::ThreadedExecutor& executor() { return *mExecutor; }

    std::vector<std::unique_ptr<EncodeCmd>> commands;
    std::vector<std::unique_ptr<EncodeThreadCache>> caches;
    std::vector<util::ThreadedExecutor::ThreadCache*> cacheList;
    bool inUse = false;

private:
    bool mDerivesAhead;
    std::optional<BorrowedExecutor> mBorrowed;
    util::ThreadedExecutor* mExecutor = nullptr;
};

// One request over the shared state. Commands handed to the executor and not yet back are
// collected before the request ends, also when a command or the executor threw.
class RenderRequest {
public:
    // Trees of at most this many leaves with at most this many faces, edges and points together
    // are encoded on the calling thread: waking workers for them costs more than the work.
    static constexpr std::size_t kLeavesHere = 8;
    static constexpr std::size_t kElementsHere = 512;
    // A worker's material memo is dropped at the start of a request once it holds more shape
    // materials than this, so that a generation of many materials does not grow it without end.
    static constexpr std::size_t kMaterialsKept = 256;

    RenderRequest(RenderRequestState& state, QNRenderData& data, const util::Matrixf& world)
        : mState(state), mExecutor(state.executor()) {
        mState.inUse = true;
        for (const auto& command : mState.commands)
            command->bind(data, world);
        for (const auto& cache : mState.caches) {
            if (cache->materials.size() > kMaterialsKept)
                cache->materials.clear();
            cache->scopeBox = EncodeThreadCache::kEmptyBox;
        }
    }
    RenderRequest(const RenderRequest&) = delete;
    RenderRequest& operator=(const RenderRequest&) = delete;
    ~RenderRequest() {
        std::vector<util::ThreadedExecutor::Command*> back;
        while (mInFlight > 0) {
            back.clear();
            mExecutor.collect(back);
            mInFlight -= std::min(mInFlight, back.size());
        }
        for (const auto& command : mState.commands)
            command->shape = nullptr;
        mState.inUse = false;
    }

    void run(const std::vector<Shape*>& leaves) {
        if (mExecutor.getWorkerCount() == 0 || small(leaves)) {
            EncodeCmd& command = *mState.commands.front();
            command.threadCache = mState.caches.front().get();
            for (Shape* leaf : leaves) {
                command.shape = leaf;
                command.execute();
            }
            return;
        }
        std::deque<EncodeCmd*> free;
        for (const auto& command : mState.commands)
            free.push_back(command.get());
        std::vector<util::ThreadedExecutor::Command*> batch;
        batch.reserve(mState.commands.size());
        std::size_t next = 0;
        while (next < leaves.size() || free.size() < mState.commands.size()) {
            while (!free.empty() && next < leaves.size()) {
                EncodeCmd* command = free.front();
                free.pop_front();
                command->shape = leaves[next++];
                batch.push_back(command);
            }
            mInFlight += batch.size();
            try {
                mExecutor.execute(batch, mState.cacheList);
            } catch (...) {
                settle(batch);
                throw;
            }
            settle(batch);
            for (util::ThreadedExecutor::Command* done : batch) {
                auto* command = static_cast<EncodeCmd*>(done);
                command->shape = nullptr;
                free.push_back(command);
            }
            batch.clear();
        }
    }

    // The union of the workers' scope boxes.
    EncodeThreadCache::Box scopeBox() const {
        EncodeThreadCache::Box box = mState.caches.front()->scopeBox;
        for (std::size_t i = 1; i < mState.caches.size(); ++i) {
            if (!EncodeThreadCache::isEmpty(mState.caches[i]->scopeBox))
                unite(box, mState.caches[i]->scopeBox);
        }
        return box;
    }

private:
    static bool small(const std::vector<Shape*>& leaves) {
        if (leaves.size() > kLeavesHere)
            return false;
        std::size_t elements = 0;
        for (const Shape* leaf : leaves) {
            const util::GeometryPtr geometry = leaf->geometry;
            if (!geometry)
                continue;
            for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
                const util::Mesh& mesh = geometry->getMesh(i);
                elements += mesh.faces.size() + mesh.edges.size() + mesh.points.size();
            }
            if (elements > kElementsHere)
                return false;
        }
        return true;
    }

    // The batch holds the commands that came back (all of them when the batch ran here).
    void settle(const std::vector<util::ThreadedExecutor::Command*>& batch) {
        mInFlight -= std::min(mInFlight, batch.size());
    }

    RenderRequestState& mState;
    util::ThreadedExecutor& mExecutor;
    std::size_t mInFlight = 0;
};

} // namespace

util::Material makeRenderMaterial(const util::Mesh& mesh, const util::Material& shapeMaterial,
                                  RenderMaterialCache& cache, bool specialAlpha) {
    auto& merged = cache[shapeMaterial];
    auto found = merged.find(mesh.material);
    if (found == merged.end())
        found = merged.emplace(mesh.material, util::Material::merge(shapeMaterial, mesh.material.getOwnValues())).first;
    util::Material material = found->second;
    material.clearTexturesWithoutUVs(mesh);
    if (specialAlpha) {
        const std::uint64_t name =
            util::detail::builtinShaderKeyIndex()[util::BuiltinMaterialKeys::rowOf(util::BuiltinMaterialKeys::NAME)];
        material.setString(name, L"/qn/specialAlpha");
    }
    return material;
}

util::Matrixf renderFrameTrafo(const DerivationContext& context, const double* origin) {
    util::Matrixf t = util::Matrixf::identity();
    util::Matrixf::translateXYZ(t, static_cast<float>(context.worldOrigin[0] - origin[0]),
                                static_cast<float>(context.worldOrigin[1] - origin[1]),
                                static_cast<float>(context.worldOrigin[2] - origin[2]));
    return product(t, context.worldRotation);
}

EncodeThreadCache::EncodeThreadCache() = default;

EncodeThreadCache::~EncodeThreadCache() = default;

bool EncodeThreadCache::isEmpty(const Box& box) {
    return box[0] > box[3] || box[1] > box[4] || box[2] > box[5];
}

EncodeCmd::~EncodeCmd() = default;

bool EncodeCmd::execute() {
    auto& cache = *static_cast<EncodeThreadCache*>(threadCache);
    const Shape& leaf = *shape;
    const QNRenderData& data = *mData;

    util::Matrixf pivot;
    leaf.getPivotTrafo(pivot);
    const util::Matrixf pivotScope = product(pivot, scopeFrame(leaf));
    const util::Matrixf size = scaling(leaf.scopeSize);

    cache.cornerCube.setTransform(product(pivotScope, size));
    cache.shapeBox = EncodeThreadCache::kEmptyBox;
    for (const util::Vector3f& v : cache.cornerCube.vertices) {
        const float c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            cache.shapeBox[a] = std::min(cache.shapeBox[a], c[a]);
            cache.shapeBox[3 + a] = std::max(cache.shapeBox[3 + a], c[a]);
        }
    }
    unite(cache.scopeBox, cache.shapeBox);

    const util::GeometryPtr geometry = leaf.geometry; // held while it is read
    if (!geometry)
        return true;
    const util::Matrixf a = product(*mWorld, pivotScope);
    const util::Matrixf b = product(size, geometry->getFitTrafo());
    const util::Matrixf g = product(a, b);

    std::vector<util::Matrixf> instances;
    std::vector<std::unique_ptr<util::Mesh>> parts;
    const std::size_t meshCount = geometry->getMeshCount();
    for (std::size_t i = 0; i < meshCount; ++i) {
        const util::Mesh& mesh = geometry->getMesh(i);
        if (!mesh.edges.empty()) {
            instances.clear();
            util::mesh::getEdgeBoxTrafos(mesh, b, data.edgesSize, instances);
            const util::Mesh& box = edgeMesh();
            const util::Material material = makeRenderMaterial(box, leaf.material, cache.materials, data.editModel);
            for (const util::Matrixf& instance : instances)
                mData->addRenderMesh(box, material, product(a, instance), cache.triangulator);
        } else if (!mesh.points.empty()) {
            instances.clear();
            util::mesh::getPointMarkerTrafos(mesh, b, data.verticesSize, instances);
            const util::Mesh& marker = util::getPointMarkerMesh();
            const util::Material material = makeRenderMaterial(marker, leaf.material, cache.materials, data.editModel);
            for (const util::Matrixf& instance : instances)
                mData->addRenderMesh(marker, material, product(a, instance), cache.triangulator);
        } else if (!mesh.faces.empty() && mesh.faceMaterialStarts.empty()) {
            mData->addRenderMesh(mesh, makeRenderMaterial(mesh, leaf.material, cache.materials, data.editModel), g,
                                 cache.triangulator);
        } else if (!mesh.faces.empty()) {
            parts.clear();
            util::mesh::splitByMaterial(mesh, parts);
            for (const auto& part : parts)
                mData->addRenderMesh(*part, makeRenderMaterial(*part, leaf.material, cache.materials, data.editModel),
                                     g, cache.triangulator);
        }
    }

    if (data.editModel) {
        const util::Mesh* only = meshCount == 1 ? &geometry->getMesh(0) : nullptr;
        if (only != nullptr && !only->edges.empty()) {
            gnrx::LogFwd<1, gnr::LOG_WARNING>("%s : edge geometries not supported yet!") % "EncodeCmd::execute";
        } else if (only != nullptr && !only->points.empty()) {
            gnrx::LogFwd<1, gnr::LOG_WARNING>("%s : vertex geometries not supported yet!") % "EncodeCmd::execute";
        } else {
            std::vector<const util::Mesh*> pickable;
            for (std::size_t i = 0; i < meshCount; ++i) {
                if (!geometry->getMesh(i).faces.empty())
                    pickable.push_back(&geometry->getMesh(i));
            }
            mData->addPickerEntry(static_cast<std::uint32_t>(leaf.id), pickable, g);
        }
    }
    return true;
}

void addShapeTreeToRenderer(const ShapeTree& tree, QNRenderData& data) {
    std::vector<Shape*> leaves;
    CollectLeafShapesVisitor collect(&leaves);
    for (Shape* leaf : tree.leafShapes)
        collect.visit(leaf);
    if (leaves.empty())
        return;
    const util::Matrixf world = renderFrameTrafo(*tree.derivationContext, data.origin);

    GenerateContextImpl& generation = GenerateContextImpl::of(*data.context);
    const std::shared_ptr<RenderRequestState> state = RenderRequestState::of(generation);
    if (!state->executor().isClear())
        gnrx::LogFwd<1, gnr::LOG_ERROR>("ThreadExecutor was not in a clear state! Check for previous errors!");

    EncodeThreadCache::Box box;
    {
        RenderRequest request(*state, data, world);
        request.run(leaves);
        box = request.scopeBox();
    }
    if (EncodeThreadCache::isEmpty(box))
        return;
    util::BasicCubeMesh mesh;
    mesh.setBox(util::Vector3f{box[0], box[1], box[2]},
                util::Vector3f{box[3] - box[0], box[4] - box[1], box[5] - box[2]});
    for (util::Vector3f& v : mesh.vertices) {
        util::Vector3f out;
        util::Matrixf::transformPoint(world, v, out);
        v = out;
    }
    mesh.resetCache();
    data.setIntersectorBox(mesh);
}

} // namespace core
