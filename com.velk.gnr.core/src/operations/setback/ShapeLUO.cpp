/*
 * Cuts bands of given depths along chosen sides of each outer face and passes the bands and the
 * rest to separate child rules. The three shape functions only pair depths with side selectors;
 * the worker builds one face record after another and collects its meshes in two lists. Children
 * are made after all faces are done, because a child without repeat receives the meshes of the
 * whole shape at once. The geometry worked on is a copy in scope coordinates.
 */
#include "operations/setback/ShapeLUO.h"

#include "operations/OperationSupport.h"
#include "operations/setback/SetbackFace.h"
#include "operations/setback/SetbackSelectors.h"
#include "operations/split/SplitLeaves.h"
#include "rulefile/SelectorTable.h"

#include "util/Geometry.h"

#include <stdexcept>
#include <string>

namespace core::ops {

namespace {

const std::string CHILD_GEOMETRY = "from Setback";

// These slot ids are compared with the constraint of the children; the four side ids below go to
// the face record as selectors.
constexpr std::int32_t SLOT_SHAPE = srb::sel::value("ShapeLUO", "shape");
constexpr std::int32_t SLOT_REMAINDER = srb::sel::value("ShapeLUO", "remainder");
constexpr std::int32_t FRONT = srb::sel::value("Setback", "front");
constexpr std::int32_t BACK = srb::sel::value("Setback", "back");
constexpr std::int32_t LEFT = srb::sel::value("Setback", "left");
constexpr std::int32_t RIGHT = srb::sel::value("Setback", "right");

// The first child of the given kind, or null.
const GC::SplitNode* firstOf(const std::vector<std::shared_ptr<GC::SplitNode>>& children, std::int32_t kind) {
    for (const auto& child : children)
        if (child && child->constraint == kind)
            return child.get();
    return nullptr;
}

// With repeat each mesh becomes a child of its own, otherwise all meshes go into a single child.
// The meshes are moved out of `collected`, which must not be used afterwards.
void makeChildren(OperationContext& context, const GC::SplitNode& child,
                  std::vector<std::unique_ptr<util::Mesh>>& collected) {
    core::SRTracker* tracker = context.tracker();
    if (tracker != nullptr)
        tracker->push(core::SRTracker::STEP);
    if (child.repeat) {
        for (auto& mesh : collected) {
            if (!mesh)
                continue;
            std::vector<std::unique_ptr<util::Mesh>> one;
            one.push_back(std::move(mesh));
            addChildWithGeometry(context, child.opSeq, std::move(one), CHILD_GEOMETRY);
        }
    } else {
        // Null entries are removed first, so that a list holding nothing else counts as empty and
        // makes no child.
        std::erase(collected, nullptr);
        if (!collected.empty())
            addChildWithGeometry(context, child.opSeq, std::move(collected), CHILD_GEOMETRY);
    }
    if (tracker != nullptr)
        tracker->pop();
}

} // namespace

void shapeLUO(OperationContext& context, const std::vector<double>& distances,
              const std::vector<std::int32_t>& selectors, const std::vector<std::shared_ptr<GC::SplitNode>>& children) {
    if (children.empty())
        return;
    const GC::SplitNode* shapeChild = firstOf(children, SLOT_SHAPE);
    const GC::SplitNode* remainderChild = firstOf(children, SLOT_REMAINDER);
    core::Shape& shape = currentShape(context, "shapeLUO");
    core::SRTracker* tracker = context.tracker();
    // Taken before the push below, which this function does not pop itself.
    const TrackerNodeRestore restore(tracker);
    if (tracker != nullptr)
        tracker->push(core::SRTracker::STEP);

    const util::GeometryPtr geometry = scopeMetricCopy(shape);
    std::vector<std::unique_ptr<util::Mesh>> shapeMeshes, remainderMeshes;
    // Without geometry both lists stay empty and no child is made.
    if (geometry) {
        const std::size_t meshCount = geometry->getMeshCount();
        const auto slots = static_cast<std::uint32_t>(meshCount);
        std::vector<SetbackParameters> parameters(selectors.size());
        // A selector without a matching distance gets depth 0.
        for (std::size_t k = 0; k < selectors.size(); ++k)
            parameters[k].defaultDistance = k < distances.size() ? distances[k] : 0.0;
        for (std::size_t i = 0; i < meshCount; ++i) {
            const util::Mesh& mesh = geometry->getMesh(i);
            const util::Mesh::HoleMap holeMap(mesh.holes);
            for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
                // Hole faces are handled through the record of their outer face, and fewer than
                // three corners enclose no area.
                if (holeMap.getOuter(static_cast<std::uint32_t>(f)) >= 0 || mesh.faces[f].indices.size() < 3)
                    continue;
                // The seam is tested for existence before it is called, as it is defined only by
                // tests.
                if (testseams::shapeLUOFaceFails && testseams::shapeLUOFaceFails())
                    throw std::runtime_error("Setback failed, parallel lines!");
                SetbackFace record(mesh, holeMap, f, 0, selectors.size(), context.getCachedTriangulator());
                for (std::size_t k = 0; k < selectors.size(); ++k) {
                    // Order matters: an edge taken by an earlier selector is not picked again by a
                    // later one. The -1 tolerance turns gap filling off.
                    record.assignSelectorEdges(context, k, selectors[k], 0.0, 0, -1.0f);
                    record.setDistances(k, parameters[k], 0.0);
                }
                // Bands are built once, after every selector has its edges and depth.
                record.buildBands(false);
                const std::unique_ptr<util::Mesh> remainder =
                    record.remainderPolygon() != nullptr ? record.buildRemainderMesh() : nullptr;
                const auto collect = [&](std::unique_ptr<util::Mesh> mesh, const GC::SplitNode& child,
                                         std::vector<std::unique_ptr<util::Mesh>>& list) {
                    if (!mesh)
                        return;
                    // Cutting the holes can use up the whole mesh, hence the check for emptiness
                    // after it and not only before.
                    record.imprintHoles(*mesh);
                    if (mesh->isEmpty())
                        return;
                    record.applyAttributes(mesh);
                    // The mesh index and the slot count go along with each piece, and only a child
                    // without repeat asks for merging.
                    addMeshToChildList(list, std::move(mesh), static_cast<std::uint32_t>(i), slots, !child.repeat);
                };
                if (shapeChild != nullptr)
                    collect(record.buildSelectorMesh(setbackrules::ALL_GROUPS, remainder.get()), *shapeChild,
                            shapeMeshes);
                // A copy is collected, because cutting holes and adding attributes change the mesh
                // and the list takes ownership of it.
                if (remainderChild != nullptr && remainder)
                    collect(std::make_unique<util::Mesh>(*remainder), *remainderChild, remainderMeshes);
            }
        }
    }
    if (shapeChild != nullptr)
        makeChildren(context, *shapeChild, shapeMeshes);
    if (remainderChild != nullptr)
        makeChildren(context, *remainderChild, remainderMeshes);
}

// Depths and selectors pair up by position: shapeL with 3 and 2 gives the front edges depth 3 and
// the left edges depth 2.
void shapeL(OperationContext& context, double front, double left, const GC::SplitNodeParent& node) {
    shapeLUO(context, {front, left}, {FRONT, LEFT}, node.children);
}

void shapeU(OperationContext& context, double front, double right, double left, const GC::SplitNodeParent& node) {
    shapeLUO(context, {front, right, left}, {FRONT, RIGHT, LEFT}, node.children);
}

// The order front, right, back, left also settles which side gets an edge that more than one
// selector would match.
void shapeO(OperationContext& context, double front, double right, double back, double left,
            const GC::SplitNodeParent& node) {
    shapeLUO(context, {front, right, back, left}, {FRONT, RIGHT, BACK, LEFT}, node.children);
}

} // namespace core::ops
