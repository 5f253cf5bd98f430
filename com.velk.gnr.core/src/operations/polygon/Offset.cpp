/*
 * Moves face outlines in or out within their own planes and puts the result on the current shape.
 * Both offset operations go through offsetPolygons, which walks the meshes, repairs their holes
 * and hands the outer faces one by one to offsetFace. That helper turns a face flat, offsets it
 * and turns it back. The three-way result tells a caller whether to warn, to stop quietly or, with
 * a selector, to filter the new faces by component. The shape keeps its geometry until at least
 * one mesh has produced an offset.
 */
#include "operations/polygon/Offset.h"

#include "operations/MeshHoleRepair.h"
#include "operations/OperationSupport.h"
#include "operations/component/Components.h"
#include "operations/component/FaceFilters.h"
#include "operations/polygon/RuleMessages.h"

#include "util/FaceFrames.h"
#include "util/Geometry.h"
#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/cgal/Offset.h"
#include "util/mesh/SingleFaceMeshes.h"
#include "util/polygon/FaceAttributeInterpolator.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace core::ops {

using util::Matrixf;
using util::Mesh;

namespace {

// The float 8e-4, compared in double.
constexpr double MIN_DISTANCE = 0.0007999999797903001;

std::int32_t componentTag(srb::sel::Selector<"OffsetSelector"> selector) {
    using S = srb::sel::Selector<"OffsetSelector">;
    if (selector == S::of("border"))
        return comp::BORDER;
    if (selector == S::of("inside"))
        return comp::INSIDE;
    return comp::ALL;
}

// The offset of one face (with its holes) in its plane, attributes re-created; null when the
// skeleton gives nothing.
std::unique_ptr<Mesh> offsetFace(OperationContext& context, const Mesh& work, const Mesh::HoleMap& holeMap,
                                 std::size_t face, double distance) {
    const std::unique_ptr<Mesh> extracted = util::mesh::extractFace(work, holeMap, face);
    if (!extracted)
        return nullptr;
    // Built from the face before it is rotated, so it may only be applied once the result is back
    // in that same frame.
    const util::FaceAttributeInterpolator interpolator(context.getCachedTriangulator(), *extracted, 0);
    Matrixf r;
    util::getPlaneTrafo(r, extracted->faces[0].normal, 0);
    const Mesh rotated(*extracted, r);
    const Mesh::HoleMap rotatedHoles(rotated.holes);
    std::unique_ptr<Mesh> result = cgal::offsetFace(rotated, rotatedHoles, distance);
    if (!result)
        return nullptr;
    // The transpose stands in for the inverse of r, which holds only while r is a pure rotation.
    result->transform(Matrixf::transposed(r));
    interpolator.apply(result);
    return result;
}

} // namespace

OffsetResult offsetPolygons(OperationContext& context, core::Shape& shape, double distance) {
    const util::GeometryPtr geometry = shape.geometry;
    if (!hasPrimitives(geometry.get())) {
        context.addSRLWarning(L"offsetPolygons failed (empty geometry).");
        return OffsetResult::Failed;
    }
    // Applies to both signs and gives no warning. The geometry test comes first, so an empty shape
    // reports Failed even for a tiny distance.
    if (std::fabs(distance) < MIN_DISTANCE)
        return OffsetResult::TooSmall;

    Matrixf size, m;
    shape.getScopeSizeTrafo(size);
    // The fit transform acts first and the scope size second, so distance is measured in scope
    // units and not as a share of the geometry's box.
    Matrixf::multiply(m, size, geometry->getFitTrafo());

    std::vector<std::unique_ptr<Mesh>> results;
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
        const Mesh& source = geometry->getMesh(i);
        if (source.faces.empty()) {
            context.addSRLWarning(L"offset operation failed (no faces found).");
            continue;
        }
        Mesh work(source, m);
        repairMeshHoles(context, work);
        auto result = std::make_unique<Mesh>(source.name);
        // Must follow the repair, since it is built from the hole table that the repair may
        // change.
        const Mesh::HoleMap holeMap(work.holes);
        for (std::size_t f = 0; f < work.faces.size(); ++f) {
            const std::size_t corners = work.faces[f].indices.size();
            if (corners < 3) {
                context.addSRLWarning(L"offsetPolygons failed (invalid Polygon - only " + countText(corners) +
                                      L" vertices).");
                continue;
            }
            // A hole is offset along with its outer face through holeMap; taking it here as well
            // would add it as a face of its own.
            if (holeMap.getOuter(static_cast<std::uint32_t>(f)) >= 0)
                continue;
            const std::unique_ptr<Mesh> offset = offsetFace(context, work, holeMap, f, distance);
            if (!offset) {
                context.addSRLWarning(L"offsetPolygons failed (polygon is complex).");
                continue;
            }
            result->append(*offset, true);
        }
        if (!result->isEmpty())
            results.push_back(std::move(result));
    }
    // One usable mesh is enough: if two of three meshes give nothing, the third still replaces the
    // geometry.
    if (results.empty())
        return OffsetResult::Failed;
    installScopeMetric(shape, util::GeometryPtr(new util::Geometry("Offset Polygons", std::move(results))));
    return OffsetResult::Replaced;
}

void offset(OperationContext& context, double distance) {
    core::Shape& shape = currentShape(context, "offset");
    if (offsetPolygons(context, shape, distance) == OffsetResult::Failed)
        context.addSRLWarning(ruleMessage(context, L"Rule '", L"': offset failed."));
}

void offset(OperationContext& context, double distance, srb::sel::Selector<"OffsetSelector"> selector) {
    core::Shape& shape = currentShape(context, "offset");
    const std::int32_t tag = componentTag(selector);
    // The offset changes the scope as well as the geometry, so both are copied here for the
    // restore at the end.
    const util::GeometryPtr before = shape.geometry;
    const util::Vector3f size = shape.scopeSize, translation = shape.scopeTranslation, rotation = shape.scopeRotation;
    context.storeSnapshot(L"");
    const OffsetResult result = offsetPolygons(context, shape, distance);
    if (result == OffsetResult::Failed) {
        context.addSRLWarning(ruleMessage(context, L"Rule '", L"': offset failed."));
        return;
    }
    // TooSmall leaves here silently with the shape untouched. keepFaces runs only after a
    // replacement, and when it returns false the code goes on to the restore.
    if (result != OffsetResult::Replaced || keepFaces(context, tag))
        return;
    // The warning says the operation is ignored: the scope goes back with the geometry.
    shape.setGeometry(before);
    shape.scopeSize = size;
    shape.scopeTranslation = translation;
    shape.scopeRotation = rotation;
}

} // namespace core::ops
