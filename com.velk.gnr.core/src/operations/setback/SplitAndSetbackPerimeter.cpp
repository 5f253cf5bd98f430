/*
 * Splits the selected perimeter of each outer face by a split pattern and sets every resulting
 * piece back by the depth of its leaf. For one face the cuts are computed along the running
 * length, shifted by the offset and inserted as new corners. Each piece then becomes a temporary
 * shape on which its depth is evaluated. Only when all depths are known are the bands built
 * together, after which the leaf children run in pattern order and the remainder child last. Cuts,
 * leaf ids and pieces are parallel lists and must be changed in step.
 */
#include "operations/setback/SplitAndSetbackPerimeter.h"

#include "operations/OperationSupport.h"
#include "operations/setback/SetbackFace.h"
#include "operations/split/SplitLeaves.h"

#include "util/Geometry.h"
#include "util/mesh/PerimeterEdgeMesh.h"
#include "util/mesh/PerimeterSplits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

namespace core::ops {

namespace {

using setbackrules::MIN_DISTANCE;

const std::string CHILD_GEOMETRY = "from splitAndSetbackPerimeter";
// A cut this close to the start of the perimeter counts as lying on it.
constexpr float END_TOLERANCE = 0.0008f;

// The shape gets one mesh (scope coordinates of its scope) as the geometry of the operation and a
// scope fitted to it.
void installMesh(core::Shape& shape, std::unique_ptr<util::Mesh> mesh) {
    std::vector<std::unique_ptr<util::Mesh>> one;
    one.push_back(std::move(mesh));
    // The geometry must be in place before the scope is fitted to it.
    shape.setGeometry(util::GeometryPtr(new util::Geometry(CHILD_GEOMETRY, std::move(one))));
    shape.fitScopeToGeometry();
}

// Pops the pushed shape again, also on an exception.
class ShapeOnStack {
public:
    ShapeOnStack(OperationContext& context, core::Shape& shape) : mContext(context) { context.pushShape(&shape); }
    ~ShapeOnStack() { mContext.popShape(); }
    // A copy would pop the stack a second time, so copying is ruled out.
    ShapeOnStack(const ShapeOnStack&) = delete;
    ShapeOnStack& operator=(const ShapeOnStack&) = delete;

private:
    OperationContext& mContext;
};

// A rule float as float; beyond the float range the infinity of its sign.
float toFloat(double value) {
    // Converting a finite double outside the float range is undefined in C++, so 1e39 is turned
    // into infinity by hand. NaN and infinities pass through the cast.
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Runs the remainder node's rule on a seeded copy of the current shape, its geometry replaced
// when a mesh is given; inside a tracker node when there is a tracker.
void remainderChild(OperationContext& context, core::Shape& current, const GC::SplitNode& rule,
                    std::unique_ptr<util::Mesh> mesh) {
    // Without a mesh the child keeps the geometry it has from the current shape.
    auto child = std::make_unique<core::Shape>(current, true);
    if (mesh)
        installMesh(*child, std::move(mesh));
    core::SRTracker* tracker = context.tracker();
    if (tracker != nullptr)
        tracker->push(core::SRTracker::STEP);
    context.pushChildShape(*child, rule.opSeq);
    if (tracker != nullptr)
        tracker->pop();
}

} // namespace

// Moves the cuts along a closed perimeter of length m and keeps them ascending, each id naming the
// leaf that ends at its cut. Returns how many cuts passed the start, which is also the index where
// the pattern now begins. With m 10, cuts 4 and 11, ids 0 and 1 and offset 3, the result is cuts
// 3, 7, 11 with ids 1, 0, 1 and return value 1: leaf 1 now covers 7 to 10 and 0 to 3.
std::int64_t shiftPerimeterCuts(float offset, float m, std::vector<float>& cuts, std::vector<std::int64_t>& ids) {
    if (cuts.empty())
        return 0;
    // fmod keeps the sign of the offset, so -3 on a length of 10 gives -3 and becomes 7.
    float c = std::fmod(offset, m);
    if (c < 0.0f)
        c += m;
    // An infinite offset or a zero length gives NaN here and shifts nothing, and neither does a
    // shift within the tolerance of a full turn.
    if (!std::isfinite(c) || c <= END_TOLERANCE || m - c <= END_TOLERANCE)
        return 0;
    // The old end of the perimeter must become a real cut, since it moves to the inside. If the
    // leaves stop short of it, the stretch after them gets an entry with id -1, meaning no leaf.
    if (cuts.back() > m) {
        cuts.back() = m;
    } else {
        cuts.push_back(m);
        ids.push_back(-1);
    }
    std::int64_t wrapped = 0;
    for (float& x : cuts) {
        const float shifted = x + c;
        // A cut landing on the start is put past the end, so that it makes no tiny edge there. It
        // does not count as wrapped.
        if (std::fabs(m - shifted) <= END_TOLERANCE) {
            x = m + 1.0f;
        } else if (shifted > m) {
            x = shifted - m;
            ++wrapped;
        } else {
            x = shifted;
        }
    }
    // The cuts ascend, so the wrapped ones are the tail; rotating them to the front restores the
    // order.
    std::rotate(cuts.begin(), cuts.end() - wrapped, cuts.end());
    std::rotate(ids.begin(), ids.end() - wrapped, ids.end());
    // The leaf ending at the first cut began before the start, so it also owns the stretch after
    // the last cut and gets a second entry. When that stretch belongs to no leaf, nothing is
    // added.
    if (cuts.back() < m && ids.front() != -1) {
        cuts.push_back(m + 1.0f);
        ids.push_back(ids.front());
    }
    return wrapped;
}

// Returns one mesh per group, in the order of `groups`, plus the remainder as last entry; null
// stands for no geometry. The distances must not be NaN, which would break the sorting.
std::vector<std::unique_ptr<util::Mesh>> setbackGroups(OperationContext& context, const util::Mesh& mesh,
                                                       const util::Mesh::HoleMap& holeMap, std::size_t face,
                                                       const std::vector<PerimeterGroup>& groups,
                                                       bool remainderWanted) {
    // Deepest first; a stable sort keeps equal depths in group order, so the children repeat.
    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Depths 1, 3, 3 give the order 1, 2, 0. Group i of the record is therefore groups[order[i]],
    // and the results are written back through `order`.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return groups[a].distance > groups[b].distance; });

    SetbackFace record(mesh, holeMap, face, 0, groups.size(), context.getCachedTriangulator());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const PerimeterGroup& group = groups[order[i]];
        record.selectorEdges(i) = group.edges;
        SetbackParameters parameters;
        parameters.defaultDistance = group.distance;
        record.setDistances(i, parameters, 0.0);
    }
    // All groups need their edges and depths before this call, as the bands are built together.
    record.buildBands(true);

    std::vector<std::unique_ptr<util::Mesh>> out(groups.size() + 1);
    // Built even when no remainder is wanted, because the band meshes below take it as input.
    const std::unique_ptr<util::Mesh> remainder = record.buildRemainderMesh();
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::unique_ptr<util::Mesh> band = record.buildSelectorMesh(static_cast<std::int32_t>(i), remainder.get());
        if (!band)
            continue;
        record.imprintHoles(*band);
        if (band->isEmpty())
            continue;
        record.applyAttributes(band);
        out[order[i]] = std::move(band);
    }
    if (remainderWanted && remainder) {
        // The copy gets the holes and attributes, while `remainder` itself stays unchanged.
        auto rest = std::make_unique<util::Mesh>(*remainder);
        record.imprintHoles(*rest);
        if (!rest->isEmpty()) {
            record.applyAttributes(rest);
            out.back() = std::move(rest);
        }
    }
    return out;
}

// Handles one outer face and may add corners to it. `faceOffset` is the index of the face and
// `edgeOffset` that of its first edge, both counted through all meshes of the shape.
void splitAndSetbackFace(OperationContext& context, util::Mesh& mesh, const util::Mesh::HoleMap& holeMap,
                         std::size_t face, std::size_t faceOffset, std::size_t edgeOffset,
                         const PerimeterParameters& parameters, GC::SSplitNode& pattern,
                         const GC::SplitNodeParent& remainder) {
    core::Shape& current = currentShape(context, "splitAndSetbackPerimeter");
    core::SRTracker* tracker = context.tracker();
    const TrackerNodeRestore restore(tracker);
    // Remembered so that the remainder child hangs below the face and not below the last leaf.
    core::SRTracker::Node* faceNode = tracker != nullptr ? tracker->current : nullptr;
    const GC::SplitNode* remainderRule = remainder.children.empty() ? nullptr : remainder.children.front().get();

    // The perimeter: the selected edges from the start edge on, with their running 3D lengths.
    const std::size_t n = mesh.faces.at(face).indices.size();
    if (n == 0)
        return;
    const std::size_t start =
        faceOffset < parameters.startEdges.size() ? static_cast<std::size_t>(parameters.startEdges[faceOffset]) % n : 0;
    std::vector<std::uint32_t> run;
    std::vector<float> runEnds;
    double length = 0.0;
    {
        const util::Mesh::Polygon& polygon = mesh.faces[face];
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t e = (start + i) % n;
            // The mask runs through the edges of all faces: after one face with 4 corners, edge 1
            // of the next face is entry 5. Edges beyond the mask take the default.
            const std::size_t g = edgeOffset + e;
            const bool selected = g < parameters.mask.size() ? parameters.mask[g] : parameters.defaultMaskValue;
            if (!selected)
                continue;
            const util::Vector3f& a = mesh.vertices.at(polygon.indices[e]);
            const util::Vector3f& b = mesh.vertices.at(polygon.indices[(e + 1) % n]);
            // Only selected edges add length, so the pattern runs on across skipped edges as if
            // they were not there. Summing in double keeps rounding errors from piling up over
            // many edges.
            length += static_cast<double>(util::length(b - a));
            run.push_back(static_cast<std::uint32_t>(e));
            runEnds.push_back(static_cast<float>(length));
        }
    }
    if (run.empty()) {
        // With no edge selected there is nothing to cut, and the remainder rule runs on the
        // unchanged geometry.
        if (remainderRule != nullptr)
            remainderChild(context, current, *remainderRule, nullptr);
        return;
    }
    const float m = static_cast<float>(length);

    // The pattern over the perimeter's length; counted before any leaf is built.
    const SplitLeaves leaves = collectSplitLeaves(context, pattern, m);
    if (!leaves.withinWidth)
        return;
    SplitCutRule rule;
    rule.end = m;
    rule.minLeafSize = MIN_DISTANCE;
    rule.endTolerance = END_TOLERANCE;
    // This is the same marker beyond the end that shiftPerimeterCuts recognises and writes itself.
    rule.pastEnd = m + 1.0f;
    rule.name = L"SplitAndSetbackPerimeter";
    SplitCuts cuts = cutLeaves(context, leaves.leaves, rule);
    // Signed ids leave room for -1, the stretch without a leaf.
    std::vector<std::int64_t> ids(cuts.kept.begin(), cuts.kept.end());

    // A relative offset of 0.25 on a perimeter of 12 moves the pattern by 3.
    const float offset = parameters.relativeOffset ? parameters.offset * m : parameters.offset;
    const std::int64_t rotation = shiftPerimeterCuts(offset, m, cuts.cuts, ids);

    // One piece per cut; what follows the last cut belongs to no leaf.
    std::vector<std::vector<std::uint32_t>> pieces;
    if (!cuts.cuts.empty()) {
        // This adds corners to the face, so from here on `n` and `run` no longer describe it; the
        // pieces hold its edges after the cuts.
        util::mesh::insertPerimeterSplits(mesh, face, run, runEnds, cuts.cuts, pieces);
        pieces.resize(cuts.cuts.size());
    }
    const std::size_t pieceCount = pieces.size();
    // The leaf crossing the start has two pieces, which are joined with the end piece first to
    // keep the edges in perimeter order. A single piece must be left alone, since front and back
    // would be the same list and be cleared.
    if (pieceCount >= 2 && ids.front() == ids.back()) {
        pieces.back().insert(pieces.back().end(), pieces.front().begin(), pieces.front().end());
        pieces.front().clear();
    }
    // The number of real pieces must be known beforehand, because each piece shape carries it as
    // its split total while its depth is computed.
    std::size_t k = 0;
    for (std::size_t p = 0; p < pieceCount; ++p) {
        if (ids[p] < 0)
            pieces[p].clear();
        k += pieces[p].empty() ? 0 : 1;
    }

    // Piece shapes in pattern order: each is current while its leaf's depth is computed.
    const GC::LeafCapture* capture = leaves.capture.get();
    std::vector<std::unique_ptr<core::Shape>> pieceShapes;
    std::vector<PerimeterGroup> groups;
    std::vector<core::SRTracker::Node*> leafNodes(leaves.leaves.size(), nullptr);
    pieceShapes.reserve(k);
    groups.reserve(k);
    for (std::size_t j = 0; j < pieceCount; ++j) {
        // Starts at the first leaf of the pattern and goes round. With ids 1, 0, 1 and rotation 1
        // the pieces come as 1, 2, 0, which is leaf 0, then leaf 1, and then the emptied front
        // piece that is skipped.
        const std::size_t p = (j + static_cast<std::size_t>(rotation)) % pieceCount;
        if (pieces[p].empty())
            continue;
        const auto leaf = static_cast<std::size_t>(ids[p]);
        auto piece = copySplitChild(current, capture, leaf);
        installMesh(*piece, util::makePerimeterEdgeMesh(mesh, face, pieces[p]));
        piece->splitIndex = static_cast<std::int32_t>(groups.size());
        piece->splitTotal = static_cast<std::int32_t>(k);
        double distance = leaves.leaves[leaf].value2;
        {
            // The depth rule runs on the current shape, so the piece has to be on the stack for
            // the call and off again before the next one.
            const ShapeOnStack onStack(context, *piece);
            if (capture != nullptr) {
                tracker->current = capture->trackerNodes[leaf];
                tracker->push(core::SRTracker::STEP);
                // Kept so that the child made later for this leaf is recorded below the same node.
                leafNodes[leaf] = tracker->current;
            }
            // A leaf with an operation sequence computes its depth; the others use the constant
            // already read.
            if (leaves.leaves[leaf].value2OpSeq >= 0)
                distance = context.runOperationSequence(leaves.leaves[leaf].value2OpSeq);
        }
        // A depth that is not a number sets nothing back (and keeps the depth order defined).
        if (std::isnan(distance))
            distance = 0.0;
        groups.push_back(PerimeterGroup{pieces[p], distance, ids[p]});
        pieceShapes.push_back(std::move(piece));
    }

    // The bands depend on the depths of all groups, which is why this waits until the loop above
    // has finished.
    std::vector<std::unique_ptr<util::Mesh>> meshes =
        setbackGroups(context, mesh, holeMap, face, groups, remainderRule != nullptr);
    for (std::size_t j = 0; j < groups.size(); ++j) {
        const PerimeterGroup& group = groups[j];
        // Too shallow a depth, including the 0 that replaced NaN, makes no child and gives no
        // warning.
        if (!(group.distance >= MIN_DISTANCE))
            continue;
        if (!meshes[j]) {
            // The number in the message is the position among the pieces, counted from 0, not the
            // id of the leaf.
            context.addSRLWarning(L"SplitAndSetbackPerimeter: leaf " + std::to_wstring(j) +
                                  L" is fully covered by others, no geometry, ignored");
            continue;
        }
        const auto leaf = static_cast<std::size_t>(group.leaf);
        std::unique_ptr<core::Shape> child;
        if (capture != nullptr) {
            child = std::make_unique<core::Shape>(*capture->shapes[leaf]);
            // The depth rule ran on the piece shape, so the child takes its material from there
            // and not from the captured shape.
            child->material = pieceShapes[j]->material;
            // Each reseed draws from the current shape's generator, so changing the order or
            // number of these calls changes the random values of later children.
            child->random.reseed(current.random.nextChildSeed());
        } else {
            child = std::make_unique<core::Shape>(current, true);
        }
        installMesh(*child, std::move(meshes[j]));
        // Skipped leaves keep their number: if the middle one of three is covered, the children
        // are 0 and 2 of 3.
        child->splitIndex = static_cast<std::int32_t>(j);
        child->splitTotal = static_cast<std::int32_t>(k);
        if (tracker != nullptr && leafNodes[leaf] != nullptr)
            tracker->current = leafNodes[leaf];
        context.pushChildShape(*child, leaves.leaves[leaf].opSeq);
    }
    if (meshes.back() && remainderRule != nullptr) {
        if (tracker != nullptr)
            tracker->current = faceNode;
        remainderChild(context, current, *remainderRule, std::move(meshes.back()));
    }
}

void splitAndSetbackPerimeter(OperationContext& context, const PerimeterParameters& parameters, GC::SSplitNode& pattern,
                              const GC::SplitNodeParent& remainder) {
    core::Shape& shape = currentShape(context, "splitAndSetbackPerimeter");
    core::SRTracker* tracker = context.tracker();
    const TrackerNodeRestore restore(tracker);
    core::SRTracker::Node* remembered = tracker != nullptr ? tracker->current : nullptr;
    // Scope coordinates; the copy is private, so the cuts may add corners to its faces.
    const util::GeometryPtr geometry = scopeMetricCopy(shape);
    if (!geometry)
        return;
    std::size_t faceOffset = 0, edgeOffset = 0;
    for (std::size_t i = 0; i < geometry->getMeshCount(); ++i) {
        util::Mesh& mesh = geometry->getMesh(i);
        const util::Mesh::HoleMap holeMap(mesh.holes);
        const std::size_t faceCount = mesh.faces.size();
        for (std::size_t f = 0; f < faceCount; ++f) {
            // Taken before the face is cut, because the mask and the edge offsets count the
            // original corners.
            const std::size_t corners = mesh.faces[f].indices.size();
            if (holeMap.getOuter(static_cast<std::uint32_t>(f)) < 0 && corners >= 3) {
                if (tracker != nullptr)
                    tracker->push(core::SRTracker::STEP);
                splitAndSetbackFace(context, mesh, holeMap, f, faceOffset + f, edgeOffset, parameters, pattern,
                                    remainder);
                // Goes back to the node from before the push, so each face gets its own node
                // beside the others.
                if (tracker != nullptr)
                    tracker->current = remembered;
            }
            // Skipped faces and hole faces count as well, or the mask and start edges of later
            // faces would be read from the wrong place.
            edgeOffset += corners;
        }
        faceOffset += faceCount;
    }
}

// Only warns; the mask is used as given. Without geometry the edge count is 0, so any filled mask
// is reported as too large.
void validateEdgeMask(OperationContext& context, std::uint64_t maskSize) {
    const core::Shape& shape = currentShape(context, "splitAndSetbackPerimeter");
    const std::uint64_t n = shape.geometry ? shape.geometry->getFaceVertexCount() : 0;
    if (maskSize < n)
        context.addSRLWarning(
            L"Provided array (selectedEdgesMask) size smaller than face edge count, using default value (false).");
    else if (maskSize > n)
        context.addSRLWarning(
            L"Provided array (selectedEdgesMask) size larger than face edge count, ignoring some values.");
}

void splitAndSetbackPerimeter(OperationContext& context, srb::sel::Selector<"Scale"> scale, double offset,
                              GC::SSplitNode& pattern, const GC::SplitNodeParent& remainder) {
    PerimeterParameters parameters;
    parameters.relativeOffset = scale == srb::sel::Selector<"Scale">::of("REL");
    parameters.offset = toFloat(offset);
    // The mask stays empty here, so this default selects every edge, and each face starts at its
    // edge 0.
    parameters.defaultMaskValue = true;
    splitAndSetbackPerimeter(context, parameters, pattern, remainder);
}

void splitAndSetbackPerimeter(OperationContext& context, srb::sel::Selector<"Scale"> scale, double offset,
                              double startEdge, const GC::BoolArray& mask, GC::SSplitNode& pattern,
                              const GC::SplitNodeParent& remainder) {
    // NaN and values beyond the int range become INT32_MIN, then wrap like any negative start.
    const std::int64_t start = countFromFloat(startEdge);
    validateEdgeMask(context, mask.size());
    PerimeterParameters parameters;
    parameters.relativeOffset = scale == srb::sel::Selector<"Scale">::of("REL");
    parameters.offset = toFloat(offset);
    // Edges the mask does not reach are left out, as the warning says.
    parameters.defaultMaskValue = false;
    parameters.mask.reserve(mask.size());
    for (unsigned char bit : mask.elements())
        parameters.mask.push_back(bit != 0);
    const core::Shape& shape = currentShape(context, "splitAndSetbackPerimeter");
    for (std::size_t i = 0; shape.geometry && i < shape.geometry->getMeshCount(); ++i) {
        // One start is stored for every face, holes included, to match the face index the worker
        // counts. A start of -1 on a face with 4 corners becomes 3, and 5 becomes 1.
        for (const util::Mesh::Polygon& polygon : shape.geometry->getMesh(i).faces) {
            const auto n = static_cast<std::int64_t>(polygon.indices.size());
            // A face without corners has no edge to start from.
            const std::int64_t s = n == 0 ? 0 : ((start % n) + n) % n;
            parameters.startEdges.push_back(static_cast<std::int32_t>(s));
        }
    }
    splitAndSetbackPerimeter(context, parameters, pattern, remainder);
}

} // namespace core::ops
