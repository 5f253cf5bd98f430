// The initial shape's geometry as one mesh in object coordinates, for matching shapes against
// the edges that carry per-edge attributes.
#include "derivation/DerivationContext.h"

#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/mesh/AttributeCleanup.h"

#include <memory>
#include <mutex>
#include <string>

namespace core {

const util::Mesh& EdgeAttributes::worldMesh() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (mWorldMesh)
        return *mWorldMesh;
    // Without a shape or geometry the result is an empty, unnamed mesh. It is kept like any other,
    // so shape must be set before the first call.
    const util::Geometry* g = shape != nullptr ? shape->geometry.get() : nullptr;
    auto mesh =
        std::make_unique<util::Mesh>(g != nullptr && g->getMeshCount() != 0 ? g->getMesh(0).name : std::string());
    if (g != nullptr) {
        for (std::size_t i = 0; i < g->getMeshCount(); ++i)
            mesh->append(g->getMesh(i), false);
        util::mesh::removeVertexNormals(*mesh);
        for (auto* list : {&mesh->faces, &mesh->edges, &mesh->points}) {
            for (util::Mesh::Polygon& p : *list) {
                for (auto& uv : p.uvIndices)
                    uv.clear();
            }
        }
        util::Matrixf pivot, scope, a, w;
        shape->getPivotTrafo(pivot);
        shape->getScopeTrafo(scope);
        // Matrix products do not commute: a is pivot times scope, and the fit matrix joins as the
        // last factor.
        util::Matrixf::multiply(a, pivot, scope);
        util::Matrixf::multiply(w, a, g->getFitTrafo());
        mesh->transform(w);
    }
    // Stored only once complete, so an exception above leaves the pointer null and the next call
    // builds again.
    mWorldMesh = std::move(mesh);
    return *mWorldMesh;
}

// Takes the same lock as the build, so a call made during one waits until it ends.
bool EdgeAttributes::hasWorldMesh() {
    const std::lock_guard<std::mutex> lock(mutex);
    return mWorldMesh != nullptr;
}

} // namespace core
