#pragma once

// How a source mesh enters a level of a mesh element: which of its UV sets become which of the
// eight UV channels, which material slot its faces get and whether they carry a colour. The
// default adapter keeps the mesh's material; the atlas adapter moves the mesh's UVs into its
// material's atlas and carries the material's colour and opacity as a face colour.

#include "unreal/UnrealOpacity.h"
#include "unreal/UnrealTextureAtlases.h"

#include "gnrx/EncodePreparator.h"
#include "gnrx/MeshBuilder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace unreal {

struct UnrealMesh;

using UVOffsets = std::vector<std::uint32_t>;
using FaceColors = std::map<std::uint32_t, std::vector<double>>;
inline constexpr std::uint32_t UV_CHANNEL_COUNT = 8;

class MeshToMaterialAdapter {
public:
    virtual ~MeshToMaterialAdapter() = default;
    // The slot of the mesh's faces in the owner.
    virtual std::uint32_t materialSlot(const MeshPtr& mesh, const MaterialPtr& material, UnrealMesh& owner) = 0;
    virtual void addUVs(gnrx::MeshBuilder& builder, const MeshPtr& mesh) = 0;
    virtual void addFaceUVIndices(gnrx::MeshBuilder& builder, std::uint32_t sourceFace, std::uint32_t newFace,
                                  const UVOffsets& uvOffsets, const MeshPtr& mesh) = 0;
    // After the mesh's faces are in.
    virtual void advanceUVOffsets(const MeshPtr& mesh, UVOffsets& uvOffsets) = 0;
    virtual void addFaceColor(FaceColors& faceColors, std::uint32_t newFace) = 0;
};

// UV sets 1 and 3 are left out; the others go to the channels of toUVChannel, V negated.
class DefaultMeshToMaterialAdapter final : public MeshToMaterialAdapter {
public:
    std::uint32_t materialSlot(const MeshPtr& mesh, const MaterialPtr& material, UnrealMesh& owner) override;
    void addUVs(gnrx::MeshBuilder& builder, const MeshPtr& mesh) override;
    void addFaceUVIndices(gnrx::MeshBuilder& builder, std::uint32_t sourceFace, std::uint32_t newFace,
                          const UVOffsets& uvOffsets, const MeshPtr& mesh) override;
    void advanceUVOffsets(const MeshPtr& mesh, UVOffsets& uvOffsets) override;
    void addFaceColor(FaceColors&, std::uint32_t) override {}
};

// The mesh's first UV set with coordinates goes to channel 0 in the packed texture's space, the
// patch size to channel 1 and its position to channel 2 (all indexed by channel 0's offset).
class AtlasMeshToMaterialAdapter final : public MeshToMaterialAdapter {
public:
    AtlasMeshToMaterialAdapter(const MeshPtr& mesh, std::shared_ptr<UnrealTextureAtlases> atlases,
                               MaterialPtr material);
    // The slot the owner gave the atlas material; std::logic_error when the owner was made
    // without these atlases.
    std::uint32_t materialSlot(const MeshPtr& mesh, const MaterialPtr& material, UnrealMesh& owner) override;
    void addUVs(gnrx::MeshBuilder& builder, const MeshPtr& mesh) override;
    void addFaceUVIndices(gnrx::MeshBuilder& builder, std::uint32_t sourceFace, std::uint32_t newFace,
                          const UVOffsets& uvOffsets, const MeshPtr& mesh) override;
    void advanceUVOffsets(const MeshPtr& mesh, UVOffsets& uvOffsets) override;
    // The material's diffuse colour and opacity; a face keeps its first colour.
    void addFaceColor(FaceColors& faceColors, std::uint32_t newFace) override;

    bool mHasUVs = false;
    std::uint32_t mUVSet = 0;
    std::shared_ptr<UnrealTextureAtlases> mAtlases;
    MaterialPtr mMaterial;
};

// 0→0, 2→1, 4→3, 5→2, 6→4, 7→5, 8→6, 9→7, any other → 0.
std::uint32_t toUVChannel(std::uint32_t uvSet);

// The atlas adapter when the atlases hold the material, else the default one.
std::shared_ptr<MeshToMaterialAdapter> createMeshToMaterialAdapter(const MeshPtr& mesh,
                                                                   const std::shared_ptr<UnrealTextureAtlases>& atlases,
                                                                   MaterialPtr material);

// Moves the UV pairs into the material's atlas entry and fills a and b (as long as uvs) with the
// entry's patch size and position; without an entry nothing changes.
void applyAtlasPatch(const UnrealTextureAtlases& atlases, std::vector<double>& uvs, std::vector<double>& a,
                     std::vector<double>& b, const MaterialPtr& material);

// The atlases of the first mesh of every instance that is no instancing prototype and has UVs.
std::shared_ptr<UnrealTextureAtlases>
createTextureAtlases(const std::wstring& name, const std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances);

} // namespace unreal
