/*
 * Holds meshes as features, each made of groups of mesh and material pairs, and writes them as one
 * binary geometry buffer plus the JSON that describes it. getLayout() derives the place of each
 * block from the face counts and caches it; the buffer and its description both use that layout
 * and so agree. Removing groups or merging resets the cached bounds and drops or replaces the
 * layout. Face ranges, layout and buffer follow the iteration order of `features`, so index k
 * means the same feature in each of them.
 */
#include "scenelayer/I3sMesh.h"

#include "scenelayer/CoordinateSystem.h"
#include "scenelayer/Store.h"
#include "scenelayer/TreeNode.h"

#include "common/JsonWriter.h"
#include "common/atlas/AtlasLayout.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnrx/GNRUtils.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace i3s {

namespace {

// Two 32-bit counts, of vertices and of features, open the buffer.
constexpr std::uint64_t HEADER_SIZE = 8;
// Three vertices of 44 bytes: 12 for position, 12 normal, 8 uv0, 4 colour and 8 region. It must
// match the block sizes in computeOffsets(): 36 + 36 + 24 + 12 + 24 = 132.
constexpr std::uint64_t BYTES_PER_FACE = 132;
constexpr std::uint64_t GROUP_OVERHEAD = 16;

// A pair may lack a mesh and then counts as 0 faces, which fits the buffer writer, where such a
// pair is skipped.
std::uint64_t faceCount(const MeshMaterialPair& pair) {
    return pair.mesh ? pair.mesh->getFaceCount() : 0;
}

std::uint64_t featureFaceCount(const I3sMesh::GroupMap& groups) {
    std::uint64_t n = 0;
    for (const auto& [groupId, pairs] : groups)
        for (const MeshMaterialPair& pair : pairs)
            n += faceCount(pair);
    return n;
}

// Scales 0..1 to a byte. The caller chooses between truncation and rounding: 0.5 is 127.5, which
// truncates to 127 and rounds to 128.
std::uint8_t colorByte(double value, bool round) {
    double v = value * 255.0;
    if (!(v > 0.0))
        return 0; // also NaN
    // The clamp has to come before the cast, since converting a double outside the target's range
    // is undefined.
    if (v > 255.0)
        v = 255.0;
    return static_cast<std::uint8_t>(round ? std::nearbyint(v) : v);
}

// Maps a fraction of the atlas to 16 bits. Lower bounds are rounded up and upper bounds down, so
// that the stored region stays inside the real one: 0.25 is 16383.75 and becomes 16384 as a lower
// bound, 16383 as an upper one.
std::uint16_t regionValue(double fraction, bool up) {
    double v = fraction * 65535.0;
    v = up ? std::ceil(v) : std::floor(v);
    if (!(v > 0.0))
        return 0;
    return v > 65535.0 ? 65535 : static_cast<std::uint16_t>(v);
}

// Copying bytes means `out` needs no alignment; the value keeps the machine's byte order.
void put(std::uint8_t* out, const void* value, std::size_t size) {
    std::memcpy(out, value, size);
}

// Doubles are narrowed only here, after all conversion has been done in full precision.
void putFloat3(std::uint8_t* out, const util::Vector3d& v) {
    const float f[3] = {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    std::memcpy(out, f, sizeof f);
}

// `count` is in elements, not single values: ten triangles give 30 positions, although each has
// three values.
void writeAttributeRef(JsonWriter& json, const char* name, std::uint64_t offset, std::uint64_t count,
                       const BufferAttribute& row) {
    json.String(name).StartObject();
    json.String("byteOffset").Uint64(offset);
    json.String("count").Uint64(count);
    json.String("valueType").String(row.valueType);
    json.String("valuesPerElement").Uint(row.valuesPerElement);
    json.EndObject();
}

} // namespace

// The sort is stable, so groups of equal diameter keep their order and the result is repeatable.
void sortByDecreasingDiameter(std::vector<GroupInfo>& groups) {
    std::stable_sort(groups.begin(), groups.end(), [](const GroupInfo& a, const GroupInfo& b) {
        return a.bounds.getDiameter() > b.bounds.getDiameter();
    });
}

// Needs faceCount and featureLastFace to be set. Each block starts where the one before it ends.
// For 2 faces and 1 feature: positions at 8, normals at 80, uv0 at 152, colours at 200, regions at
// 224, feature ids at 272, face ranges at 280, end at 288.
void GeometryBufferLayout::computeOffsets() {
    const std::uint64_t n = faceCount;
    const std::uint64_t f = featureLastFace.size();
    positionOffset = HEADER_SIZE;
    positionSize = 36 * n;
    normalOffset = positionOffset + positionSize;
    normalSize = 36 * n;
    uv0Offset = normalOffset + normalSize;
    uv0Size = 24 * n;
    colorOffset = uv0Offset + uv0Size;
    colorSize = 12 * n;
    regionOffset = colorOffset + colorSize;
    regionSize = 24 * n;
    featureIdOffset = regionOffset + regionSize;
    featureIdSize = 8 * f;
    faceRangeOffset = featureIdOffset + featureIdSize;
    faceRangeSize = 8 * f;
}

// The row order must match the block order of computeOffsets() and the `offsets` array in
// writeGeometryParams(), which is paired with the rows by index.
const std::array<BufferAttribute, 5>& vertexAttributes() {
    static const std::array<BufferAttribute, 5> rows = {{
        {3, "Float32", "position", "position"},
        {3, "Float32", "normal", "normal"},
        {2, "Float32", "uv0", "uv0"},
        {4, "UInt8", "color", "color"},
        {4, "UInt16", "uvRegion", "region"},
    }};
    return rows;
}

// The id must stay first and the face range second, since writeGeometryParams() takes them by
// index. Both need 8 bytes per feature: one 64-bit id, or two 32-bit face indices.
const std::array<BufferAttribute, 2>& featureAttributes() {
    static const std::array<BufferAttribute, 2> rows = {{
        {1, "UInt64", "featureId", "id"},
        {2, "UInt32", "faceRange", "faceRange"},
    }};
    return rows;
}

void writeVertexAttributeSchema(JsonWriter& json, const BufferAttribute& row) {
    json.String(row.attributeName).StartObject();
    json.String("valueType").String(row.valueType);
    json.String("valuesPerElement").Uint(row.valuesPerElement);
    json.EndObject();
}

// Keys the row by its typeName, where the schema writer above uses attributeName. The binding
// comes from the caller, as the rows hold none.
void writeGeometryBufferAttribute(JsonWriter& json, const BufferAttribute& row, const char* binding) {
    json.String(row.typeName).StartObject();
    json.String("type").String(row.valueType);
    json.String("component").Uint(row.valuesPerElement);
    json.String("binding").String(binding);
    json.EndObject();
}

void writeDefaultGeometrySchema(JsonWriter& json) {
    json.StartObject();
    json.String("geometryType").String("triangles");
    json.String("topology").String("PerAttributeArray");
    // The two properties stand in the order in which writeGeometryBuffer() stores the counts, and
    // both are 32 bits wide there.
    json.String("header").StartArray();
    json.StartObject().String("property").String("vertexCount").String("type").String("UInt32").EndObject();
    json.StartObject().String("property").String("featureCount").String("type").String("UInt32").EndObject();
    json.EndArray();
    // The block order is given as an array because the members of a JSON object carry no order.
    json.String("ordering").StartArray();
    for (const BufferAttribute& row : vertexAttributes())
        json.String(row.attributeName);
    json.EndArray();
    json.String("vertexAttributes").StartObject();
    for (const BufferAttribute& row : vertexAttributes())
        writeVertexAttributeSchema(json, row);
    json.EndObject();
    json.String("featureAttributeOrder").StartArray();
    for (const BufferAttribute& row : featureAttributes())
        json.String(row.attributeName);
    json.EndArray();
    json.String("featureAttributes").StartObject();
    for (const BufferAttribute& row : featureAttributes())
        writeVertexAttributeSchema(json, row);
    json.EndObject();
    json.EndObject();
}

// Colour channels are truncated and opacity is rounded, so 0.5 gives 127 in a channel but 128 as
// opacity. Components the diffuse colour lacks count as 0.
std::array<std::uint8_t, 4> vertexColor(const gnrx::Material& material) {
    const std::vector<double>& d = material.diffuseColor();
    const auto at = [&d](std::size_t i) { return i < d.size() ? d[i] : 0.0; };
    return {colorByte(at(0), false), colorByte(at(1), false), colorByte(at(2), false),
            colorByte(material.opacity(), true)};
}

I3sMesh::I3sMesh(const std::vector<FeatureMeshes>& list, std::set<std::uint64_t>&& shapes, const Store& store)
    : initialShapes(std::move(shapes)), coordinateSystem(store.getCoordinateSystem()) {
    for (const FeatureMeshes& feature : list) {
        // Repeated feature or group ids in the list are joined: their pairs are appended to the
        // entry that already exists.
        GroupMap& groups = features[feature.featureId];
        for (const GroupMeshes& group : feature.groups) {
            PairList& pairs = groups[group.groupId];
            // Meshes and materials are paired by index and the excess of the longer list is
            // dropped: 3 meshes with 2 materials give 2 pairs.
            const std::size_t n = std::min(group.meshes.size(), group.materials.size());
            pairs.reserve(pairs.size() + n);
            for (std::size_t i = 0; i < n; ++i)
                pairs.push_back({group.meshes[i], group.materials[i]});
        }
    }
}

I3sMesh::I3sMesh(const I3sMesh& other)
    : owner(other.owner), features(other.features), coordinateSystem(other.coordinateSystem), bounds(other.bounds),
      mLayout(other.mLayout ? std::make_unique<GeometryBufferLayout>(*other.mLayout) : nullptr) {}

I3sMesh::~I3sMesh() = default;

// The ids come in the same order as the entries of getFeatureFaceRanges().
std::vector<std::uint64_t> I3sMesh::getFeatureIds() const {
    std::vector<std::uint64_t> ids;
    ids.reserve(features.size());
    for (const auto& [id, groups] : features)
        ids.push_back(id);
    return ids;
}

// Appends the coordinates as the meshes hold them, without conversion to the layer's system, and
// keeps what `coords` already contains.
void I3sMesh::appendVertexCoords(std::vector<double>& coords) const {
    for (const auto& [featureId, groups] : features)
        for (const auto& [groupId, pairs] : groups)
            for (const MeshMaterialPair& pair : pairs)
                if (pair.mesh) {
                    const std::vector<double>& v = pair.mesh->getVertexCoords();
                    coords.insert(coords.end(), v.begin(), v.end());
                }
}

// An unknown feature gives an empty box here, whereas getFeatureFaceRange() throws for it.
gnrx::BoundingBox I3sMesh::getFeatureSceneBox(std::uint64_t featureId) const {
    gnrx::BoundingBox box;
    const auto it = features.find(featureId);
    if (it == features.end())
        return box;
    for (const auto& [groupId, pairs] : it->second)
        for (const MeshMaterialPair& pair : pairs)
            if (pair.mesh)
                box.add(pair.mesh->getBoundingBox());
    return box;
}

gnrx::BoundingBox I3sMesh::getFeatureLayerBox(std::uint64_t featureId) const {
    const gnrx::BoundingBox scene = getFeatureSceneBox(featureId);
    const std::vector<double>& lo = scene.getMin();
    const std::vector<double>& hi = scene.getMax();
    util::Vector3d a;
    util::Vector3d b;
    coordinateSystem->transformPoint(a, {lo[0], lo[1], lo[2]});
    coordinateSystem->transformPoint(b, {hi[0], hi[1], hi[2]});
    gnrx::BoundingBox box;
    box.add(a.x, a.y, a.z);
    box.add(b.x, b.y, b.z);
    return box;
}

std::pair<std::uint32_t, std::uint32_t> I3sMesh::getFeatureFaceRange(std::uint64_t featureId) const {
    const auto found = features.find(featureId);
    if (found == features.end())
        throw std::out_of_range("Feature " + std::to_string(featureId) + " is not in the mesh.");
    // A feature's position in the map is its index in the list. The whole list is built for one
    // lookup, so a caller that needs many ranges does better to fetch the list once.
    return getFeatureFaceRanges()[static_cast<std::size_t>(std::distance(features.begin(), found))];
}

// Both ends are inclusive and faces are numbered across the whole mesh: features with 4 and 2
// faces give (0, 3) and (4, 5).
std::vector<std::pair<std::uint32_t, std::uint32_t>> I3sMesh::getFeatureFaceRanges() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    ranges.reserve(features.size());
    std::uint64_t first = 0;
    for (const auto& [id, groups] : features) {
        const std::uint64_t count = featureFaceCount(groups);
        ranges.emplace_back(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(first + count - 1));
        first += count;
    }
    return ranges;
}

// Gives one entry per group within a feature, so a group id found in two features appears twice.
std::vector<GroupInfo> I3sMesh::getGroupInfos() const {
    std::vector<GroupInfo> infos;
    for (const auto& [featureId, groups] : features)
        for (const auto& [groupId, pairs] : groups) {
            GroupInfo info;
            info.groupId = groupId;
            for (const MeshMaterialPair& pair : pairs) {
                // The overhead is added per pair, even without a mesh: pairs with 10 and 0 faces
                // give 1320 + 16 + 0 + 16 = 1352 bytes.
                info.estimatedBytes += faceCount(pair) * BYTES_PER_FACE + GROUP_OVERHEAD;
                if (pair.mesh)
                    info.bounds.add(pair.mesh->getBoundingBox());
            }
            infos.push_back(std::move(info));
        }
    return infos;
}

// Takes the group out of the first feature that holds it and stops there; an unknown id changes no
// feature. A feature left without groups is removed too.
void I3sMesh::removeGroup(std::uint64_t groupId) {
    for (auto it = features.begin(); it != features.end(); ++it) {
        const auto group = it->second.find(groupId);
        if (group == it->second.end())
            continue;
        it->second.erase(group);
        if (it->second.empty()) {
            // The attributes must be told before the erase, which invalidates `it` and the key
            // read through it.
            if (owner != nullptr && owner->attributes)
                owner->attributes->remove(it->first);
            features.erase(it);
        }
        // Leaving the loop is required after the erase, because `it` may no longer be advanced.
        break;
    }
    mLayout.reset();
    bounds.reset();
}

void I3sMesh::removeGroups(const std::vector<std::uint64_t>& groupIds) {
    // Ids {7, 7, 9} give counts of 2 and 1, so group 7 is taken out of up to two features. This
    // suits a list gathered from getGroupInfos(). The walk ends early once no removals are left.
    std::unordered_map<std::uint64_t, std::size_t> pending; // removals left per group id
    for (const std::uint64_t id : groupIds)
        ++pending[id];
    std::unordered_set<std::uint64_t> emptied;
    for (auto it = features.begin(); it != features.end() && !pending.empty();) {
        for (auto group = it->second.begin(); group != it->second.end();) {
            const auto found = pending.find(group->first);
            if (found == pending.end()) {
                ++group;
                continue;
            }
            // erase() returns the following group, so the iterator is not advanced a second time.
            group = it->second.erase(group);
            // A used-up id has to leave the map at once: a further match would otherwise take the
            // unsigned count below 0 and wrap it.
            if (--found->second == 0)
                pending.erase(found);
        }
        if (it->second.empty()) {
            emptied.insert(it->first);
            it = features.erase(it);
        } else {
            ++it;
        }
    }
    // Emptied features are collected during the walk and passed on in one call, and only if there
    // is an owner with attributes.
    if (!emptied.empty() && owner != nullptr && owner->attributes)
        owner->attributes->removeAll(emptied);
    mLayout.reset();
    bounds.reset();
}

// A feature present on both sides gets the other's pairs appended, group by group; a feature new
// to this mesh is copied with all its groups.
void I3sMesh::merge(const I3sMesh& other) {
    if (!features.empty()) {
        for (const auto& [featureId, otherGroups] : other.features) {
            const auto found = features.find(featureId);
            if (found == features.end()) {
                features.emplace(featureId, otherGroups);
                continue;
            }
            for (const auto& [groupId, otherPairs] : otherGroups) {
                PairList& pairs = found->second[groupId];
                pairs.insert(pairs.end(), otherPairs.begin(), otherPairs.end());
            }
        }
        mLayout.reset();
    } else if (&other != this) {
        // An empty mesh takes over the features unchanged, so a layout the other has already
        // computed is valid here too. The copy is separate, so each mesh can drop its own.
        features = other.features;
        mLayout = other.mLayout ? std::make_unique<GeometryBufferLayout>(*other.mLayout) : nullptr;
    }
    bounds.reset();
}

// Computes the layout on first use. The reference must not be kept across a call that changes the
// features, since that call frees the object.
const GeometryBufferLayout& I3sMesh::getLayout() {
    if (!mLayout) {
        auto layout = std::make_unique<GeometryBufferLayout>();
        layout->featureLastFace.reserve(features.size());
        std::uint64_t n = 0;
        for (const auto& [featureId, groups] : features) {
            n += featureFaceCount(groups);
            // This is the inclusive index of the feature's last face over the whole mesh: 4 and 2
            // faces give 3 and 5.
            layout->featureLastFace.push_back(n - 1);
        }
        layout->faceCount = n;
        layout->computeOffsets();
        mLayout = std::move(layout);
    }
    return *mLayout;
}

// Averages a texture scale over the meshes that have UVs and an atlas region, with u and v as
// separate samples. Each is divided by the region's extent times its UV scale, then by the atlas
// size on that axis: 2 with extent 0.5, scale 1 and size 1024 gives 2 / 0.5 / 1024, about 0.0039.
double I3sMesh::meanTextureScale(const RegionMap& regions, const std::array<std::uint32_t, 2>& atlasSize) const {
    double sum = 0.0;
    std::uint64_t count = 0;
    for (const auto& [featureId, groups] : features)
        for (const auto& [groupId, pairs] : groups)
            for (const MeshMaterialPair& pair : pairs) {
                if (!pair.mesh || pair.mesh->getUVSetsCount() == 0)
                    continue;
                const auto region = regions.find(pair.material);
                if (region == regions.end())
                    continue; // no atlas place: nothing to measure
                const auto [du, dv] = common::TextureAtlas::computeTexelScale(*pair.mesh);
                const common::TextureAtlas::UVMapping& r = region->second;
                const double values[2] = {du / ((r.uMax - r.uMin) * r.scaleU), dv / ((r.vMax - r.vMin) * r.scaleV)};
                for (int k = 0; k < 2; ++k)
                    if (values[k] > 0.0) {
                        sum += values[k] / atlasSize[k];
                        ++count;
                    }
            }
    // With nothing measured this returns 0 and avoids dividing by a count of 0.
    return count > 1 ? sum / static_cast<double>(count) : sum;
}

// Requires an owner; writeGeometryBuffer() tests for one before it calls this.
std::wstring I3sMesh::getGeometryFolder() const {
    return owner->getFolder() + L"geometries/";
}

// Fills one buffer with all faces and hands it to the writer as a single file. Vertices are not
// shared: each face stores three of its own, spread over the attribute blocks. A mesh without an
// owner throws, as does a face that is not a triangle with three normals; missing UVs, materials
// or regions get defaults instead.
void I3sMesh::writeGeometryBuffer(Writer& writer, const RegionMap& regions) {
    if (owner == nullptr)
        throw std::logic_error("Geometry buffer: the mesh belongs to no node.");
    const GeometryBufferLayout& layout = getLayout();
    const std::uint64_t total = layout.getTotalSize();
    // The memory is not cleared, so the loops below must fill every byte that the layout counts.
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[total]);
    std::uint8_t* const out = buffer.get();

    // Positions are stored relative to the converted centre of the owner's oriented box, which
    // keeps the numbers small and saves precision when they become floats.
    util::Vector3d origin;
    {
        const auto& c = owner->getOBB().getCenter();
        coordinateSystem->transformPoint(origin, {c[0], c[1], c[2]});
    }
    // Normals are converted at a reference point, given in both systems. It is the centre of the
    // owner's box, and one point serves all meshes.
    const std::vector<double> boxCentre = owner->box.getCenter();
    const util::Vector3d normalReference{boxCentre[0], boxCentre[1], boxCentre[2]};
    util::Vector3d convertedReference;
    coordinateSystem->transformPoint(convertedReference, normalReference);

    // There are three vertices per face because none is shared: 2 faces give 6.
    const std::uint32_t header[2] = {static_cast<std::uint32_t>(3 * layout.faceCount),
                                     static_cast<std::uint32_t>(layout.featureLastFace.size())};
    put(out, header, sizeof header);

    std::vector<util::Vector3d> positions;
    std::vector<util::Vector3d> normals;
    // Runs on from mesh to mesh; starting again at 0 would overwrite the vertices of the meshes
    // before.
    std::uint64_t vertex = 0; // index of the next vertex written
    std::uint64_t meshCount = 0;
    for (const auto& [featureId, groups] : features)
        for (const auto& [groupId, pairs] : groups)
            for (const MeshMaterialPair& pair : pairs) {
                if (!pair.mesh)
                    continue;
                ++meshCount;
                const gnrx::Mesh& mesh = *pair.mesh;
                const std::size_t faces = mesh.getFaceCount();
                const std::vector<std::uint32_t>& vertexCounts = mesh.getFaceVertexCounts();
                const std::vector<std::uint32_t>& normalCounts = mesh.getFaceVertexNormalCounts();
                // Faces are checked before any index is read, because the writing loop takes
                // exactly three vertex and three normal indices from each. A face beyond the end
                // of the normal counts has 0 normals and is refused.
                for (std::size_t i = 0; i < faces; ++i) {
                    const std::uint32_t n = vertexCounts[i];
                    const std::uint32_t m = i < normalCounts.size() ? normalCounts[i] : 0;
                    if (n != 3 || m != 3)
                        throw std::runtime_error("Geometry buffer: face " + std::to_string(i) + " has " +
                                                 std::to_string(n) + " vertices and " + std::to_string(m) +
                                                 " normal indices; only triangles with normals are written.");
                }

                const std::vector<double>& coords = mesh.getVertexCoords();
                // The two vectors are reused between meshes to save allocations; each entry up to
                // the new size is overwritten.
                positions.resize(coords.size() / 3);
                for (std::size_t k = 0; k < positions.size(); ++k) {
                    coordinateSystem->transformPoint(positions[k],
                                                     {coords[3 * k], coords[3 * k + 1], coords[3 * k + 2]});
                    // The origin is already in the layer's system, so it can be subtracted only
                    // after the conversion.
                    positions[k].x -= origin.x;
                    positions[k].y -= origin.y;
                    positions[k].z -= origin.z;
                }
                const std::vector<double>& normalCoords = mesh.getVertexNormalsCoords();
                normals.resize(normalCoords.size() / 3);
                for (std::size_t k = 0; k < normals.size(); ++k)
                    coordinateSystem->transformNormal(
                        normals[k], {normalCoords[3 * k], normalCoords[3 * k + 1], normalCoords[3 * k + 2]},
                        normalReference, convertedReference);

                // Only UV set 0 is used, and an empty set is treated like a missing one.
                const bool hasUVs = mesh.getUVSetsCount() > 0 && !mesh.getUVCoords(0).empty();
                const std::vector<double>* uvs = hasUVs ? &mesh.getUVCoords(0) : nullptr;
                const std::vector<std::uint32_t>* uvCounts = hasUVs ? &mesh.getFaceUVCounts(0) : nullptr;

                // A pair without a material is written as opaque white, and it has no region
                // either.
                const std::array<std::uint8_t, 4> color =
                    pair.material ? vertexColor(*pair.material) : std::array<std::uint8_t, 4>{255, 255, 255, 255};
                const auto found = pair.material ? regions.find(pair.material) : regions.end();
                const common::TextureAtlas::UVMapping* region = found != regions.end() ? &found->second : nullptr;
                std::uint16_t regionBytes[4] = {0, 0, 0, 0};
                if (region != nullptr) {
                    // The vertical axis is flipped, so the lower bound comes from vMax and the
                    // upper one from vMin: vMin 0.5 and vMax 1.0 give 0 and 32767 (32767.5 rounded
                    // down). Without a region all four values stay 0.
                    regionBytes[0] = regionValue(region->uMin, true);
                    regionBytes[1] = regionValue(1.0 - region->vMax, true);
                    regionBytes[2] = regionValue(region->uMax, false);
                    regionBytes[3] = regionValue(1.0 - region->vMin, false);
                }

                for (std::size_t i = 0; i < faces; ++i) {
                    const std::uint32_t* vi = mesh.getFaceVertexIndices(static_cast<std::uint32_t>(i));
                    const std::uint32_t* ni = mesh.getFaceVertexNormalIndices(static_cast<std::uint32_t>(i));
                    // The UV counts may be fewer than the faces, hence the index test. A face
                    // whose UV count is not 3 falls back to the default coordinates, even if its
                    // neighbours have UVs.
                    const bool faceUVs =
                        region != nullptr && uvs != nullptr && i < uvCounts->size() && (*uvCounts)[i] == 3;
                    const std::uint32_t* ti =
                        faceUVs ? mesh.getFaceUVIndices(static_cast<std::uint32_t>(i), 0) : nullptr;
                    for (int k = 0; k < 3; ++k, ++vertex) {
                        putFloat3(out + layout.positionOffset + 12 * vertex, positions[vi[k]]);
                        putFloat3(out + layout.normalOffset + 12 * vertex, normals[ni[k]]);
                        // Vertices without usable UVs get the middle of the unit square.
                        float uv[2] = {0.5f, 0.5f};
                        if (ti != nullptr) {
                            const double u = (*uvs)[2 * static_cast<std::size_t>(ti[k])];
                            const double v = (*uvs)[2 * static_cast<std::size_t>(ti[k]) + 1];
                            // With offset 2 and scale 0.5, u = 3 gives 0.5 and v = 3 gives -0.5; v
                            // is negated to go with the flipped region.
                            uv[0] = static_cast<float>((u - region->offsetU) * region->scaleU);
                            uv[1] = static_cast<float>(-((v - region->offsetV) * region->scaleV));
                        }
                        put(out + layout.uv0Offset + 8 * vertex, uv, sizeof uv);
                        put(out + layout.colorOffset + 4 * vertex, color.data(), 4);
                        put(out + layout.regionOffset + 8 * vertex, regionBytes, sizeof regionBytes);
                    }
                }
            }

    // Starts at the largest value so that previous + 1 wraps to 0 for the first feature, which
    // unsigned arithmetic allows. Last faces 3 and 5 then give the ranges (0, 3) and (4, 5).
    std::uint64_t previous = static_cast<std::uint64_t>(-1);
    std::size_t k = 0;
    for (const auto& [featureId, groups] : features) {
        const std::uint64_t id = featureId;
        put(out + layout.featureIdOffset + 8 * k, &id, 8);
        const std::uint32_t range[2] = {static_cast<std::uint32_t>(previous + 1),
                                        static_cast<std::uint32_t>(layout.featureLastFace[k])};
        put(out + layout.faceRangeOffset + 8 * k, range, sizeof range);
        previous = layout.featureLastFace[k];
        ++k;
    }

    const std::wstring path = getGeometryFolder() + L"0.bin";
    StatisticsList statistics;
    // The statistics are gathered only when logging is on; otherwise the writer gets an empty
    // list.
    if (writer.isLogEnabled()) {
        const gnrx::GNRUtils::ObjectPtr<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        builder->setString(L"Path", path.c_str());
        if (!initialShapes.empty()) {
            std::wstring text;
            for (const std::uint64_t index : initialShapes) {
                if (!text.empty())
                    text += L", ";
                text += std::to_wstring(index);
            }
            builder->setString(L"Initial Shapes", text.c_str());
        }
        builder->setInt(L"Total Polygons", static_cast<std::int32_t>(static_cast<std::uint32_t>(layout.faceCount)));
        builder->setInt(L"Total Meshes", static_cast<std::int32_t>(meshCount));
        statistics.push_back({{},
                              gnr::CT_GEOMETRY,
                              std::shared_ptr<const gnr::AttributeMap>(builder->createAttributeMap(),
                                                                       gnrx::GNRUtils::ObjectDestroyer())});
    }
    // The writer is first handed data here, in one call, so an exception from the checks above
    // leaves no partly written buffer.
    writer.writeBinary(path, out, total, true, statistics);
}

// Adds members to a JSON object that the caller must have opened and must close. It can run before
// or after writeGeometryBuffer(), since both take their numbers from getLayout().
void I3sMesh::writeGeometryParams(JsonWriter& json) {
    const GeometryBufferLayout& layout = getLayout();
    const std::uint64_t vertices = 3 * layout.faceCount;
    const std::uint64_t featureCount = layout.featureLastFace.size();
    json.String("type").String("triangles");
    json.String("topology").String("PerAttributeArray");
    const auto& rows = vertexAttributes();
    // These must stand in the order of vertexAttributes(), because the loop below joins the two by
    // index.
    const std::uint64_t offsets[5] = {layout.positionOffset, layout.normalOffset, layout.uv0Offset, layout.colorOffset,
                                      layout.regionOffset};
    json.String("vertexAttributes").StartObject();
    for (std::size_t i = 0; i < rows.size(); ++i)
        writeAttributeRef(json, rows[i].attributeName, offsets[i], vertices, rows[i]);
    json.EndObject();
    const auto& featureRows = featureAttributes();
    json.String("featureAttributes").StartObject();
    writeAttributeRef(json, featureRows[0].attributeName, layout.featureIdOffset, featureCount, featureRows[0]);
    writeAttributeRef(json, featureRows[1].attributeName, layout.faceRangeOffset, featureCount, featureRows[1]);
    json.EndObject();
}

} // namespace i3s
