// Clean-up and reduction passes over every mesh of a geometry, and the clean-up driver.
#include "util/Geometry.h"
#include "util/MeshDecimator.h"
#include "util/mesh/DuplicateFaces.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/MergeFaces.h"
#include "util/mesh/StraightVertices.h"
#include "util/mesh/VertexWeld.h"

#include <algorithm>

namespace util {

std::uint64_t Geometry::mergeVertices(float tolerance) {
    std::uint64_t sum = 0;
    for (const auto& mesh : mMeshes)
        sum += mesh::mergeVertices(*mesh, tolerance, 0, 0, false, nullptr, true, nullptr);
    // Faceless meshes are dropped only after a merge, so a sum of 0 also means that the mesh list
    // is as before.
    if (sum != 0)
        removeFacelessMeshes();
    return sum;
}

std::uint64_t Geometry::removeStraightVertices(float angleDegrees) {
    std::uint64_t sum = 0;
    for (const auto& mesh : mMeshes)
        sum += util::mesh::removeStraightVertices(*mesh, angleDegrees, true, nullptr, false);
    return sum;
}

std::uint64_t Geometry::mergeCoplanarFaces(float angleDegrees) {
    std::uint64_t sum = 0;
    for (const auto& mesh : mMeshes)
        sum += util::mesh::mergeFaces(*mesh, angleDegrees, true, false, nullptr, false);
    return sum;
}

std::uint64_t Geometry::removeDuplicateFaces() {
    std::uint64_t sum = 0;
    for (const auto& mesh : mMeshes)
        sum += util::mesh::removeDuplicateFaces(*mesh, 2, true, nullptr);
    return sum;
}

std::uint64_t Geometry::removeSmallFaces(float area) {
    std::uint64_t sum = 0;
    for (const auto& mesh : mMeshes)
        sum += mesh::removeFacesBelowArea(*mesh, area, false);
    if (sum != 0)
        removeFacelessMeshes();
    return sum;
}

std::uint64_t Geometry::reduce(float x) {
    std::uint64_t sum = 0;
    for (const auto& mesh : mMeshes) {
        const std::size_t n = mesh->vertices.size();
        const float kept = static_cast<float>(n) * (1.0f - x);
        // With 100 vertices and x = 0.25, kept is 75 and 25 vertices are to go. For x above 1 kept
        // is negative; the test comes before the cast because converting a negative value to
        // unsigned is undefined.
        const std::uint64_t target = std::max<std::uint64_t>(kept > 0.0f ? static_cast<std::uint64_t>(kept) : 0, 3);
        // Skips meshes already at or below the target, which covers those of up to three vertices
        // and an x of 0 or less.
        if (target >= n || !MeshDecimator::fits(mesh->faces))
            continue;
        const Mesh::HoleMap holeMap(mesh->holes);
        MeshDecimator decimator(mesh->vertices, mesh->faces, holeMap);
        const std::size_t removed = decimator.decimate(n - target);
        // The decimator works on the mesh's own arrays, so leftover faces and vertices are cleared
        // afterwards and the cache is reset last, when the arrays are final.
        if (removed != 0) {
            mesh::removeEmptyFaces(*mesh);
            mesh::removeUnusedVertices(*mesh);
            mesh->resetCache();
        }
        sum += removed;
    }
    if (sum != 0)
        removeFacelessMeshes();
    return sum;
}

int cleanupGeometry(GeometryPtr& handle, const Matrixf& matrix, int mode, float x) {
    if (!handle)
        return 0;
    Matrixf m;
    // Placement is baked into the vertices first, so the distance and area limits apply at placed
    // size, not in the meshes' own units.
    Matrixf::multiply(m, matrix, handle->getFitTrafo());
    // Held by its own handle so that a throwing pass destroys it.
    GeometryPtr copy(new Geometry(*handle, m));
    // An x of 0 gives 0.0008 and 0.1 degrees, 0.5 gives 0.5004 and 5.05, and 1 gives 1 and 10.
    const float distance = x * 0.9992f + 0.0008f;
    const float angle = x * 9.9f + 0.1f;
    // Runs first in every mode, so corners that merely coincided share an index before the later
    // passes compare faces.
    std::uint64_t count = copy->mergeVertices(distance);
    switch (mode) {
    case 0:
        count += copy->removeStraightVertices(angle);
        break;
    case 1:
        count += copy->mergeCoplanarFaces(angle);
        break;
    case 2:
        count += copy->removeDuplicateFaces();
        // The area limit is the square of the merge distance: 0.5004 gives about 0.2504.
        count += copy->removeSmallFaces(distance * distance);
        break;
    case 3:
        // Merging comes before straight corners because joining two neighbouring squares leaves
        // such corners at the ends of their shared edge. Small faces go last, once the shapes are
        // settled.
        count += copy->removeDuplicateFaces();
        count += copy->mergeCoplanarFaces(angle);
        count += copy->removeStraightVertices(angle);
        count += copy->removeSmallFaces(distance * distance);
        break;
    default:
        break;
    }
    bool anyLeft = false;
    for (std::size_t i = 0; i < copy->getMeshCount() && !anyLeft; ++i)
        anyLeft = !copy->getMesh(i).isEmpty();
    // Tested before the count, so a geometry that was empty from the start also gives -1, not 0.
    if (!anyLeft)
        return -1;
    if (count == 0)
        return 0;
    // The only write to the handle; other holders of the old geometry keep it.
    handle = std::move(copy);
    return 1;
}

} // namespace util
