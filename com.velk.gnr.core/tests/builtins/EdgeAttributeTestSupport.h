#pragma once

// Lots with per-edge attributes and shapes standing on their edges, for the edge attribute
// built-ins.

#include "BuiltinTestSupport.h"

#include "gnrtest/TestMeshes.h"
#include "util/Geometry.h"
#include "util/Mesh.h"

#include <memory>
#include <string>
#include <vector>

namespace edgetest {

// A derivation context (start rule Lot, which does nothing) on the lot polygon given counter-
// clockwise about +y in the xz plane, with the attributes.
inline interptest::Loaded loadLot(srbasm::RuleFile& rf, const std::vector<util::Vector3f>& corners,
                                  const gnr::AttributeMap* attributes) {
    return interptest::load(
        rf, attributes,
        [corners] {
            std::vector<std::uint32_t> ring;
            for (std::uint32_t i = 0; i < corners.size(); ++i)
                ring.push_back(i);
            auto mesh = gnrtest::meshOf(corners, {ring});
            mesh->name = "lot";
            return util::GeometryPtr(new util::Geometry("lot", std::move(mesh)));
        },
        L"lot");
}

// The lot's corners in the initial shape's object coordinates (the start shape's placement of
// its geometry), where the shapes of the derivation live.
inline std::vector<util::Vector3f> objectCorners(const interptest::Loaded& l) {
    const core::Shape& lot = *l.shape();
    util::Matrixf pivot, scope, a, w;
    lot.getPivotTrafo(pivot);
    lot.getScopeTrafo(scope);
    util::Matrixf::multiply(a, pivot, scope);
    util::Matrixf::multiply(w, a, lot.geometry->getFitTrafo());
    std::vector<util::Vector3f> out;
    for (const util::Vector3f& v : lot.geometry->getMesh(0).vertices) {
        util::Vector3f p;
        util::Matrixf::transformPoint(w, v, p);
        out.push_back(p);
    }
    return out;
}

// The point a + t (b - a).
inline util::Vector3f along(const util::Vector3f& a, const util::Vector3f& b, float t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// A shape holding the geometry in object coordinates (its scope fitted to it).
inline std::unique_ptr<core::Shape> shapeOf(std::unique_ptr<util::Mesh> mesh) {
    auto shape = std::make_unique<core::Shape>();
    shape->setGeometry(util::GeometryPtr(new util::Geometry("s", std::move(mesh))));
    shape->fitScopeToGeometry();
    return shape;
}

// A wall of the height standing on the segment from a to b (in the xz plane), facing
// (b - a) x up.
inline std::unique_ptr<core::Shape> wallOn(const util::Vector3f& a, const util::Vector3f& b, float height = 5) {
    return shapeOf(gnrtest::meshOf({a, b, {b.x, b.y + height, b.z}, {a.x, a.y + height, a.z}}, {{0, 1, 2, 3}}));
}

// edgeAttr$getFloat of the name on the shape, through the dispatch.
inline double floatOn(srb::Processor& p, core::Shape& shape, const std::wstring& name) {
    p.shapeStack.clear();
    p.pushShape(&shape);
    p.operandStack.pushReference(srb::Ref(srb::RefKind::String, std::make_shared<const std::wstring>(name)));
    p.callBuiltin(srb::builtinId("edgeAttr$getFloat", "(S)D"));
    return p.operandStack.popFloat();
}

} // namespace edgetest
