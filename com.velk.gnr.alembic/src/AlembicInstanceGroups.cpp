/*
 * Turns the finalized instances of one initial shape into points objects and mesh groups below its
 * transform. writeInstanceGroups first collects meshes into groups and then writes them, since a
 * group can gather meshes from several instances. Each mesh group becomes a transform with one
 * poly mesh, for which writeMeshGroup adds material, reports and statistics. The texture names,
 * material cache, sample arrays and name preparator are shared through the encoder state.
 */
#include "AlembicInstanceGroups.h"

#include "AbcGrid.h"
#include "AlembicMaterials.h"
#include "AlembicMeshWriter.h"
#include "AlembicProperties.h"

#include "common/OutputCallbacksCast.h"

#include "gnrx/Geometry.h"
#include "util/base/StringConversion.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using alembic::Instance;

using MaterialPtr = std::shared_ptr<gnrx::Material>;
using ReportsPtr = std::shared_ptr<gnrx::Reports>;

// Point-like meshes of one material; reports holds one entry per mesh, so an instance with two
// such meshes adds its report object twice.
struct PointsGroup {
    alembic::MeshList meshes;
    std::vector<ReportsPtr> reports;
    std::wstring name;
};

struct MeshGroup {
    ReportsPtr reports; // the key, by identity
    alembic::MeshList meshes;
    std::wstring name;
};

// Per material its groups, one per report object, in the order they were made.
using MeshGroups = std::map<MaterialPtr, std::vector<MeshGroup>, common::ContentLess>;

// Finds the group by pointer identity of the reports, null being a key like another, or appends a
// new one. The returned reference holds only until the next group is appended to the same
// material's list.
MeshGroup& groupOf(MeshGroups& groups, const MaterialPtr& material, const ReportsPtr& reports) {
    std::vector<MeshGroup>& list = groups[material];
    for (MeshGroup& g : list)
        if (g.reports == reports)
            return g;
    list.push_back(MeshGroup{reports, {}, {}});
    return list.back();
}

std::string utf8(const std::wstring& text) {
    return util::toUTF8FromUTF16(text);
}

// 1 for a point-like mesh (its first face has one vertex), 2 for a polygon mesh, 0 for neither.
int meshKind(const gnrx::Mesh& mesh) {
    // Asking for the first face's vertex count needs at least one face. Later faces do not matter:
    // vertex counts 4, 1 make a polygon mesh.
    if (mesh.getFaceCount() == 0)
        return 0;
    const std::uint32_t first = mesh.getFaceVertexCount(0);
    return first == 1 ? 1 : first > 1 ? 2 : 0;
}

// Merges the meshes' own boxes; a matrix set on the group's transform is not applied to them.
gnrx::BoundingBox boundsOf(const alembic::MeshList& meshes) {
    gnrx::BoundingBox box;
    for (const auto& mesh : meshes)
        box.add(mesh->getBoundingBox());
    return box;
}

// The group's transform, its poly mesh and everything the mesh carries of the material.
void writeMeshGroup(AlembicEncoderState& state, abcw::Xform& transform, const std::string& meshName,
                    const MaterialPtr& material, const MeshGroup& group) {
    transform.setChildBounds(alembic::toBox(boundsOf(group.meshes)));
    abcw::PolyMesh mesh = abcw::PolyMesh::create(transform.object(), meshName);
    const std::set<std::uint32_t> uvSets = alembic::writePolyMeshSample(mesh, group.meshes, state.meshArrays);
    const alembic::CachedMaterial* cached = nullptr;
    if (material) {
        // A material with its properties ready had its textures written then.
        if (state.materialAttributes.count(material) == 0)
            state.writeTextures(*material);
        // Textures have to be written before this call, because their written names go into the
        // cached entry and later meshes of the material reuse it unchanged. The pointer stays
        // valid since std::map does not move its entries.
        cached = &alembic::writeMaterialProperties(mesh.userProperties(), material, state.textureNames,
                                                   state.materialAttributes);
    }
    alembic::writeReportProperties(mesh.userProperties(), group.reports);
    if (cached != nullptr)
        alembic::writeMaterialObject(mesh.object(), uvSets, cached->preview);
    if (state.writeLog)
        for (const auto& m : group.meshes) {
            // The count and the name are pushed as a pair to keep the two statistics vectors
            // aligned.
            state.meshPolygonCounts.push_back(static_cast<std::int32_t>(m->getFaceCount()));
            state.meshNames.push_back(m->getName());
        }
}

} // namespace

namespace alembic {

void writeInstanceGroups(AlembicEncoderState& s, abcw::Xform& transform, const std::vector<Instance>& instances) {
    // Asks for a new unique name on each call, so the loops below call it only while a group has
    // no name yet; the first contributing instance names the group.
    const auto groupName = [&s](const Instance& instance) {
        return s.namePreparator.legalizedAndUniquified(instance.getShapeName(), 2, s.shapesNamespace);
    };
    const auto meshesOf = [](const Instance& instance) -> const alembic::MeshList& {
        // Static, so that the returned reference outlives the call for an instance without
        // geometry.
        static const alembic::MeshList none;
        return instance.getGeometry() ? instance.getGeometry()->getMeshes() : none;
    };
    const auto materialOf = [](const Instance& instance, std::size_t i) {
        const auto& materials = instance.getMaterials();
        // A mesh beyond the end of the material list gets a null material, which forms a group of
        // its own.
        return i < materials.size() ? materials[i] : MaterialPtr();
    };

    std::map<MaterialPtr, PointsGroup, common::ContentLess> points;
    for (const Instance& instance : instances) {
        const alembic::MeshList& meshes = meshesOf(instance);
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            if (!meshes[i] || meshKind(*meshes[i]) != 1)
                continue;
            PointsGroup& group = points[materialOf(instance, i)];
            group.meshes.push_back(meshes[i]);
            group.reports.push_back(instance.getReports());
            if (group.name.empty())
                group.name = groupName(instance);
        }
    }
    for (auto& [material, group] : points) {
        abcw::Points object = abcw::Points::create(transform.object(), utf8(group.name));
        alembic::writePointsSample(object, group.meshes);
        alembic::writeMergedReportProperties(object.userProperties(), group.reports);
    }

    MeshGroups common;
    std::vector<std::pair<const Instance*, MeshGroups>> instanced;
    for (const Instance& instance : instances) {
        MeshGroups* set = &common;
        // The pointer into the vector is used only within this iteration, as the next emplace_back
        // may move the elements.
        if (instance.getPrototypeIndex() >= 0)
            set = &instanced.emplace_back(&instance, MeshGroups()).second;
        const alembic::MeshList& meshes = meshesOf(instance);
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            if (!meshes[i] || meshKind(*meshes[i]) != 2)
                continue;
            MeshGroup& group = groupOf(*set, materialOf(instance, i), instance.getReports());
            group.meshes.push_back(meshes[i]);
            if (group.name.empty())
                group.name = groupName(instance);
        }
    }
    for (const auto& [material, groups] : common) {
        const std::string materialName = utf8(s.makeMaterialName(material));
        for (const MeshGroup& group : groups) {
            if (group.meshes.empty())
                continue;
            abcw::Xform xform = abcw::Xform::create(transform.object(), utf8(group.name));
            // Groups of one material share this mesh name; they stay apart because each sits under
            // its own uniquely named transform.
            writeMeshGroup(s, xform, "mesh_" + materialName, material, group);
        }
    }
    for (const auto& [instance, set] : instanced) {
        // Starts as the identity, so missing values keep their defaults and values past the
        // sixteenth are ignored. With 12 values given, entries 12 to 15 stay 0, 0, 0, 1.
        std::array<double, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const std::vector<double>& t = instance->getTransformation();
        for (std::size_t i = 0; i < t.size() && i < matrix.size(); ++i)
            matrix[i] = t[i];
        for (const auto& [material, groups] : set) {
            // Made once per material within each instance's set, so a material used by two such
            // instances goes through the name preparator twice.
            const std::string materialName = utf8(s.makeMaterialName(material));
            for (const MeshGroup& group : groups) {
                if (group.meshes.empty())
                    continue;
                abcw::Xform xform = abcw::Xform::create(transform.object(), utf8(group.name));
                xform.setMatrix(matrix);
                writeMeshGroup(s, xform, "mesh_" + utf8(group.name) + "_" + materialName, material, group);
            }
        }
    }
}

} // namespace alembic
