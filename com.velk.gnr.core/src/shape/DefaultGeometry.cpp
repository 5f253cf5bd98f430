#include "shape/DefaultGeometry.h"

#include "util/BuiltinMeshes.h"
#include "util/Geometry.h"

#include <memory>

namespace core {

namespace {

// The core geometry of the built-in "cube" asset, which the asset shares.
util::Geometry* makeUnitCube() {
    return new util::Geometry("builtin:cube", std::make_unique<util::CubeMesh>("builtin:cube"));
}

} // namespace

util::GeometryPtr defaultShapeGeometry() {
    // Never destroyed: shapes held by static objects may outlive this file's statics.
    static const util::GeometryPtr* const instance = new util::GeometryPtr(makeUnitCube());
    return *instance;
}

} // namespace core
