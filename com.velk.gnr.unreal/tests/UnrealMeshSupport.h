#pragma once

// Meshes and finalized instances for the mesh-building tests: a mesh from vertices and index
// lists, and an instance over a geometry of such meshes.

#include "unreal/UnrealOpacity.h"
#include "unreal/UnrealTextureAtlases.h"

#include "gnrx/EncodePreparator.h"
#include "gnrx/GeometryBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/MeshBuilder.h"
#include "gnrx/URI.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace unrealtest {

// A face's normal and UV indices are its vertex indices, in every UV set with coordinates.
struct MeshSpec {
    std::vector<double> vertices;
    std::vector<std::vector<std::uint32_t>> faces;
    std::vector<double> normals;                         // per vertex, or none
    std::map<std::uint32_t, std::vector<double>> uvSets; // per vertex, or empty (the set still exists)
    unreal::MaterialPtr material;                        // none: no material of its own
};

inline unreal::MeshPtr meshOf(const MeshSpec& spec) {
    gnrx::MeshBuilder builder;
    builder.addVertexCoords(spec.vertices);
    if (!spec.normals.empty())
        builder.addNormalCoords(spec.normals);
    for (const auto& [set, uvs] : spec.uvSets)
        builder.addUVCoords(set, uvs);
    for (const std::vector<std::uint32_t>& face : spec.faces) {
        const std::size_t f = builder.addFace();
        for (const std::uint32_t v : face) {
            builder.addFaceVertexIndex(f, v);
            if (!spec.normals.empty())
                builder.addFaceNormalIndex(f, v);
        }
        for (const auto& [set, uvs] : spec.uvSets)
            if (!uvs.empty())
                for (const std::uint32_t v : face)
                    builder.addFaceUVIndex(f, set, v);
    }
    if (spec.material)
        builder.addMaterial(spec.material);
    return builder.createShared();
}

// One unit triangle in the x-z plane with UVs in the given sets (u = the set number / 10).
inline MeshSpec triangle(const unreal::MaterialPtr& material, const std::vector<std::uint32_t>& uvSets = {0}) {
    MeshSpec spec{{0, 0, 0, 1, 0, 0, 0, 0, 1}, {{0, 1, 2}}, {}, {}, material};
    for (const std::uint32_t s : uvSets)
        spec.uvSets[s] = {s / 10.0, 0.0, s / 10.0 + 0.5, 0.25, s / 10.0, 0.5};
    return spec;
}

// Writes what the preparator writes into a result.
struct InstanceMaker : gnrx::EncodePreparator {
    // An instance of a geometry of the meshes; the materials default to each mesh's first one.
    static FinalizedInstance make(const std::vector<unreal::MeshPtr>& meshes,
                                  const std::vector<unreal::MaterialPtr>* materials = nullptr,
                                  std::int32_t prototype = FinalizedInstance::NO_PROTOTYPE_INDEX) {
        FinalizedInstance instance;
        FinalizedInstanceBase& base = getBase(instance);
        gnrx::GeometryBuilder geometry;
        geometry.addMeshes(meshes);
        base.mGeometry = geometry.createShared();
        if (materials != nullptr)
            base.mMaterials = *materials;
        else
            for (const unreal::MeshPtr& mesh : meshes)
                base.mMaterials.push_back(mesh->getMaterials().empty() ? nullptr : mesh->getMaterials().front());
        base.mPrototypeIndex = prototype;
        return instance;
    }
    // An instance of one triangle under the shape name, its geometry from the URI (may be empty).
    static FinalizedInstance named(const std::wstring& shapeName, const gnrx::URIPtr& uri) {
        FinalizedInstance instance;
        FinalizedInstanceBase& base = getBase(instance);
        gnrx::GeometryBuilder geometry;
        if (uri)
            geometry.setURI(uri);
        geometry.addMesh(meshOf(triangle(nullptr)));
        base.mGeometry = geometry.createShared();
        base.mShapeName = std::make_shared<std::wstring>(shapeName);
        return instance;
    }
};

inline gnrx::EncodePreparator::FinalizedInstance instanceOf(const std::vector<MeshSpec>& specs) {
    std::vector<unreal::MeshPtr> meshes;
    for (const MeshSpec& spec : specs)
        meshes.push_back(meshOf(spec));
    return InstanceMaker::make(meshes);
}

} // namespace unrealtest
