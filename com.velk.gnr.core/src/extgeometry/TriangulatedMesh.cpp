/*
 * Triangulates a mesh by wrapping it in a geometry, converting that to core form, triangulating
 * its first mesh and converting back. The centroid taken off on the way in is passed along on the
 * way back.
 */
#include "extgeometry/GeometryImpl.h"

#include "gnrx/GeometryBuilder.h"
#include "gnrx/MeshUtils.h"

#include "util/Geometry.h"
#include "util/Triangulator.h"

namespace gnrx {

std::shared_ptr<Mesh> MeshUtils::createTriangulatedMesh(const std::shared_ptr<Mesh>& mesh,
                                                        std::vector<std::uint32_t>* faceMap) {
    try {
        GeometryBuilder builder;
        builder.addMesh(mesh);
        const auto geometry = builder.createSharedAndReset();
        double centroid[3] = {0, 0, 0};
        const util::GeometryPtr core =
            core::GeometryImpl::convertToCoreGeometry(L"", geometry->getMeshes(), centroid, nullptr, nullptr);
        util::Triangulator triangulator;
        std::unique_ptr<util::Mesh> triangles = triangulator.triangulate(core->getMesh(0), faceMap, true);
        const util::GeometryPtr triangulated(new util::Geometry(std::string(), std::move(triangles)));
        const auto result = core::GeometryImpl::createFromCoreGeometry(triangulated, {}, centroid, nullptr);
        return result->getMeshes().at(0);
    } catch (...) {
        // Any failure hands back the caller's own mesh, so the result can still have faces with
        // more than three corners.
        return mesh;
    }
}

} // namespace gnrx
