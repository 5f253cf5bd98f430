/*
 * Turns the shapes of a derived tree into occluder entries. Both visitors take the leaves first
 * and the occluder shapes after them, clean the meshes through a shared cache and place them with
 * the context's world rotation. The inter form collects parallel lists and hands them over in one
 * call; the intra form adds shape by shape, then writes for each asking shape the ids it must not
 * see. IntraOccluderPreparation sizes the occluder from the root's box, has it filled and leaves
 * it owned by the context. Cleaned mesh copies live only as long as the cache of one prepare call.
 */
#include "generate/OcclusionPreparation.h"

#include "derivation/DerivationContext.h"
#include "generate/GenerateShapeTree.h"
#include "generate/ShapeTree.h"
#include "occlusion/InterOccluder.h"
#include "occlusion/IntraOccluder.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/base/StringConversion.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/VertexWeld.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace core {

namespace {

constexpr float MERGE_DISTANCE = 1e-8f;
constexpr float MIN_FACE_AREA = 1e-6f;
// From this count on a mesh is copied and merged without looking for near vertices first.
constexpr std::size_t FEW_VERTICES = 100;
// Four is the fewest flat faces that can enclose a volume, as in a tetrahedron.
constexpr std::size_t MIN_CANDIDATE_FACES = 4;

// Compares every pair, which is affordable only because the caller limits it to small meshes: 99
// vertices make at most 99 * 98 / 2 = 4851 pairs.
bool hasNearVertices(const util::Mesh& mesh) {
    const auto& v = mesh.vertices;
    for (std::size_t i = 0; i < v.size(); ++i) {
        for (std::size_t j = i + 1; j < v.size(); ++j) {
            const double dx = double(v[i].x) - v[j].x;
            const double dy = double(v[i].y) - v[j].y;
            const double dz = double(v[i].z) - v[j].z;
            // Squared distance against the square of MERGE_DISTANCE, which saves the root;
            // identical vertices give 0 and count as near.
            if (dx * dx + dy * dy + dz * dz < 1e-16)
                return true;
        }
    }
    return false;
}

// What every entry of the preparation collects, one element per shape.
struct EntryLists {
    // Index i means the same shape in all five vectors, so whoever adds a shape must push to each
    // of them.
    std::vector<std::vector<const util::Mesh*>> groups;
    std::vector<util::Matrixf> geometryTransforms;
    std::vector<util::Matrixf> scopeTransforms;
    std::vector<double> areas;
    std::vector<OcclusionLabel> labels;
};

// With takeAll the face count and closedness tests are skipped. An empty result tells the callers
// to make no entry for the shape.
std::vector<const util::Mesh*> occluderMeshes(const Shape& shape, bool takeAll, OccluderMeshPreparation& cache) {
    std::vector<const util::Mesh*> out;
    if (!shape.geometry)
        return out;
    const util::Geometry& geometry = *shape.geometry.get();
    for (std::size_t i = 0; i < geometry.getMeshCount(); ++i) {
        const util::Mesh& source = geometry.getMesh(i);
        const util::Mesh* prepared = prepareOccluderMesh(source, cache);
        // Faces are counted again after preparation because cleaning can remove some: a mesh of 5
        // faces that loses 2 tiny ones is left with 3 and is dropped.
        if (takeAll || (source.faces.size() >= MIN_CANDIDATE_FACES && prepared->faces.size() >= MIN_CANDIDATE_FACES &&
                        prepared->isClosedSurface()))
            out.push_back(prepared);
    }
    return out;
}

const OcclusionLabel& emptyLabel() {
    // Entries without a label share this one string, so their label pointer is never null.
    static const OcclusionLabel EMPTY = std::make_shared<const std::wstring>();
    return EMPTY;
}

} // namespace

const util::Mesh* prepareOccluderMesh(const util::Mesh& mesh, OccluderMeshPreparation& cache) {
    if (mesh.faces.empty())
        return &mesh;
    // The key is the mesh's address, so the source meshes must stay in place while the cache is
    // used.
    const auto it = cache.prepared.find(&mesh);
    if (it != cache.prepared.end())
        return it->second;
    const util::Mesh* result = &mesh;
    // The count is tested first, which keeps the pairwise search away from large meshes.
    if (mesh.vertices.size() >= FEW_VERTICES || hasNearVertices(mesh)) {
        auto copy = std::make_unique<util::Mesh>(mesh);
        util::mesh::mergeVertices(*copy, MERGE_DISTANCE);
        util::mesh::removeFacesBelowArea(*copy, MIN_FACE_AREA, false);
        result = copy.get();
        // Moving the owner does not move the mesh, so the pointer taken above stays good, also
        // when the vector grows.
        cache.copies.push_back(std::move(copy));
    }
    // Meshes that needed no copy are recorded too, which saves a second pairwise search.
    cache.prepared.emplace(&mesh, result);
    return result;
}

std::uint64_t PrepareInterOcclusionVisitor::prepare(const ShapeTree& tree, InterOccluder& occluder,
                                                    const std::wstring& name) {
    OccluderMeshPreparation cache;
    EntryLists lists;
    const DerivationContext* context = tree.derivationContext.get();
    // A tree without a context is placed unrotated, at a zero origin.
    const util::Matrixf rotation = context != nullptr ? context->worldRotation : util::Matrixf::identity();
    const OcclusionOrigin origin = context != nullptr ? context->worldOrigin : OcclusionOrigin{0.0, 0.0, 0.0};

    const auto geometryTransform = [&](const Shape& shape) {
        util::Matrixf w;
        util::Matrixf::multiply(w, rotation, getGeometryToWorldTrafo(shape));
        return w;
    };
    for (const Shape* leaf : tree.leafShapes) {
        std::vector<const util::Mesh*> meshes = occluderMeshes(*leaf, false, cache);
        if (meshes.empty())
            continue;
        lists.groups.push_back(std::move(meshes));
        lists.geometryTransforms.push_back(geometryTransform(*leaf));
        // Leaves carry no scope or area of their own; identity, 0 and the empty label keep the
        // lists aligned.
        lists.scopeTransforms.push_back(util::Matrixf::identity());
        lists.areas.push_back(0.0);
        lists.labels.push_back(emptyLabel());
    }
    for (const Shape* shape : tree.occluderShapes) {
        const auto found = tree.occluderLabels.find(shape->id);
        // Needs a recorded, non-null and non-empty label; the order of the tests guards both
        // dereferences.
        const bool labelled = found != tree.occluderLabels.end() && found->second && !found->second->empty();
        std::vector<const util::Mesh*> meshes = occluderMeshes(*shape, labelled, cache);
        if (meshes.empty())
            continue;
        lists.groups.push_back(std::move(meshes));
        lists.geometryTransforms.push_back(geometryTransform(*shape));
        // Only labelled shapes pass on their real scope and world area, with the scope rotated
        // like the geometry.
        if (labelled) {
            util::Matrixf scope;
            shape->getScopeToWorldTrafo(scope);
            util::Matrixf s;
            util::Matrixf::multiply(s, rotation, scope);
            lists.scopeTransforms.push_back(s);
            lists.areas.push_back(shape->getWorldArea());
            lists.labels.push_back(found->second);
        } else {
            lists.scopeTransforms.push_back(util::Matrixf::identity());
            lists.areas.push_back(0.0);
            lists.labels.push_back(emptyLabel());
        }
    }
    return occluder.addShapeTree(lists.groups, lists.geometryTransforms, lists.scopeTransforms, lists.areas,
                                 lists.labels, origin, util::toOSNarrow(name));
}

std::vector<Shape*> PrepareIntraOcclusionVisitor::prepare(const ShapeTree& tree, IntraOccluder& occluder) {
    std::vector<Shape*> asking;
    asking.reserve(tree.intraOcclusionQueryIds.size());
    // Ids the tree no longer resolves are skipped, so the result can be shorter than the query
    // set.
    for (const std::int32_t id : tree.intraOcclusionQueryIds) {
        if (Shape* shape = tree.getShape(id))
            asking.push_back(shape);
    }
    OccluderMeshPreparation cache;
    const DerivationContext* context = tree.derivationContext.get();
    const util::Matrixf rotation = context != nullptr ? context->worldRotation : util::Matrixf::identity();
    const auto geometryTransform = [&](const Shape& shape) {
        util::Matrixf w;
        util::Matrixf::multiply(w, rotation, getGeometryToWorldTrafo(shape));
        return w;
    };

    // Holds only leaves that gave an entry; the exclusion walk below must not name ids the
    // occluder never received.
    std::unordered_set<const Shape*> leaves;
    for (const Shape* leaf : tree.leafShapes) {
        const std::vector<const util::Mesh*> meshes = occluderMeshes(*leaf, false, cache);
        if (meshes.empty())
            continue;
        leaves.insert(leaf);
        occluder.addShape(static_cast<std::uint64_t>(leaf->id), meshes, geometryTransform(*leaf),
                          util::Matrixf::identity(), 0.0, emptyLabel());
    }
    // The labelled entries by the shape whose rule recorded them, each group in entry order.
    std::unordered_map<const Shape*, std::vector<std::uint64_t>> byParent;
    for (const Shape* shape : tree.occluderShapes) {
        const auto found = tree.occluderLabels.find(shape->id);
        const bool labelled = found != tree.occluderLabels.end() && found->second && !found->second->empty();
        const std::vector<const util::Mesh*> meshes = occluderMeshes(*shape, labelled, cache);
        if (meshes.empty())
            continue;
        const auto id = static_cast<std::uint64_t>(shape->id);
        if (labelled) {
            util::Matrixf scope;
            shape->getScopeToWorldTrafo(scope);
            util::Matrixf s;
            util::Matrixf::multiply(s, rotation, scope);
            occluder.addShape(id, meshes, geometryTransform(*shape), s, shape->getWorldArea(), found->second);
        } else {
            occluder.addShape(id, meshes, geometryTransform(*shape), util::Matrixf::identity(), 0.0, emptyLabel());
        }
        // Keyed by the parent, and reached also by shapes with an empty label, provided they gave
        // a mesh.
        byParent[shape->parent].push_back(id);
    }

    const auto appendRecorded = [&byParent](std::vector<std::uint64_t>& out, const Shape* parent) {
        const auto it = byParent.find(parent);
        if (it != byParent.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
    };
    std::deque<const Shape*> queue;
    for (const Shape* h : asking) {
        std::vector<std::uint64_t> excluded;
        if (!byParent.empty()) {
            // Starts above the asking shape; what is recorded under the shape itself is picked up
            // through its children below.
            for (const Shape* a = h->parent; a != nullptr; a = a->parent)
                appendRecorded(excluded, a);
        }
        // Seeded with the children, so the asking shape's own id is not added by this walk.
        queue.assign(h->children.begin(), h->children.end());
        while (!queue.empty()) {
            const Shape* o = queue.front();
            queue.pop_front();
            // Runs once per visited child, so siblings repeat their parent's ids. If shape 7 is
            // recorded under the asking shape and its children 8 and 9 are leaves with entries,
            // this walk appends 7, 8, 7, 9.
            if (!byParent.empty())
                appendRecorded(excluded, o->parent);
            if (o->children.empty() && leaves.count(o) != 0)
                excluded.push_back(static_cast<std::uint64_t>(o->id));
            queue.insert(queue.end(), o->children.begin(), o->children.end());
        }
        // Shapes with nothing to exclude get no list at all.
        if (!excluded.empty())
            occluder.exclusionLists[static_cast<std::uint64_t>(h->id)] = std::move(excluded);
    }
    return asking;
}

IntraOcclusionSwitch* IntraOccluderPreparation::prepare(ShapeTree& tree, DerivationContext& context,
                                                        const std::array<float, 6>& box,
                                                        std::vector<Shape*>& queryingShapes) {
    const std::array<float, 3> centre{(box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f};
    // A box from (0, 0, 0) to (10, 4, 2) has its centre at (5, 2, 1) and the extent 10, which
    // gives a half size of 5.5.
    const float extent = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
    // The empty box of a root without meshes has no centre: start at the frame's origin.
    const bool empty = !(extent >= 0.0f);
    auto occluder = std::make_unique<IntraOccluder>(empty ? std::array<float, 3>{0.0f, 0.0f, 0.0f} : centre,
                                                    empty ? 0.0f : 0.55f * extent);
    queryingShapes = PrepareIntraOcclusionVisitor::prepare(tree, *occluder);
    // Taken before the move empties the local owner; the pointer is good for as long as the
    // context keeps this occluder.
    IntraOccluder* installed = occluder.get();
    context.intraOccluder = std::move(occluder);
    return installed;
}

IntraOccluderPreparation& IntraOccluderPreparation::instance() {
    static IntraOccluderPreparation preparation;
    return preparation;
}

} // namespace core
