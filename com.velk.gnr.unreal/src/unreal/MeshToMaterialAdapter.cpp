/*
 * Supplies what a mesh builder and a mesh element need from a source mesh: material slot, UV
 * coordinates, face UV indices and face colour. createMeshToMaterialAdapter picks the adapter for
 * a mesh and its material. Meshes joined in one builder share the UV offsets: face indices are
 * added with the current offsets, and advanceUVOffsets then moves these past the mesh's own
 * coordinates. createTextureAtlases gathers the meshes for the atlases beforehand, and
 * applyAtlasPatch maps coordinates into them.
 */
#include "unreal/MeshToMaterialAdapter.h"

#include "unreal/UnrealMesh.h"

#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace unreal {

namespace {

// toUVChannel sends sets 1 and 3 to channel 0, where set 0 already goes, so letting them through
// would mix their coordinates with those of set 0.
bool exportedBySet(std::uint32_t uvSet) {
    return uvSet != 1 && uvSet != 3;
}

// Coordinates, face indices and offsets all go through this walk, so they agree on which set feeds
// which channel.
template <class Visit> void forExportedSets(const gnrx::Mesh& mesh, Visit visit) {
    const auto count = static_cast<std::uint32_t>(mesh.getUVSetsCount());
    for (std::uint32_t s = 0; s < count; ++s)
        if (exportedBySet(s))
            visit(s, toUVChannel(s));
}

// Source indices count from the mesh's own first pair, so the offset moves them past the pairs
// already in the channel: after 4 earlier pairs, index 2 becomes 6. A face without indices in the
// set adds nothing.
void addFaceUVs(gnrx::MeshBuilder& builder, const gnrx::Mesh& mesh, std::uint32_t sourceFace, std::uint32_t uvSet,
                std::uint32_t newFace, std::uint32_t channel, std::uint32_t offset) {
    const std::uint32_t* indices = mesh.getFaceUVIndices(sourceFace, uvSet);
    if (indices == nullptr)
        return;
    const std::uint32_t count = mesh.getFaceUVCount(sourceFace, uvSet);
    for (std::uint32_t k = 0; k < count; ++k)
        builder.addFaceUVIndex(newFace, channel, indices[k] + offset);
}

} // namespace

std::uint32_t toUVChannel(std::uint32_t uvSet) {
    static constexpr std::array<std::uint32_t, 10> CHANNELS = {0, 0, 1, 0, 3, 2, 4, 5, 6, 7};
    return uvSet < CHANNELS.size() ? CHANNELS[uvSet] : 0;
}

std::uint32_t DefaultMeshToMaterialAdapter::materialSlot(const MeshPtr& mesh, const MaterialPtr& material,
                                                         UnrealMesh& owner) {
    UVChannels channels;
    forExportedSets(*mesh, [&](std::uint32_t s, std::uint32_t c) {
        // An empty set does not count as a channel. The channels are registered together with the
        // material, so one material can take several slots when its meshes have different UV sets.
        if (!mesh->getUVCoords(s).empty())
            channels.insert(c);
    });
    return owner.registerMaterial(material, channels, Undecided);
}

void DefaultMeshToMaterialAdapter::addUVs(gnrx::MeshBuilder& builder, const MeshPtr& mesh) {
    forExportedSets(*mesh, [&](std::uint32_t s, std::uint32_t c) {
        // Works on a copy, so the source mesh keeps its values. The list is flat u, v pairs, which
        // puts V at the odd positions.
        std::vector<double> uvs = mesh->getUVCoords(s);
        for (std::size_t k = 1; k < uvs.size(); k += 2)
            uvs[k] = -uvs[k];
        builder.addUVCoords(c, std::move(uvs));
    });
}

void DefaultMeshToMaterialAdapter::addFaceUVIndices(gnrx::MeshBuilder& builder, std::uint32_t sourceFace,
                                                    std::uint32_t newFace, const UVOffsets& uvOffsets,
                                                    const MeshPtr& mesh) {
    forExportedSets(*mesh, [&](std::uint32_t s, std::uint32_t c) {
        // The offsets are indexed by channel, not by UV set, so the vector needs an element for
        // each channel that toUVChannel can return.
        addFaceUVs(builder, *mesh, sourceFace, s, newFace, c, uvOffsets[c]);
    });
}

void DefaultMeshToMaterialAdapter::advanceUVOffsets(const MeshPtr& mesh, UVOffsets& uvOffsets) {
    forExportedSets(*mesh, [&](std::uint32_t s, std::uint32_t c) {
        // Offsets count pairs while the list holds single values: 8 values advance the channel by
        // 4.
        uvOffsets[c] += static_cast<std::uint32_t>(mesh->getUVCoords(s).size() / 2);
    });
}

AtlasMeshToMaterialAdapter::AtlasMeshToMaterialAdapter(const MeshPtr& mesh,
                                                       std::shared_ptr<UnrealTextureAtlases> atlases,
                                                       MaterialPtr material)
    : mAtlases(std::move(atlases)), mMaterial(std::move(material)) {
    const auto count = static_cast<std::uint32_t>(mesh->getUVSetsCount());
    // The search stops at the first set with coordinates. Sets 1 and 3 count here too, unlike in
    // the default adapter.
    for (std::uint32_t s = 0; s < count && !mHasUVs; ++s)
        if (!mesh->getUVCoords(s).empty()) {
            mHasUVs = true;
            mUVSet = s;
        }
}

std::uint32_t AtlasMeshToMaterialAdapter::materialSlot(const MeshPtr&, const MaterialPtr& material, UnrealMesh& owner) {
    const MaterialPtr& atlasMaterial = mAtlases->mMaterialAtlases.at(material).second;
    // This only searches, so the key must equal the one the owner registered for the atlas
    // material: channel 0 alone and Undecided. A material the atlases do not hold already fails in
    // at() above.
    const auto found = owner.mMaterialIndices.find(MaterialKey{atlasMaterial, UVChannels{0}, Undecided});
    if (found == owner.mMaterialIndices.end())
        throw std::logic_error("unreal mesh: atlas material of another set of atlases");
    return found->second;
}

void AtlasMeshToMaterialAdapter::addUVs(gnrx::MeshBuilder& builder, const MeshPtr& mesh) {
    if (!mHasUVs)
        return;
    std::vector<double> uvs = mesh->getUVCoords(mUVSet);
    // Both lists are as long as uvs, so channels 0, 1 and 2 gain the same number of pairs. That is
    // what lets one index and one offset serve all three.
    std::vector<double> a(uvs.size(), 0.0);
    std::vector<double> b(uvs.size(), 0.0);
    applyAtlasPatch(*mAtlases, uvs, a, b, mMaterial);
    builder.addUVCoords(0, std::move(uvs));
    builder.addUVCoords(1, std::move(a));
    builder.addUVCoords(2, std::move(b));
}

void AtlasMeshToMaterialAdapter::addFaceUVIndices(gnrx::MeshBuilder& builder, std::uint32_t sourceFace,
                                                  std::uint32_t newFace, const UVOffsets& uvOffsets,
                                                  const MeshPtr& mesh) {
    if (!mHasUVs)
        return;
    for (std::uint32_t c = 0; c < 3; ++c)
        addFaceUVs(builder, *mesh, sourceFace, mUVSet, newFace, c, uvOffsets[0]);
}

void AtlasMeshToMaterialAdapter::advanceUVOffsets(const MeshPtr& mesh, UVOffsets& uvOffsets) {
    if (mHasUVs)
        uvOffsets[0] += static_cast<std::uint32_t>(mesh->getUVCoords(mUVSet).size() / 2);
}

void AtlasMeshToMaterialAdapter::addFaceColor(FaceColors& faceColors, std::uint32_t newFace) {
    if (faceColors.count(newFace) != 0)
        return;
    std::vector<double> color = mMaterial->diffuseColor();
    // Brings the colour to exactly three values, padding with 0, so that the opacity is always the
    // fourth.
    color.resize(3, 0.0);
    color.push_back(mMaterial->opacity());
    faceColors.emplace(newFace, std::move(color));
}

std::shared_ptr<MeshToMaterialAdapter> createMeshToMaterialAdapter(const MeshPtr& mesh,
                                                                   const std::shared_ptr<UnrealTextureAtlases>& atlases,
                                                                   MaterialPtr material) {
    // Missing atlases or a missing material also lead to the default adapter. The count check is
    // what makes the at() lookup in materialSlot succeed for this material.
    if (atlases && material && atlases->mMaterialAtlases.count(material) != 0)
        return std::make_shared<AtlasMeshToMaterialAdapter>(mesh, atlases, std::move(material));
    return std::make_shared<DefaultMeshToMaterialAdapter>();
}

void applyAtlasPatch(const UnrealTextureAtlases& atlases, std::vector<double>& uvs, std::vector<double>& a,
                     std::vector<double>& b, const MaterialPtr& material) {
    const auto found = atlases.mMaterialAtlases.find(material);
    if (found == atlases.mMaterialAtlases.end())
        return;
    // Two materials match when neither orders before the other, the same equality the map uses for
    // its keys, so a mapping can match through a different pointer.
    const UnrealMaterialOrder order = atlases.mMaterialAtlases.key_comp();
    const std::vector<common::TextureAtlas::UVMapping>& mappings = found->second.first->drawn.mappings;
    const auto entry = std::find_if(mappings.begin(), mappings.end(), [&](const common::TextureAtlas::UVMapping& m) {
        return !order(m.material, material) && !order(material, m.material);
    });
    if (entry == mappings.end())
        return;
    const common::TextureAtlas::UVMapping& e = *entry;
    for (std::size_t k = 0; k + 1 < uvs.size(); k += 2) {
        // With offsetU 0.25 and scaleU 2, a u of 0.75 becomes 1.
        uvs[k] = (uvs[k] - e.offsetU) * e.scaleU;
        uvs[k + 1] = -(uvs[k + 1] - e.offsetV) * e.scaleV;
        a[k] = e.uMax - e.uMin;
        a[k + 1] = e.vMax - e.vMin;
        b[k] = e.uMin;
        // V is negated, so a patch from vMin 0.25 to vMax 0.5 lies between -0.5 and -0.25. Its
        // lower corner is therefore -vMax, here -0.5, while its size stays 0.25.
        b[k + 1] = -e.vMax;
    }
}

std::shared_ptr<UnrealTextureAtlases>
createTextureAtlases(const std::wstring& name,
                     const std::vector<gnrx::EncodePreparator::FinalizedInstance>& instances) {
    std::vector<MeshPtr> meshes;
    for (const auto& instance : instances) {
        // The test for an empty mesh list has to come before front(), which needs at least one
        // element.
        if (instance.getPrototypeIndex() != gnrx::EncodePreparator::FinalizedInstance::NO_PROTOTYPE_INDEX ||
            !instance.getGeometry() || instance.getGeometry()->getMeshes().empty())
            continue;
        const MeshPtr& mesh = instance.getGeometry()->getMeshes().front();
        bool hasUVs = false;
        for (std::uint32_t s = 0; s < mesh->getUVSetsCount() && !hasUVs; ++s)
            hasUVs = !mesh->getUVCoords(s).empty();
        if (hasUVs)
            meshes.push_back(mesh);
    }
    return std::make_shared<UnrealTextureAtlases>(name, meshes);
}

} // namespace unreal
