#include "generate/OcclusionPreparation.h"

#include "derivation/DerivationContext.h"
#include "generate/GenerateShapeTree.h"
#include "generate/ShapeTree.h"
#include "occlusion/InterOccluder.h"
#include "shape/Shape.h"

#include "util/Geometry.h"
#include "util/Mesh.h"
#include "util/StringConversion.h"

namespace core {

namespace {

constexpr float MERGE_DISTANCE = 1e-8f;
constexpr float MIN_FACE_AREA = 1e-6f;
constexpr std::size_t FEW_VERTICES = 100;
constexpr std::size_t MIN_CANDIDATE_FACES = 4;

bool hasNearVertices(const util::Mesh& mesh) {
    const auto& v = mesh.vertices;
    for (std::size_t i = 0; i < v.size(); ++i) {
        for (std::size_t j = i + 1; j < v.size(); ++j) {
            const double dx = double(v[i].x) - v[j].x;
            const double dy = double(v[i].y) - v[j].y;
            const double dz = double(v[i].z) - v[j].z;
            if (dx * dx + dy * dy + dz * dz < 1e-16)
                return true;
        }
    }
    return false;
}

// What every entry of the preparation collects, one element per shape.
struct EntryLists {
    std::vector<std::vector<const util::Mesh*>> groups;
    std::vector<util::Matrixf> geometryTransforms;
    std::vector<util::Matrixf> scopeTransforms;
    std::vector<double> areas;
    std::vector<OcclusionLabel> labels;
};

std::vector<const util::Mesh*> occluderMeshes(const Shape& shape, bool takeAll, OccluderMeshPreparation& cache) {
    std::vector<const util::Mesh*> out;
    if (!shape.geometry)
        return out;
    const util::Geometry& geometry = *shape.geometry.get();
    for (std::size_t i = 0; i < geometry.getMeshCount(); ++i) {
        const util::Mesh& source = geometry.getMesh(i);
        const util::Mesh* prepared = prepareOccluderMesh(source, cache);
        if (takeAll || (source.faces.size() >= MIN_CANDIDATE_FACES && prepared->faces.size() >= MIN_CANDIDATE_FACES &&
                        prepared->isClosedSurface()))
            out.push_back(prepared);
    }
    return out;
}

} // namespace

const util::Mesh* prepareOccluderMesh(const util::Mesh& mesh, OccluderMeshPreparation& cache) {
    if (mesh.faces.empty())
        return &mesh;
    const auto it = cache.prepared.find(&mesh);
    if (it != cache.prepared.end())
        return it->second;
    const util::Mesh* result = &mesh;
    if (mesh.vertices.size() >= FEW_VERTICES || hasNearVertices(mesh)) {
        auto copy = std::make_unique<util::Mesh>(mesh);
        copy->mergeVertices(MERGE_DISTANCE);
        copy->removeFacesBelowArea(MIN_FACE_AREA, false);
        result = copy.get();
        cache.copies.push_back(std::move(copy));
    }
    cache.prepared.emplace(&mesh, result);
    return result;
}

std::uint64_t PrepareInterOcclusionVisitor::prepare(const ShapeTree& tree, InterOccluder& occluder,
                                                    const std::wstring& name) {
    OccluderMeshPreparation cache;
    EntryLists lists;
    const DerivationContext* context = tree.derivationContext.get();
    const util::Matrixf rotation = context != nullptr ? context->worldRotation : util::Matrixf::identity();
    const OcclusionOrigin origin = context != nullptr ? context->worldOrigin : OcclusionOrigin{0.0, 0.0, 0.0};
    static const OcclusionLabel EMPTY_LABEL = std::make_shared<const std::wstring>();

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
        lists.scopeTransforms.push_back(util::Matrixf::identity());
        lists.areas.push_back(0.0);
        lists.labels.push_back(EMPTY_LABEL);
    }
    for (const Shape* shape : tree.occluderShapes) {
        const auto found = tree.occluderLabels.find(shape->id);
        const bool labelled = found != tree.occluderLabels.end() && found->second && !found->second->empty();
        std::vector<const util::Mesh*> meshes = occluderMeshes(*shape, labelled, cache);
        if (meshes.empty())
            continue;
        lists.groups.push_back(std::move(meshes));
        lists.geometryTransforms.push_back(geometryTransform(*shape));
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
            lists.labels.push_back(EMPTY_LABEL);
        }
    }
    return occluder.addShapeTree(lists.groups, lists.geometryTransforms, lists.scopeTransforms, lists.areas,
                                 lists.labels, origin, util::toOSNarrow(name));
}

} // namespace core
