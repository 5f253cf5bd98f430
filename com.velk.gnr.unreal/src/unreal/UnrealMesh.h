#pragma once

// One mesh element under construction: its material slots (one per distinct material and UV
// channel set, numbered in order of first registration) and its levels of detail, each gathering
// the triangles of finalized instances relative to the mesh's offset.

#include "unreal/MeshToMaterialAdapter.h"
#include "unreal/UnrealMaterialExporter.h"

#include "datasmith/DatasmithElements.h"
#include "datasmith/DatasmithExport.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/MeshBuilder.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace unreal {

using Pivot = std::array<double, 3>;

struct UnrealMeshLod {
    virtual ~UnrealMeshLod() = default;

    // Each mesh of the instance's geometry with its material: vertices less the owner's offset,
    // triangles only (other faces are skipped). gnrx::StatusException 48 (nothing added) when the
    // instance has fewer materials than meshes.
    void addInstance(const gnrx::EncodePreparator::FinalizedInstance& instance);

    UnrealMesh* mOwner = nullptr;
    gnrx::MeshBuilder mBuilder;
    FaceColors mFaceColors;
    std::uint32_t mVertexOffset = 0;
    std::uint32_t mNormalOffset = 0;
    UVOffsets mUVOffsets = UVOffsets(UV_CHANNEL_COUNT, 0);
    std::uint32_t mFaceCount = 0;
};

struct UnrealMesh {
    // The atlases' materials take the first slots, by ascending opacity mode, with channel set {0}.
    explicit UnrealMesh(const Pivot& offset = {0.0, 0.0, 0.0}, std::shared_ptr<UnrealTextureAtlases> atlases = nullptr,
                        std::shared_ptr<UnrealMaterialExporter> exporter = nullptr);
    virtual ~UnrealMesh() = default;

    // The slot of the key; a new key gets the next one (its mode stays the first registration's).
    std::uint32_t registerMaterial(MaterialPtr material, const UVChannels& uvChannels, OpacityMode mode);
    std::shared_ptr<UnrealMeshLod> addLod();
    // Builds every level (the range error of gnrx::MeshBuilder for a level without faces, before
    // anything is written), exports them on the SDK worker into the scene exporter's assets folder
    // and binds the slots' material elements. gnrx::StatusException 43 when the SDK returns no
    // element (the cause waits in the SDK's error list). The levels stay as they were.
    TSharedPtr<IDatasmithMeshElement> createMeshElement(TSharedPtr<FDatasmithSceneExporter> sceneExporter,
                                                        const std::wstring& name) const;
    // The level's mesh, every slot's material in key order in its material list (the builder keeps
    // its data); the builder's range error for a level without faces.
    std::shared_ptr<gnrx::Mesh> buildLevel(UnrealMeshLod& lod) const;
    // Each slot's material element name with the slot, by ascending slot.
    std::vector<std::pair<std::wstring, std::uint32_t>> collectMaterialSlots() const;

    std::map<MaterialKey, std::uint32_t, MaterialKeyLess> mMaterialIndices;
    std::vector<MaterialKey> mMaterialKeys;
    std::vector<std::shared_ptr<UnrealMeshLod>> mLods;
    std::shared_ptr<UnrealTextureAtlases> mTextureAtlases;
    std::shared_ptr<UnrealMaterialExporter> mExporter;
    Pivot mOffset;
};

// Whether some level holds vertices and faces (only such a mesh gets an actor).
bool hasFaces(const UnrealMesh& mesh);

// The SDK colour of a face colour: each component times 255, clamped at 0, capped at 255 and
// truncated.
FColor toColorBytes(const std::vector<double>& color);

// One level into target: vertices (100 x, 100 z, 100 y) and normals (x, z, y) in float, faces
// with their material ids, the face colours on the faces' corners, then the UV channels.
void fillDatasmithMesh(const std::shared_ptr<gnrx::Mesh>& mesh, const FaceColors& faceColors, FDatasmithMesh& target);

} // namespace unreal
