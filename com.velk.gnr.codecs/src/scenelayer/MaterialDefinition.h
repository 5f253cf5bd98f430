#pragma once

#include "scenelayer/JsonElement.h"
#include "scenelayer/TextureRegions.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <vector>

class JsonWriter;

namespace gnrx {
class Material;
class Mesh;
} // namespace gnrx

namespace i3s {

class BinaryTexture;
class TreeNode;

// The layer-wide identity of a node material; ordered field by field.
struct MaterialDefinitionKey {
    bool blend = false;
    bool cullBack = false;
    std::int32_t baseColorKind = 0; // 0 none, 1 without alpha (JPEG), 2 with alpha (PNG)
    bool normal = false;
    bool occlusion = false;
    bool metallicRoughness = false;
    bool emissive = false;
    double metallic = 0.0;
    double roughness = 0.0;
    std::vector<double> emissiveFactor;

    // Numbers compare as numbers: a NaN orders after every other value and equal to itself.
    std::weak_ordering operator<=>(const MaterialDefinitionKey& other) const;
    bool operator==(const MaterialDefinitionKey& other) const { return (*this <=> other) == 0; }
};

// The material of one node: the materials and meshes of its content, its registry index and its
// texture atlas.
class MaterialDefinition {
public:
    // One (mesh, material) entry of a node content's material groups.
    struct MeshEntry {
        std::shared_ptr<gnrx::Mesh> mesh;
        std::shared_ptr<gnrx::Material> material;
    };
    static constexpr std::uint8_t FORMAT_JPEG = 1;
    static constexpr std::uint8_t FORMAT_PNG = 2;

    // From a content's groups (at least one entry); no node, index -1.
    static std::shared_ptr<MaterialDefinition> create(const std::vector<std::vector<MeshEntry>>& groups, bool cullBack);
    // The template's flags, format, index and first material for `node`, with empty lists.
    static std::shared_ptr<MaterialDefinition> createForNode(const MaterialDefinition& from, TreeNode* node,
                                                             std::uint64_t resourceId);

    MaterialDefinition() = default;
    MaterialDefinition(const MaterialDefinition&) = delete;
    MaterialDefinition& operator=(const MaterialDefinition&) = delete;
    ~MaterialDefinition();

    // PNG when some material has a present, valid RGB8 or RGBA8 opacity map, else JPEG.
    std::uint8_t probeTextureFormat() const;
    // Builds the node's texture and the material index on the first call (needs a node).
    void ensureTexture();
    // Derives the key from the texture and registers it with the store.
    std::int64_t resolveMaterialIndex();
    // The material entry of "sharedResource.json": the name, then its value.
    void writeSharedMaterial(JsonWriter& json) const;

    std::shared_ptr<BinaryTexture> texture;
    TreeNode* node = nullptr;
    std::shared_ptr<gnrx::Material> firstMaterial;
    std::vector<std::shared_ptr<gnrx::Material>> materials;
    std::vector<std::shared_ptr<gnrx::Mesh>> meshes;
    // texels[i] belongs to meshes[i], for the first meshes; ensureTexture completes it.
    std::vector<MeshTexels> texels;
    std::int64_t materialIndex = -1;
    std::uint64_t resourceId = 0;
    bool translucent = false;
    bool blend = false;
    bool cullBack = false;
    std::uint8_t textureFormat = FORMAT_JPEG;
};

// A node's "shared/sharedResource.json": its material and texture definitions; writing it also
// writes the texture files.
class SharedResource final : public JsonElement {
public:
    explicit SharedResource(TreeNode* node) : mNode(node) {}
    ~SharedResource() override;

    void serialize(JsonWriter& json, Writer& writer, StatisticsList& statistics) override;
    std::wstring getFolder() const override;
    std::wstring getFileName() const override { return L"sharedResource.json"; }

    std::shared_ptr<MaterialDefinition> material;

private:
    TreeNode* mNode;
};

} // namespace i3s
