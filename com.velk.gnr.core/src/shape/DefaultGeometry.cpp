#include "shape/DefaultGeometry.h"

#include "util/BasicCubeMesh.h"
#include "util/Geometry.h"

#include <memory>

namespace core {

namespace {

// Stands where the built-in "cube" asset's core geometry will come from.
util::Geometry* makeUnitCube() {
    auto mesh = std::make_unique<util::Mesh>("builtin:cube", util::BasicCubeMesh::unitCubeVertices(),
                                             util::BasicCubeMesh::unitCubeFaces());
    mesh->updateFaceNormals();
    return new util::Geometry("builtin:cube", std::move(mesh));
}

} // namespace

util::GeometryPtr defaultShapeGeometry() {
    // Never destroyed: shapes held by static objects may outlive this file's statics.
    static const util::GeometryPtr* const instance = new util::GeometryPtr(makeUnitCube());
    return *instance;
}

} // namespace core
