// Queries of the shape's geometry (height, slope angles) and the edits of its normals and
// materials.
#include "operations/geometry/GeometryEdits.h"

#include "util/Geometry.h"
#include "util/mesh/VertexNormals.h"

#include <algorithm>
#include <cmath>

namespace core::ops {

namespace {

// World, pivot, scope and fit: mesh coordinates into world coordinates.
util::Matrixf placement(const Shape& shape, const util::Matrixf& world) {
    // Each product goes into the matrix that is not one of its operands, which is why a and b
    // alternate. The fit transform is the last factor, so it acts on a mesh point first and the
    // world matrix last. The geometry must not be null here; both callers test it beforehand.
    util::Matrixf pivot, scope, a, b;
    shape.getPivotTrafo(pivot);
    shape.getScopeTrafo(scope);
    util::Matrixf::multiply(a, world, pivot);
    util::Matrixf::multiply(b, a, scope);
    util::Matrixf::multiply(a, b, shape.geometry->getFitTrafo());
    return a;
}

} // namespace

double getHeight(const Shape& shape, const util::Matrixf& world) {
    if (!shape.geometry || shape.geometry->getMeshCount() == 0)
        return 0.0;
    const util::Matrixf m = placement(shape, world);
    // The seeds are the float limits turned round, so the first real box replaces both. Entries 1
    // and 4 of a box are its lowest and highest y: meshes spanning 2 to 5 and 4 to 9 give a height
    // of 7.
    float low = 3.4028235e38f, high = -3.4028235e38f;
    for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
        const std::array<float, 6> box = shape.geometry->getMesh(i).getBoundingBox(m);
        low = std::min(low, box[1]);
        high = std::max(high, box[4]);
    }
    // Subtracting in double keeps untouched seeds from overflowing; their negative difference,
    // like a NaN, then ends as 0.
    const double height = double(high) - double(low);
    return height > 0.0 ? height : 0.0;
}

double getGeometryAngle(const Shape& shape, GeometryAngle angle, const util::Matrixf& world) {
    const auto selector = static_cast<std::int32_t>(angle);
    if (selector < 0 || selector > 2)
        return -1.0;
    double slope = 0.0;
    util::Vector3d direction{0, 0, 0};
    if (shape.geometry) {
        const util::Matrixf m = placement(shape, world);
        for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
            const util::Mesh& mesh = shape.geometry->getMesh(i);
            // One list per mesh is measured: the points if there are some, otherwise the edges,
            // otherwise the faces.
            const std::vector<util::Mesh::Polygon>& primitives = !mesh.points.empty() ? mesh.points
                                                                 : mesh.edges.empty() ? mesh.faces
                                                                                      : mesh.edges;
            double meshSlope = 0.0;
            util::Vector3d meshDirection;
            util::getMaxSlope(primitives, m, meshSlope, meshDirection);
            // The strict comparison keeps the first of equally steep meshes, and a slope of 0
            // never sets a direction.
            if (meshSlope > slope) {
                slope = meshSlope;
                direction = meshDirection;
            }
        }
    }
    if (selector == 0)
        return slope;
    // A steepest slope of 30 degrees gives 60; a shape without geometry gives 90.
    if (selector == 2)
        return 90.0 - slope;
    // A flat geometry keeps the zero direction, whose angle to north comes out as 60 degrees.
    const double a = util::angleBetweenUnitVectors(util::Vector3d{0, 0, -1}, direction) * 57.29577951308232;
    // The angle between two vectors cannot tell east from west, so the sign of x decides.
    // Direction (1, 0, 0) stays at 90, while (-1, 0, 0) also measures 90 and becomes 270.
    return direction.x >= 0.0 ? a : 360.0 - a;
}

void softenNormals(Shape& shape, double creaseAngle) {
    // Geometry can be shared between shapes, so the private copy has to come before the first
    // write to a mesh.
    util::Geometry::makeUnique(shape.geometry);
    if (!shape.geometry)
        return;
    for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i)
        util::mesh::softenNormals(shape.geometry->getMesh(i), creaseAngle);
}

void reverseNormals(Shape& shape) {
    util::Geometry::reverseNormals(shape.geometry);
}

void resetMaterials(Shape& shape) {
    util::Geometry::makeUnique(shape.geometry);
    if (!shape.geometry)
        return;
    for (std::size_t i = 0; i < shape.geometry->getMeshCount(); ++i) {
        util::Mesh& mesh = shape.geometry->getMesh(i);
        // Both face lists are emptied together, so neither is left describing the other's old
        // contents.
        mesh.faceMaterials.clear();
        mesh.faceMaterialStarts.clear();
        mesh.material = util::Material(util::Shader::getEmptyShader());
        // The material fields were written directly, so the mesh has to be told to drop what it
        // cached.
        mesh.resetCache();
    }
}

} // namespace core::ops
