#pragma once

// Texture atlases of the meshes' materials: the materials are grouped by opacity mode, the
// textures of each group packed into as many atlases of at most 8192 x 8192 pixels as needed, and
// each atlas gets one material that refers to its four channel textures.

#include "unreal/UnrealOpacity.h"

#include "common/atlas/AtlasPacker.h"
#include "common/atlas/AtlasTextures.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gnrx {
class Mesh;
}

namespace unreal {

using MeshPtr = std::shared_ptr<gnrx::Mesh>;

// The common atlas order of materials, preceded by their opacity, so that materials differing
// only in opacity never share an atlas entry.
class UnrealMaterialComparator : public common::TextureAtlas::MaterialComparator {
public:
    // Opacities equal within a relative 2^-52 fall back to the common order.
    bool compare(const gnrx::Material* a, const gnrx::Material* b) override;
};

// A map order over one comparator; copies share it (and its cache of what it read).
struct UnrealMaterialOrder {
    std::shared_ptr<UnrealMaterialComparator> comparator = std::make_shared<UnrealMaterialComparator>();
    bool operator()(const MaterialPtr& a, const MaterialPtr& b) const { return comparator->compare(a.get(), b.get()); }
};

// Packs every texture, each into one of as many power-of-two atlases as it takes.
class MultipleAtlasPacker : public common::TextureAtlas::AbstractAtlasPacker {
public:
    MultipleAtlasPacker() : AbstractAtlasPacker(26, 32, 6, 8192, 8192 - 26) {}
    // One layout per atlas, each listing its textures in input order: the size without the
    // margin, the cell and the input index. std::logic_error for a texture left unplaced (the size
    // step makes every texture fit an empty atlas).
    std::vector<common::TextureAtlas::AtlasLayout> pack(const common::TextureAtlas::AtlasInput& input) override;
};

// One packed atlas: its record (the input and entries of its own textures, in packing order) and
// what was drawn from it, all four channel textures and each entry's placement.
struct DrawnAtlas {
    common::TextureAtlas::Atlas record;
    common::TextureAtlas::AtlasTextures drawn;
};
using AtlasPtr = std::shared_ptr<const DrawnAtlas>;

class UnrealTextureAtlases {
public:
    // Meshes without a material are left out. Exceptions of the atlas code pass through.
    UnrealTextureAtlases(const std::wstring& baseName, const std::vector<MeshPtr>& meshes);

    // Per packed material: its atlas and the atlas's material.
    std::map<MaterialPtr, std::pair<AtlasPtr, MaterialPtr>, UnrealMaterialOrder> mMaterialAtlases;
    // The atlas materials of each opacity mode, in creation order.
    std::map<std::int32_t, std::vector<MaterialPtr>> mAtlasMaterialsByMode;
};

// One entry per distinct material (meshes[i] uses materials[i]), in the comparator's order: the
// union of the meshes' UV boxes, the scale sum (the first mesh gives the mean of its positive
// scales, each later one the mean of both) and the mesh count.
std::vector<common::TextureAtlas::AtlasEntry> collectAtlasEntries(const std::vector<MeshPtr>& meshes,
                                                                  const std::vector<MaterialPtr>& materials);
// The atlases of the entries as the packer (a MultipleAtlasPacker by default) lays them out,
// atlas i named "<baseName>_<i>", every channel drawn.
std::vector<std::unique_ptr<DrawnAtlas>> createAtlases(const std::vector<common::TextureAtlas::AtlasEntry>& entries,
                                                       const std::wstring& baseName);
std::vector<std::unique_ptr<DrawnAtlas>> createAtlases(const std::vector<common::TextureAtlas::AtlasEntry>& entries,
                                                       const std::wstring& baseName,
                                                       common::TextureAtlas::AbstractAtlasPacker& packer);
// A nameless material with the diffuse, emissive, metallic, occlusion and normal maps of the
// atlas (metallic and occlusion share one texture), each keyed by its URI text.
MaterialPtr createAtlasMaterial(const DrawnAtlas& atlas);

} // namespace unreal
