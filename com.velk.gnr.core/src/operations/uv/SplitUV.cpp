/*
 * Splits the current shape by the values of one texture coordinate and hands each piece on as a
 * child whose scope fits it. splitUV first validates the set on every mesh, then fixes the
 * interval to divide, either the coordinate range or the unwarped surface length. Leaves are laid
 * out in that interval, while the geometry is cut at coordinates, so unit-space cuts pass through
 * the unwarper on the way.
 */
#include "operations/uv/SplitUV.h"

#include "operations/OperationSupport.h"
#include "operations/split/SplitLeaves.h"

#include "util/Geometry.h"
#include "util/polygon/UVUnwarper.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core::ops {

namespace {

// The float 1e-8 widened: the smallest leaf and the end tolerance of the UV split.
constexpr double MIN_LEAF_SIZE = static_cast<double>(1e-8f);

// Used twice: when the coordinate range is empty and when the unwarper finds nothing to measure.
const wchar_t* const NO_COORDINATES =
    L"splitUV operation did not find any uv coordinates, aborting execution of operation.";

} // namespace

void splitUV(OperationContext& context, double uvSet, bool unitSpace, int direction, GC::SSplitNode& root) {
    core::Shape& current = currentShape(context, "split");
    const TrackerNodeRestore restore(context.tracker());
    const util::GeometryPtr geometry = current.geometry;
    if (!hasPrimitives(geometry.get()))
        return;
    // Rounded like a count, so that a negative set prints as itself and NaN as INT_MIN.
    const std::int32_t set = countFromFloat(uvSet);
    // Must come before the conversion to an unsigned index, which is then used on uvSets without
    // another check. NaN ends up here too, as a negative number.
    if (set < 0 || set >= static_cast<std::int32_t>(util::UV_SET_COUNT)) {
        context.addSRLWarning(L"splitUV operation: illegal uv set " + std::to_wstring(set) +
                              L",  aborting execution of operation.");
        return;
    }
    const auto uvIndex = static_cast<std::size_t>(set);
    // All meshes are checked before any child is made, so a problem in the last mesh does not
    // leave a half-done split behind. The first problem found ends the operation.
    for (std::size_t k = 0; k < geometry->getMeshCount(); ++k) {
        const util::Mesh& mesh = geometry->getMesh(k);
        if (mesh.uvSets[uvIndex].empty()) {
            context.addSRLWarning(L"splitUV operation: mesh " + std::to_wstring(k) +
                                  L" has no texture coords on uv set " + std::to_wstring(set) +
                                  L",  aborting execution of operation.");
            return;
        }
        if (!mesh.edges.empty()) {
            context.addSRLWarning(L"split operation on edges not supported yet, aborting execution of operation.");
            return;
        }
        if (!mesh.points.empty()) {
            context.addSRLWarning(L"split operation on vertices not supported yet, aborting execution of operation.");
            return;
        }
    }
    float lo = 0.0f, hi = 0.0f;
    geometry->getUVRange(uvIndex, direction, lo, hi);
    // A minimum above the maximum means no coordinate contributed to the range.
    if (lo > hi) {
        context.addSRLWarning(NO_COORDINATES);
        return;
    }
    const float range = hi - lo;

    util::Matrixf sizeScale;
    current.getScopeSizeTrafo(sizeScale);
    // The interval the leaves divide: coordinates by default, surface lengths once the unwarper
    // has replaced them. lo, hi and range remain coordinates.
    float a = lo, b = hi;
    std::optional<util::UVUnwarper> unwarper;
    if (unitSpace) {
        unwarper.emplace(*geometry, sizeScale, uvIndex, direction, &context.getCachedTriangulator());
        // Triangles without texture area or span give no length to split.
        if (unwarper->empty()) {
            context.addSRLWarning(NO_COORDINATES);
            return;
        }
        a = unwarper->minimum();
        b = unwarper->maximum();
    }

    const SplitLeaves leaves = collectSplitLeaves(context, root, static_cast<double>(b - a));
    if (!leaves.withinWidth)
        return;

    SplitCutRule rule;
    // Leaves are laid from the interval's start, not from 0: for coordinates 2 to 5, a first leaf
    // of size 1 ends at 3.
    rule.start = a;
    rule.end = b;
    rule.minLeafSize = MIN_LEAF_SIZE;
    rule.endTolerance = MIN_LEAF_SIZE;
    // Built from hi rather than b because the cuts given to splitGeometryUV are coordinates, even
    // when the leaves are measured as lengths.
    rule.pastEnd = static_cast<float>(static_cast<double>(hi) + 1.0);
    rule.floatSizes = true;
    rule.name = L"SplitUV";
    // The lambda refers to the local unwarper, so the rule may only be used while that is alive.
    // Without an unwarper, toCut stays unset.
    if (unwarper)
        rule.toCut = [&unwarper](float s) { return unwarper->toCoordinate(s); };
    const SplitCuts cuts = cutLeaves(context, leaves.leaves, rule);
    if (cuts.kept.empty())
        return;

    // One piece per cut (and the remainder beyond the last one, which no leaf takes).
    std::vector<util::GeometryPtr> pieces;
    util::splitGeometryUV(geometry, sizeScale, uvIndex, direction, cuts.cuts, range, pieces);
    const std::size_t k = cuts.kept.size();
    // The total must be known before the first child is handed on, so the non-empty pieces are
    // counted up front.
    std::int32_t n = 0;
    for (std::size_t i = 0; i < k; ++i)
        n += hasPrimitives(pieces[i].get()) ? 1 : 0;
    std::int32_t c = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t entry = cuts.kept[i];
        if (!hasPrimitives(pieces[i].get())) {
            skipSplitChild(current);
            continue;
        }
        auto child = copySplitChild(current, leaves.capture.get(), entry);
        child->setGeometry(std::move(pieces[i]));
        // Needs the piece in place, so it follows setGeometry.
        child->fitScopeToGeometry();
        child->splitIndex = c++;
        child->splitTotal = n;
        handOnSplitChild(context, leaves.capture.get(), entry, leaves.leaves[entry].opSeq, std::move(child));
    }
}

} // namespace core::ops
