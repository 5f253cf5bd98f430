#pragma once

#include "scenelayer/TextureRegions.h"
#include "scenelayer/Writer.h"

#include "gnrx/BoundingBox.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class JsonWriter;

namespace gnrx {
class Material;
class Mesh;
} // namespace gnrx

namespace i3s {

class CoordinateSystem;
class Store;
class TreeNode;

struct MeshMaterialPair {
    std::shared_ptr<gnrx::Mesh> mesh; // may be null: counts no faces and writes nothing
    std::shared_ptr<gnrx::Material> material;

    bool operator==(const MeshMaterialPair&) const = default;
};

struct GroupInfo {
    std::uint64_t groupId = 0;
    std::uint64_t estimatedBytes = 0;
    gnrx::BoundingBox bounds;
};

// Larger diameter first; an empty box has an infinite diameter and comes first. Equal diameters
// keep their order.
void sortByDecreasingDiameter(std::vector<GroupInfo>& groups);

// The meshes of one instance group of one feature, materials[i] belonging to meshes[i].
struct GroupMeshes {
    std::vector<std::shared_ptr<gnrx::Mesh>> meshes;
    std::vector<std::shared_ptr<gnrx::Material>> materials;
    std::uint64_t groupId = 0;
};

struct FeatureMeshes {
    std::uint64_t featureId = 0;
    std::vector<GroupMeshes> groups;
};

// Byte layout of a geometry buffer of N triangles and F features: an 8-byte header (vertex and
// feature count), then per-vertex sections and per-feature sections.
struct GeometryBufferLayout {
    std::uint64_t faceCount = 0;
    std::vector<std::uint64_t> featureLastFace; // per feature: faces up to and including it, - 1
    std::uint64_t positionOffset = 0, positionSize = 0;
    std::uint64_t normalOffset = 0, normalSize = 0;
    std::uint64_t uv0Offset = 0, uv0Size = 0;
    std::uint64_t colorOffset = 0, colorSize = 0;
    std::uint64_t regionOffset = 0, regionSize = 0;
    std::uint64_t featureIdOffset = 0, featureIdSize = 0;
    std::uint64_t faceRangeOffset = 0, faceRangeSize = 0;

    // The offsets and sizes for `faceCount` faces and featureLastFace.size() features.
    void computeOffsets();
    std::uint64_t getTotalSize() const { return faceRangeOffset + faceRangeSize; }
};

// One row of the attribute tables.
struct BufferAttribute {
    std::uint32_t valuesPerElement;
    const char* valueType;
    const char* typeName;
    const char* attributeName;
};
// position, normal, uv0, color, region.
const std::array<BufferAttribute, 5>& vertexAttributes();
// id, faceRange.
const std::array<BufferAttribute, 2>& featureAttributes();

// The layer's default geometry schema object.
void writeDefaultGeometrySchema(JsonWriter& json);
// Key and value of one "vertexAttributes" or "featureAttributes" entry of the schema.
void writeVertexAttributeSchema(JsonWriter& json, const BufferAttribute& row);
// Key and value of one entry of a geometry buffer definition.
void writeGeometryBufferAttribute(JsonWriter& json, const BufferAttribute& row, const char* binding);

// The geometry of one node by feature and instance group, in scene coordinates.
class I3sMesh {
public:
    using PairList = std::vector<MeshMaterialPair>;
    using GroupMap = std::map<std::uint64_t, PairList>;
    using FeatureMap = std::map<std::uint64_t, GroupMap>;

    I3sMesh(const std::vector<FeatureMeshes>& features, std::set<std::uint64_t>&& initialShapes, const Store& store);
    // Copies everything but the initial shapes; the copy's bounds count as not computed.
    I3sMesh(const I3sMesh& other);
    I3sMesh& operator=(const I3sMesh&) = delete;
    ~I3sMesh();

    std::vector<std::uint64_t> getFeatureIds() const;
    // Raw vertex coordinates of every mesh, features, groups and pairs in order.
    void appendVertexCoords(std::vector<double>& coords) const;
    gnrx::BoundingBox getFeatureSceneBox(std::uint64_t featureId) const;
    // The scene box's two corners converted into layer coordinates.
    gnrx::BoundingBox getFeatureLayerBox(std::uint64_t featureId) const;
    // (first face, last face) of a present feature; last = first - 1 without faces.
    std::pair<std::uint32_t, std::uint32_t> getFeatureFaceRange(std::uint64_t featureId) const;
    // getFeatureFaceRange of every feature, in the order of getFeatureIds, in one pass.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> getFeatureFaceRanges() const;
    std::vector<GroupInfo> getGroupInfos() const;
    // Removes the group from the first feature holding it; a feature left empty leaves the mesh
    // and the owner's attribute storage.
    void removeGroup(std::uint64_t groupId);
    // removeGroup of each id in one pass over the features.
    void removeGroups(const std::vector<std::uint64_t>& groupIds);
    // Appends the other's features, groups and pairs (this mesh's pairs first).
    void merge(const I3sMesh& other);
    const GeometryBufferLayout& getLayout();
    // The mean world length of one atlas pixel over the pairs with texture coordinates.
    double meanTextureScale(const RegionMap& regions, const std::array<std::uint32_t, 2>& atlasSize) const;

    // The node's "geometries/0.bin". Throws std::runtime_error for a face that is not a triangle
    // with normals.
    void writeGeometryBuffer(Writer& writer, const RegionMap& regions);
    // The members of the geometry "params" object, into the open object.
    void writeGeometryParams(JsonWriter& json);
    std::wstring getGeometryFolder() const;

    TreeNode* owner = nullptr;
    FeatureMap features;
    std::set<std::uint64_t> initialShapes;
    CoordinateSystem* coordinateSystem = nullptr;
    bool boundsComputed = false;
    gnrx::BoundingBox bounds;

private:
    std::unique_ptr<GeometryBufferLayout> mLayout;
};

// The four colour bytes of a material: diffuse truncated, opacity rounded half to even, each
// value clamped to 0-255 first.
std::array<std::uint8_t, 4> vertexColor(const gnrx::Material& material);

} // namespace i3s
