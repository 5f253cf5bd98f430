#pragma once

#include "scenelayer/JsonElement.h"
#include "scenelayer/TextureRegions.h"

#include "common/atlas/AtlasLayout.h"
#include "common/atlas/AtlasTextures.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class JsonWriter;

namespace gnrx {
class Material;
class Mesh;
class Texture;
} // namespace gnrx

namespace i3s {

class MeshTexelCache;
class TreeNode;

// 1 JPEG, 2 PNG, 3 TIFF, 4 DDS.
using TextureFormat = std::uint8_t;
inline constexpr TextureFormat TEXTURE_FORMAT_DDS = 4;

// "image/jpeg", "image/png", "image/vnd-ms.dds"; std::invalid_argument "unsupported format" else.
const char* getMimeType(TextureFormat format);

// The texture groups of a node: one entry per distinct material under the comparator.
class TextureGroups {
public:
    explicit TextureGroups(const common::TextureAtlas::MaterialComparator& comparator);

    // Adds the mesh's UV box and texel scale to the material's group.
    void add(const gnrx::Mesh& mesh, const std::shared_ptr<gnrx::Material>& material);
    void add(const MeshTexels& texels, const std::shared_ptr<gnrx::Material>& material);
    // The groups in the comparator's order.
    std::vector<common::TextureAtlas::AtlasEntry> getEntries() const;
    const MaterialOrder& getOrder() const { return mOrder; }

private:
    // An atlas entry with its UV box as plain bounds (grown as gnrx::BoundingBox::add grows one).
    struct Group {
        std::shared_ptr<gnrx::Material> material;
        std::array<double, 3> uvMin;
        std::array<double, 3> uvMax;
        double texelScaleSum;
        std::uint64_t texelScaleCount;
    };
    using GroupMap = std::map<std::shared_ptr<gnrx::Material>, Group, MaterialOrder>;

    MaterialOrder mOrder;
    GroupMap mGroups;
    // The group of the material added last: the same material again needs no comparisons.
    std::shared_ptr<gnrx::Material> mLastMaterial;
    GroupMap::iterator mLastGroup;
};

// The texture atlas of one node: packed at construction, written as one JPEG or PNG file and one
// DDS file per texture type with content.
class BinaryTexture final : public Serializable {
public:
    using FileName = std::pair<TextureFormat, std::wstring>;

    // Packs the groups' textures. When they do not fit one atlas the node keeps no atlas (and a
    // warning is logged): no texture files, no regions.
    BinaryTexture(TreeNode* node, TextureGroups groups, TextureFormat format);
    ~BinaryTexture() override;

    // 0 without a real base colour view, 2 when one is RGBA8, else 1.
    std::int32_t getBaseColorKind() const;
    const RegionMap& getRegionMap() const { return mRegions; }
    std::wstring getFolder() const;
    // std::invalid_argument "Unknown texture type." outside 0 to 3.
    static std::array<FileName, 2> getTextureFileNames(const std::wstring& folder, int type, TextureFormat format);
    void write(Writer& writer) override;
    static void writeTypeFiles(Writer& writer, const std::shared_ptr<gnrx::Texture>& image,
                               const std::array<FileName, 2>& names, const StatisticsList& statistics);
    std::array<StatisticsList, 4> makeTextureMetadata(const common::TextureAtlas::AtlasTextures& images,
                                                      const std::wstring& folder) const;
    // The value of "textureDefinitions".
    void writeTextureDefinitions(JsonWriter& json) const;

    std::uint64_t getId() const { return mId; }
    TextureFormat getFormat() const { return mFormat; }
    // Null when the textures did not fit.
    const common::TextureAtlas::Atlas* getAtlas() const { return mAtlas.get(); }
    // (0, 0) for a type without image or without atlas.
    std::pair<std::uint32_t, std::uint32_t> getChannelSize(int type) const;

private:
    TreeNode* mNode;
    std::uint64_t mId;
    TextureGroups mGroups;
    std::unique_ptr<common::TextureAtlas::Atlas> mAtlas;
    RegionMap mRegions;
    TextureFormat mFormat;
};

} // namespace i3s
