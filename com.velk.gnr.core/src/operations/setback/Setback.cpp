/*
 * Cuts the faces of the current shape into edge bands and remainders and hands the pieces to the
 * children of a split node. The rule entries fill a parameter record, check the array length or
 * the UV set where they are given one, and go through runSetback into setbackFaces. There selector
 * values come first, then a record with bands for each usable outer face, then the meshes
 * collected per child, and child shapes are added last. Within a record the children are served in
 * order, because each one takes its bands away from those after it.
 */
#include "operations/setback/Setback.h"

#include "operations/OperationSupport.h"
#include "operations/setback/SetbackSelectors.h"
#include "shape/SplitNode.h"

#include "util/Geometry.h"
#include "util/base/StringConversion.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace core::ops {

namespace {

const std::string CHILD_GEOMETRY = "from Setback";

// Sets the tracker's current node back when the operation ends, also by an exception.
class TrackerRestore {
public:
    // Must be built before the first push, since the node it reads here is the one it goes back
    // to. A null tracker is accepted and makes both ends do nothing.
    explicit TrackerRestore(core::SRTracker* tracker)
        : mTracker(tracker), mNode(tracker != nullptr ? tracker->current : nullptr) {}
    // Assigns the saved node instead of popping, so the number of pushes still open when the scope
    // is left does not matter.
    ~TrackerRestore() {
        if (mTracker != nullptr)
            mTracker->current = mNode;
    }
    // A copy would set the node back a second time, at the end of its own lifetime.
    TrackerRestore(const TrackerRestore&) = delete;
    TrackerRestore& operator=(const TrackerRestore&) = delete;

private:
    core::SRTracker* mTracker;
    core::SRTracker::Node* mNode;
};

// %g writes at most six significant digits and drops trailing zeros, so 0.0 becomes "0" in the
// warning, and the 32 characters are always enough.
std::wstring formatG(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return util::fromOSNarrow(text);
}

// Fills only the list. Edges past its end fall back to the record's own defaultDistance in
// SetbackFace::setDistances.
SetbackParameters withDistances(const GC::FloatArray& distances) {
    SetbackParameters parameters;
    parameters.distances = distances.elements();
    return parameters;
}

} // namespace

void setbackFaces(OperationContext& context, const SetbackParameters& parameters, std::uint64_t uvSet,
                  const std::vector<std::shared_ptr<GC::SplitNode>>& children) {
    core::Shape& shape = currentShape(context, "setback");
    core::SRTracker* tracker = context.tracker();
    const TrackerRestore restore(tracker);
    if (tracker != nullptr)
        tracker->push(core::SRTracker::STEP);

    const std::size_t childCount = children.size();
    std::vector<double> indexValues(childCount, 0.0);
    for (std::size_t i = 0; i < childCount; ++i) {
        GC::SplitNode* child = children[i].get();
        if (child == nullptr)
            continue;
        if (tracker != nullptr)
            tracker->push(core::SRTracker::STEP);
        // Only index selectors carry a value. It is computed once per child, while the child's own
        // tracker node is current, and then used for every face.
        if (child->constraint == setbackrules::SELECT_IDX)
            indexValues[i] = child->computeValue(context);
        if (tracker != nullptr) {
            child->trackerNode = tracker->current;
            tracker->pop();
        }
    }

    // The selector values are already evaluated here, so a shape without geometry still leaves its
    // tracker steps but gets no children.
    const util::GeometryPtr geometry = scopeMetricCopy(shape);
    if (!geometry)
        return;
    const std::size_t meshCount = geometry->getMeshCount();
    std::vector<std::unique_ptr<SetbackFace>> records;
    std::vector<std::uint32_t> recordMesh;
    std::uint32_t edgeOffset = 0;
    for (std::size_t t = 0; t < meshCount; ++t) {
        const util::Mesh& mesh = geometry->getMesh(t);
        const util::Mesh::HoleMap holeMap(mesh.holes);
        for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
            // Faces of fewer than three corners have no bands and no remainder; their edges count.
            if (holeMap.getOuter(static_cast<std::uint32_t>(f)) < 0 && mesh.faces[f].indices.size() >= 3) {
                if (testseams::setbackFaceFails && testseams::setbackFaceFails())
                    throw std::runtime_error("setback test failure");
                auto record = std::make_unique<SetbackFace>(mesh, holeMap, f, edgeOffset, childCount,
                                                            context.getCachedTriangulator());
                for (std::size_t k = 0; k < childCount; ++k) {
                    const GC::SplitNode* child = children[k].get();
                    if (child == nullptr || child->constraint == setbackrules::SELECT_REMAINDER)
                        continue;
                    record->assignSelectorEdges(context, k, child->constraint, indexValues[k],
                                                static_cast<std::size_t>(uvSet), setbackrules::GAP_TOLERANCE);
                }
                // The order is fixed: distances are given only to edges the selectors have picked,
                // and the bands are traced from those distances.
                record->resetDistances(parameters, 0.0);
                record->buildBands(false);
                records.push_back(std::move(record));
                recordMesh.push_back(static_cast<std::uint32_t>(t));
            }
            // Hole faces and skipped faces count too, so a record's offset matches the position of
            // its edges in the distance array. With faces of 4, 2 and 4 corners the third face
            // starts at entry 6.
            edgeOffset += static_cast<std::uint32_t>(mesh.faces[f].indices.size());
        }
    }
    // Works on the records of all faces together, so it can only run once the loop above has
    // finished.
    if (parameters.byArea)
        parameters.solveDistanceForArea(records);

    std::vector<std::vector<std::unique_ptr<util::Mesh>>> collectors(childCount);
    // Stays at childCount, which no child index reaches, when there is no remainder child.
    std::size_t firstRemainder = childCount;
    for (std::size_t o = 0; o < childCount; ++o) {
        if (children[o] && children[o]->constraint == setbackrules::SELECT_REMAINDER) {
            firstRemainder = o;
            break;
        }
    }
    const auto slots = static_cast<std::uint32_t>(meshCount);
    for (std::size_t j = 0; j < records.size(); ++j) {
        SetbackFace& record = *records[j];
        // Built before any selector mesh, because buildSelectorMesh may use it as the holes of a
        // full ring of bands.
        const std::unique_ptr<util::Mesh> remainder = record.buildRemainderMesh();
        for (std::size_t o = 0; o < childCount; ++o) {
            const GC::SplitNode* child = children[o].get();
            if (child == nullptr)
                continue;
            std::unique_ptr<util::Mesh> mesh;
            if (child->constraint == setbackrules::SELECT_REMAINDER) {
                if (o == firstRemainder && remainder)
                    mesh = std::make_unique<util::Mesh>(*remainder);
            } else {
                // Takes the bands out of the record, so where bands overlap the child that comes
                // first gets the shared area.
                mesh = record.buildSelectorMesh(static_cast<std::int32_t>(o), remainder.get());
            }
            if (!mesh)
                continue;
            // The bands ignore the holes of the face until this cut, which can use up a whole
            // mesh; hence the second test for emptiness.
            record.imprintHoles(*mesh);
            if (mesh->isEmpty())
                continue;
            record.applyAttributes(mesh);
            // The last argument is false for a repeat child: its meshes must stay apart, as each
            // becomes a shape of its own below.
            addMeshToChildList(collectors[o], std::move(mesh), recordMesh[j], slots, !child->repeat);
        }
    }

    for (std::size_t g = 0; g < childCount; ++g) {
        const GC::SplitNode* child = children[g].get();
        if (child == nullptr)
            continue;
        // The shape is added under the node made for this child in the first loop, not under the
        // node of the whole operation.
        if (tracker != nullptr)
            tracker->current = child->trackerNode;
        std::vector<std::unique_ptr<util::Mesh>>& collected = collectors[g];
        if (child->repeat) {
            for (auto& mesh : collected) {
                if (!mesh)
                    continue;
                std::vector<std::unique_ptr<util::Mesh>> one;
                one.push_back(std::move(mesh));
                addChildWithGeometry(context, child->opSeq, std::move(one), CHILD_GEOMETRY);
            }
            continue;
        }
        std::erase(collected, nullptr);
        if (!collected.empty())
            addChildWithGeometry(context, child->opSeq, std::move(collected), CHILD_GEOMETRY);
    }
}

void runSetback(OperationContext& context, const SetbackParameters& parameters, std::uint64_t uvSet,
                const GC::SplitNodeParent& node) {
    try {
        setbackFaces(context, parameters, uvSet, node.children);
    } catch (...) {
        context.addSRLError(L"Setback failed.");
        throw;
    }
}

void validateEdgeArray(OperationContext& context, std::uint64_t arraySize, EdgeArrayKind kind) {
    const core::Shape& shape = currentShape(context, "setback");
    const std::uint64_t n = shape.geometry ? shape.geometry->getFaceVertexCount() : 0;
    // Equal sizes give no warning. A shape without geometry has 0 edges, so any non-empty array is
    // reported as too large.
    if (arraySize < n) {
        if (kind == EdgeArrayKind::Distances)
            context.addSRLWarning(L"Provided array size smaller than face edge count, using default value (" +
                                  formatG(0.0) + L").");
        else
            context.addSRLWarning(
                L"Provided array (maximum distances) size smaller than face edge count, ignoring some values.");
    } else if (arraySize > n) {
        context.addSRLWarning(L"Provided array size larger than face edge count, ignoring some values.");
    }
}

void setbackWithUVSet(OperationContext& context, const SetbackParameters& parameters, double uvSet,
                      const GC::SplitNodeParent& node) {
    // Tested on the rounded double, so that no out-of-range value is converted.
    const double rounded = std::nearbyint(uvSet);
    // Halves go to the even number in the default rounding mode: 8.5 is taken as 8, 9.5 becomes 10
    // and is refused. NaN fails both comparisons and ends in the error as well.
    if (rounded >= 0.0 && rounded < static_cast<double>(util::UV_SET_COUNT)) {
        runSetback(context, parameters, static_cast<std::uint64_t>(rounded), node);
        return;
    }
    context.addSRLError(L"Illegal uvset " + std::to_wstring(countFromFloat(uvSet)) + L"! Keeping original geometry.");
}

void setback(OperationContext& context, const GC::FloatArray& distances, const GC::SplitNodeParent& node) {
    validateEdgeArray(context, distances.size(), EdgeArrayKind::Distances);
    runSetback(context, withDistances(distances), 0, node);
}

void setback(OperationContext& context, const GC::FloatArray& distances, double uvSet,
             const GC::SplitNodeParent& node) {
    // The length is checked before the UV set, so an illegal set can follow an array warning.
    validateEdgeArray(context, distances.size(), EdgeArrayKind::Distances);
    setbackWithUVSet(context, withDistances(distances), uvSet, node);
}

void setback(OperationContext& context, double distance, const GC::SplitNodeParent& node) {
    SetbackParameters parameters;
    // With no list, each selected edge takes this distance, and there is no array length to check.
    parameters.defaultDistance = distance;
    runSetback(context, parameters, 0, node);
}

void setback(OperationContext& context, double distance, double uvSet, const GC::SplitNodeParent& node) {
    SetbackParameters parameters;
    parameters.defaultDistance = distance;
    setbackWithUVSet(context, parameters, uvSet, node);
}

} // namespace core::ops
