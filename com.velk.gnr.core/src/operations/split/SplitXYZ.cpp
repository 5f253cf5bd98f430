/*
 * Splits the current shape into slices along one scope axis and hands each slice on as a child
 * shape. splitXYZ checks the geometry, turns the split tree into leaves and the leaves into cut
 * positions, then picks one of two ways to build the children. One way only moves and resizes
 * scopes, the other cuts the meshes. Both read the same SplitInput, in which kept[i] is the leaf
 * index of slice i and cut i - 1 is where that slice starts. Positions are lengths measured from
 * the scope origin, even when the scope size is negative.
 */
#include "operations/split/SplitXYZ.h"

#include "operations/OperationSupport.h"
#include "operations/split/SplitLeaves.h"

#include "util/Geometry.h"
#include "util/base/RuntimeErrorST.h"
#include "util/mesh/IsPrismAlongAxis.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace core::ops {

namespace {

// The float 0.0008 widened: leaves at or below it are dropped, a last leaf ending within it of
// the scope end takes the rest.
constexpr double MIN_LEAF_SIZE = static_cast<double>(0.0008f);
// The float 1e-8 widened: a geometry extent at or below it is flat.
constexpr double FLAT_EXTENT = static_cast<double>(1e-8f);
// Scope sizes up to this magnitude are not used as divisors; the fit box then stays at size 1 and
// offset 0 on that axis.
constexpr float FIT_DIVISOR_LIMIT = 1e-25f;

// Returns a reference, so callers also write through it. Every axis other than 0 and 1 means z,
// which is why splitXYZ checks the range first.
float& at(util::Vector3f& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

util::Vector3f along(int axis, float value) {
    util::Vector3f v{0.0f, 0.0f, 0.0f};
    at(v, axis) = value;
    return v;
}

// One filled set in a mesh is enough to rule out the shortcut: its children keep the whole
// geometry, so each slice would show the full coordinate range instead of its own part.
bool hasUVs(const util::Mesh& mesh) {
    for (const auto& set : mesh.uvSets) {
        if (!set.empty())
            return true;
    }
    return false;
}

// The shortcut: unit fit box, no UVs, every mesh a prism along the axis between the geometry's
// limits.
bool isPrismSplit(const util::GeometryPtr& geometry, const std::array<float, 6>& box, int axis, float scopeSize) {
    if (!util::Geometry::hasDefaultFitBox(geometry))
        return false;
    // The box holds the three minima first and then the three maxima.
    const float low = box[axis];
    const float high = box[3 + axis];
    // The tolerance is 0.0008 of scope length converted to geometry units. With geometry from 0 to
    // 1 and a scope size of 10 it is 0.00008.
    const util::mesh::PrismAlongAxis prism{axis, (high - low) * 0.0008f / std::fabs(scopeSize), low, high};
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
        const util::Mesh& mesh = geometry->getMesh(i);
        if (hasUVs(mesh) || !util::mesh::isPrismAlongAxis(mesh, prism))
            return false;
    }
    return true;
}

// Holds references to locals of splitXYZ, so it must not outlive that call.
struct SplitInput {
    OperationContext& context;
    core::Shape& current;
    const SplitLeaves& leaves;
    const SplitCuts& cuts;
    int axis;
    float space; // |scope size along the axis|
};

// Each child keeps the whole geometry, and its shorter scope squeezes that to the slice, which
// works because a prism has the same cross-section all along the axis. With cuts at 3 and 7 in a
// space of 10, the children start at 0, 3 and 7.
void prismChildren(const SplitInput& in, const std::array<float, 6>& box) {
    const std::size_t k = in.cuts.kept.size();
    // Axes without geometry extent get scope size 0 in the children. The split axis is exempt
    // because its size comes from the leaf.
    bool flat[3];
    for (int j = 0; j < 3; ++j)
        flat[j] = j != in.axis && static_cast<double>(box[3 + j] - box[j]) <= FLAT_EXTENT;
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t entry = in.cuts.kept[i];
        auto child = copySplitChild(in.current, in.leaves.capture.get(), entry);
        const float start = i == 0 ? 0.0f : in.cuts.cuts[i - 1];
        child->translateScope(along(in.axis, start));
        at(child->scopeSize, in.axis) = static_cast<float>(in.leaves.leaves[entry].size);
        for (int j = 0; j < 3; ++j) {
            if (flat[j])
                at(child->scopeSize, j) = 0.0f;
        }
        // Every kept leaf yields a child here, so i and k can be used directly; cutChildren has to
        // count its non-empty pieces first.
        child->splitIndex = static_cast<std::int32_t>(i);
        child->splitTotal = static_cast<std::int32_t>(k);
        handOnSplitChild(in.context, in.leaves.capture.get(), entry, in.leaves.leaves[entry].opSeq, std::move(child));
    }
}

void cutChildren(const SplitInput& in, bool adjust, bool mirrored) {
    const int axis = in.axis;
    util::Matrixf t;
    // Scales the geometry to scope size, so the cut positions and the boxes of the pieces are
    // plain lengths.
    in.current.getScopeSizeTrafo(t);
    // Entries 0, 5 and 10 are the matrix diagonal. Flipping the one of the split axis makes a size
    // of -10 run from 0 to 10, so the cuts stay positive; offsets and sizes are negated again for
    // each child below.
    if (mirrored) {
        // Slices run from the scope origin towards the negative size.
        t.m[5 * axis] = -t.m[5 * axis];
    }
    std::vector<util::GeometryPtr> pieces;
    util::splitGeometry(in.current.geometry, t, axis, in.cuts.cuts, pieces);
    const std::size_t k = in.cuts.kept.size();
    // Counted ahead of the main loop because each child is handed on at once and needs the final
    // total by then.
    std::int32_t n = 0;
    for (std::size_t i = 0; i < k; ++i)
        n += hasPrimitives(pieces[i].get()) ? 1 : 0;

    std::int32_t c = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t entry = in.cuts.kept[i];
        // An empty piece does not use up an index: for the pieces full, empty, full the children
        // are 0 and 1 of 2.
        if (!hasPrimitives(pieces[i].get())) {
            skipSplitChild(in.current);
            continue;
        }
        auto child = copySplitChild(in.current, in.leaves.capture.get(), entry);
        child->setGeometry(std::move(pieces[i]));
        const std::array<float, 6> box = child->geometry->getBoundingBox();
        util::Vector3f min{box[0], box[1], box[2]};
        util::Vector3f extent{box[3] - box[0], box[4] - box[1], box[5] - box[2]};
        if (adjust) {
            // The piece was cut in flipped space, so one reaching from 3 to 7 gets scope offset -3
            // and size -4.
            if (mirrored) {
                at(min, axis) = -at(min, axis);
                at(extent, axis) = -at(extent, axis);
            }
            child->translateScope(min);
            child->scopeSize = extent;
            // The scope now equals the piece's box, so the geometry fills it completely.
            util::Geometry::setFitBox(child->geometry, {1, 1, 1}, {0, 0, 0});
        } else {
            const float start = i == 0 ? 0.0f : in.cuts.cuts[i - 1];
            // The last slice runs to the end of the space, whatever the last cut says.
            const float end = i + 1 == k ? in.space : in.cuts.cuts[i];
            float size = end - start;
            float offset = start;
            if (mirrored) {
                size = -size;
                offset = -offset;
            }
            at(child->scopeSize, axis) = size;
            child->translateScope(along(axis, offset));
            // The scope origin has moved to the slice start, so the piece's minimum is made
            // relative to it. In a slice from 3 to 7, a piece from 4 to 6 gets minimum 1, which
            // gives fit offset 1 / 4 = 0.25 and fit size 2 / 4 = 0.5.
            at(min, axis) -= start;
            std::array<float, 3> fitSize{1, 1, 1};
            std::array<float, 3> fitOffset{0, 0, 0};
            for (int j = 0; j < 3; ++j) {
                float s = at(child->scopeSize, j);
                // Only the split axis was flipped before cutting, so only there must the sign of
                // the size be dropped to match the piece.
                if (j == axis && s < 0.0f)
                    s = -s;
                if (std::fabs(s) > FIT_DIVISOR_LIMIT) {
                    fitOffset[j] = at(min, j) / s;
                    fitSize[j] = at(extent, j) / s;
                }
            }
            util::Geometry::setFitBox(child->geometry, fitSize, fitOffset);
        }
        child->splitIndex = c++;
        child->splitTotal = n;
        handOnSplitChild(in.context, in.leaves.capture.get(), entry, in.leaves.leaves[entry].opSeq, std::move(child));
    }
}

} // namespace

void splitXYZ(OperationContext& context, int axis, bool adjust, GC::SSplitNode& root) {
    if (axis < 0 || axis > 2)
        throw util::RuntimeErrorST("split: scope axis " + std::to_string(axis) + " out of range");
    core::Shape& current = currentShape(context, "split");
    const TrackerNodeRestore restore(context.tracker());
    const util::GeometryPtr geometry = current.geometry;
    // Has to stay ahead of getMesh(0), which needs a geometry with a mesh.
    if (!hasPrimitives(geometry.get()))
        return;
    const util::Mesh& first = geometry->getMesh(0);
    if (!first.edges.empty()) {
        context.addSRLWarning(L"split operation on edges not supported yet, aborting execution of operation.");
        return;
    }
    if (!first.points.empty()) {
        context.addSRLWarning(L"split operation on vertices not supported yet, aborting execution of operation.");
        return;
    }

    // The sign only selects the direction; leaves and cuts are worked out on the magnitude.
    const float scopeSize = at(current.scopeSize, axis);
    const bool mirrored = scopeSize < 0.0f;
    const float space = std::fabs(scopeSize);
    const SplitLeaves leaves = collectSplitLeaves(context, root, space);
    if (!leaves.withinWidth)
        return;

    SplitCutRule rule;
    rule.end = space;
    rule.minLeafSize = MIN_LEAF_SIZE;
    rule.endTolerance = MIN_LEAF_SIZE;
    rule.pastEnd = static_cast<float>(static_cast<double>(space) + 1.0);
    rule.name = L"SplitXYZ";
    const SplitCuts cuts = cutLeaves(context, leaves.leaves, rule);
    if (cuts.kept.empty())
        return;

    const SplitInput in{context, current, leaves, cuts, axis, space};
    const std::array<float, 6> box = geometry->getBoundingBox();
    // The shortcut places slices at positive offsets with positive sizes, so a negative scope size
    // always goes through cutting. The adjust flag plays no part in it, since a prism between the
    // limits fills its slice anyway.
    if (!mirrored && isPrismSplit(geometry, box, axis, scopeSize))
        prismChildren(in, box);
    else
        cutChildren(in, adjust, mirrored);
}

} // namespace core::ops
