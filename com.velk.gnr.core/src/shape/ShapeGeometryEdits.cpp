// Queries of the shape's geometry (height, slope angles) and the edits of its normals and
// materials.
#include "shape/Shape.h"

#include "util/Geometry.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

// World, pivot, scope and fit: mesh coordinates into world coordinates.
util::Matrixf placement(const Shape& shape, const util::Matrixf& world) {
    // The geometry is dereferenced below and must not be null; both callers check it first. a and
    // b take turns as target and operand, so that no product is written over its own input.
    util::Matrixf pivot, scope, a, b;
    shape.getPivotTrafo(pivot);
    shape.getScopeTrafo(scope);
    util::Matrixf::multiply(a, world, pivot);
    util::Matrixf::multiply(b, a, scope);
    util::Matrixf::multiply(a, b, shape.geometry->getFitTrafo());
    return a;
}

} // namespace

double Shape::getHeight(const util::Matrixf& world) const {
    if (!geometry || geometry->getMeshCount() == 0)
        return 0.0;
    const util::Matrixf m = placement(*this, world);
    // The bounds start inverted, so that the first box replaces both. Boxes are taken after m is
    // applied and only their y entries (1 and 4) are read, so a tilted shape is measured along
    // world y.
    float low = 3.4028235e38f, high = -3.4028235e38f;
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
        const std::array<float, 6> box = geometry->getMesh(i).getBoundingBox(m);
        low = std::min(low, box[1]);
        high = std::max(high, box[4]);
    }
    const double height = double(high) - double(low);
    return height > 0.0 ? height : 0.0;
}

double Shape::getGeometryAngle(std::int32_t selector, const util::Matrixf& world) const {
    // Selector 0 asks for the steepest slope, 1 for its compass direction and 2 for 90 minus the
    // slope; another selector gives -1.
    if (selector < 0 || selector > 2)
        return -1.0;
    double slope = 0.0;
    util::Vector3d direction{0, 0, 0};
    if (geometry) {
        const util::Matrixf m = placement(*this, world);
        for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
            const util::Mesh& mesh = geometry->getMesh(i);
            const std::vector<util::Mesh::Polygon>& primitives = !mesh.points.empty() ? mesh.points
                                                                 : mesh.edges.empty() ? mesh.faces
                                                                                      : mesh.edges;
            double meshSlope = 0.0;
            util::Vector3d meshDirection;
            util::getMaxSlope(primitives, m, meshSlope, meshDirection);
            // Strictly greater: between equally steep meshes the first keeps its direction.
            if (meshSlope > slope) {
                slope = meshSlope;
                direction = meshDirection;
            }
        }
    }
    if (selector == 0)
        return slope;
    if (selector == 2)
        return 90.0 - slope;
    // A flat geometry keeps the zero direction, whose angle to north comes out as 60 degrees.
    const double a = util::angleBetweenUnitVectors(util::Vector3d{0, 0, -1}, direction) * 57.29577951308232;
    // The angle between two vectors spans 0 to 180 degrees, so the sign of x picks the half: (1,
    // 0, 0) gives 90 and (-1, 0, 0) gives 270.
    return direction.x >= 0.0 ? a : 360.0 - a;
}

void Shape::softenNormals(double creaseAngle) {
    // The geometry may be shared with other shapes, so the edit goes to a private copy.
    util::Geometry::makeUnique(geometry);
    if (!geometry)
        return;
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i)
        geometry->getMesh(i).softenNormals(creaseAngle);
}

void Shape::reverseNormals() {
    util::Geometry::reverseNormals(geometry);
}

void Shape::resetMaterials() {
    util::Geometry::makeUnique(geometry);
    if (!geometry)
        return;
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
        util::Mesh& mesh = geometry->getMesh(i);
        // The per-face materials are dropped so that the single mesh material holds for the whole
        // mesh; the cache is reset once the materials have changed.
        mesh.faceMaterials.clear();
        mesh.faceMaterialStarts.clear();
        mesh.material = util::Material(util::Shader::getEmptyShader());
        mesh.resetCache();
    }
}

} // namespace core
