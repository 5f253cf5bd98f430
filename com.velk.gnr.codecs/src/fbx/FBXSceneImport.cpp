/*
 * Walks the FBX node tree depth first, recording what it meets, and turns the records into runtime
 * meshes in a second step. processScene drives handleNode, which passes the accumulated transform
 * down; handleMeshNode has buildMesh fill a record for a mesh id not met before, converts the
 * node's materials and notes a placement. Mesh records and materials are keyed by FBX unique id,
 * placements are kept in walk order. compile joins the three, so it runs after processScene, and
 * it empties the records as it goes, so it is good for one call.
 */
#include "fbx/FBXSceneImport.h"

#include "fbx/FBXMaterialImport.h"

#include "gnrx/GeometryBuilder.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/MaterialBuilder.h"
#include "util/base/StringConversion.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

const char* const TWO_ATTRIBUTES = "Found node that contains more than one node attribute. Only first imported.";
const char* const TWO_ATTRIBUTES_LOG = "Found node that contains more than one node attribute.";
const char* const ZERO_VERTICES = "Detected zero vertices in geometry.";
const char* const ZERO_VERTICES_LOG = "  Detected zero vertices in geometry %d while having %d polygons.";
const char* const FIRST_HOLE = "Detected a hole as the first face. This is not possible. Hole information is not set.";
const char* const INCONSISTENCY = "detected face material inconsistency. Expected material id that was not present";
const char* const INCONSISTENCY_LOG =
    "detected face material inconsistency. Expected material with id %d but none present.";
const char* const CAUGHT = "caught exception while processing the scene: ";
const char* const CAUGHT_LOG = "FBX decoder: caught exception while processing the scene: '%ls'";
const char* const CAUGHT_UNKNOWN = "caught unknown exception while processing the scene.";
const char* const CAUGHT_UNKNOWN_LOG = "FBX decoder: caught unknown exception while processing the scene.";
const char* const MISSING_MESH_LOG = "Could not resolve mesh reference: %d";

// Runtime UV sets by texture kind: the first matching texture of a property, later ones.
constexpr std::uint32_t FIRST_UV_SET[] = {1, 0, 5, 4, 3, 6, 7, 8, 9};
// The two tables differ only at kind 1: the first match feeds set 0, later ones set 2. A second
// texture of kind 0 lands in set 1 again. Both need nine entries, since uvSetFor accepts kinds 0
// to 8.
constexpr std::uint32_t LATER_UV_SET[] = {1, 2, 5, 4, 3, 6, 7, 8, 9};

struct TextureProperty {
    const char* name;
    int kind;
};
// Each kind indexes the two tables above: SpecularColor has kind 4 and so feeds set 3, NormalMap
// has kind 2 and feeds set 5. Textures under other property names do not influence the UV mapping.
constexpr TextureProperty UV_PROPERTIES[] = {{"DiffuseColor", 1}, {"SpecularColor", 4}, {"Bump", 0}, {"NormalMap", 2}};

std::uint32_t uvSetFor(int kind, bool first) {
    if (kind < 0 || kind > 8)
        return 0;
    return first ? FIRST_UV_SET[kind] : LATER_UV_SET[kind];
}

// The value of element `at` through the element's index array when it maps index to direct.
template <typename T> T directValue(const fbxrec::LayerElementTemplate<T>& element, std::size_t at) {
    std::size_t index = at;
    if (element.referenceMode() == fbxrec::ReferenceMode::IndexToDirect) {
        // With index array {2, 0}, element 1 reads direct entry 0; without the index array it
        // would read direct entry 1. A negative index is refused before the cast, which would turn
        // it into a huge unsigned position.
        const int i = element.indexArray().getAt(at);
        if (i < 0)
            throw std::out_of_range("index array: negative index " + std::to_string(i) + " at " + std::to_string(at));
        index = static_cast<std::size_t>(i);
    }
    return element.directArray().getAt(index);
}

// Keeps layer order and skips layers without UVs. buildMesh pairs entry a of this list with name a
// of uvSetNames, so the two orders have to agree.
std::vector<const fbxrec::LayerElementUV*> uvElements(const fbxrec::Mesh& mesh) {
    std::vector<const fbxrec::LayerElementUV*> out;
    for (int l = 0; l < mesh.layerCount(); ++l)
        if (const fbxrec::LayerElementUV* uv = mesh.layer(l)->uvs())
            out.push_back(uv);
    return out;
}

} // namespace

// The resolve map and the cache are kept as plain pointers and used whenever a material is
// converted, so both must outlive processScene. The default material is created once and shared by
// the slots that need it.
FBXSceneImporter::FBXSceneImporter(const std::wstring& key, const gnrx::ResolveMap* resolveMap, gnr::Cache* cache,
                                   std::set<std::string> embeddedNames)
    : mDefaultMaterial(gnrx::MaterialBuilder().createShared()), mKey(key),
      mURI(gnrx::ResolveMap::resolveKeyWithURIFallback(resolveMap, key)), mResolveMap(resolveMap), mCache(cache),
      mEmbeddedNames(std::move(embeddedNames)) {}

bool FBXSceneImporter::processScene(const fbxrec::Scene& scene) {
    const fbxrec::Node* root = scene.rootNode();
    if (root == nullptr)
        return true;
    try {
        // The root's own global transform starts the chain; below it handleNode multiplies in
        // local transforms. The result is not used: a false can cut the walk short, but only an
        // exception makes this method return false.
        handleNode(*root, root->globalTransform(), 0);
        return true;
    } catch (const std::exception& e) {
        const std::wstring text = util::fromOSNarrow(e.what());
        message(util::fromOSNarrow(CAUGHT) + text);
        gnrx::LogFormatter(gnr::LOG_WARNING, CAUGHT_LOG) % text;
    } catch (...) {
        message(util::fromOSNarrow(CAUGHT_UNKNOWN));
        gnrx::LogFormatter(gnr::LOG_WARNING, CAUGHT_UNKNOWN_LOG);
    }
    return false;
}

// Expects global to be the full transform of this node already. False means that a mesh here or
// below had polygons but no control points. A false from a child also ends the loop over its
// siblings, while the node's own false still lets its children be visited.
bool FBXSceneImporter::handleNode(const fbxrec::Node& node, const fbxrec::Matrix4& global, int depth) {
    // The root has depth 0, so depth 1024 is still handled and 1025 throws. This bounds the
    // recursion, and with it the stack used.
    if (depth > MAX_NODE_DEPTH)
        throw std::runtime_error("FBX scene: nodes nested deeper than " + std::to_string(MAX_NODE_DEPTH));
    gnrx::LogFormatter(gnr::LOG_DEBUG, "Handling node %s.") % node.name();
    if (node.nodeAttributeCount() > 1) {
        message(util::fromOSNarrow(TWO_ATTRIBUTES));
        gnrx::LogFormatter(gnr::LOG_WARNING, TWO_ATTRIBUTES_LOG);
    }
    bool result = true;
    if (const fbxrec::NodeAttribute* attribute = node.defaultAttribute()) {
        const auto* mesh = dynamic_cast<const fbxrec::Mesh*>(attribute);
        const auto* lod = dynamic_cast<const fbxrec::LodGroup*>(attribute);
        // The C++ type and the reported attribute type must agree. An attribute where they differ
        // is logged as unsupported, and the node's children are still visited.
        if (mesh != nullptr && attribute->attributeType() == fbxrec::AttributeType::Mesh) {
            result = handleMeshNode(node, *mesh, global);
        } else if (lod != nullptr && attribute->attributeType() == fbxrec::AttributeType::LodGroup) {
            gnrx::LogFormatter(gnr::LOG_INFO, "Found Level of Detail node.");
            const std::vector<double>& thresholds = lod->thresholds();
            // Thresholds and children are matched by position, and the lowest threshold wins. {50,
            // 10, 30} picks 1, the strict comparison keeps the first of equal values, and an empty
            // list leaves 0.
            int pick = 0;
            for (std::size_t i = 1; i < thresholds.size(); ++i)
                if (thresholds[i] < thresholds[static_cast<std::size_t>(pick)])
                    pick = static_cast<int>(i);
            // A threshold past the children takes the first child.
            if (pick >= node.childCount())
                pick = 0;
            const fbxrec::Node* child = node.child(pick);
            if (child == nullptr)
                return true;
            // Returns without reaching the child loop below: the children of a level of detail
            // node are alternatives for the same object and would overlap if all were placed.
            return handleNode(*child, global * child->localTransform(), depth + 1);
        } else {
            gnrx::LogFormatter(gnr::LOG_INFO, "Found unsupported node of type %s.") % attribute->typeName();
        }
    }
    for (int i = 0; i < node.childCount(); ++i) {
        const fbxrec::Node* child = node.child(i);
        if (child != nullptr && !handleNode(*child, global * child->localTransform(), depth + 1))
            return false;
    }
    return result;
}

bool FBXSceneImporter::handleMeshNode(const fbxrec::Node& node, const fbxrec::Mesh& mesh,
                                      const fbxrec::Matrix4& global) {
    const std::uint64_t id = mesh.uniqueId();
    gnrx::LogFormatter(gnr::LOG_INFO, "Loading Mesh %d.") % static_cast<unsigned long long>(id);
    // The record is built with the first node that places the mesh, so its slot count and UV
    // mapping come from that node. Later nodes reuse it and add only their placement and
    // materials.
    if (!mMeshes.contains(id)) {
        if (mesh.polygonCount() <= 0) {
            gnrx::LogFormatter(gnr::LOG_INFO, "  Mesh has no faces");
            return true;
        }
        if (mesh.controlPointCount() == 0) {
            gnrx::LogFormatter(gnr::LOG_WARNING, ZERO_VERTICES_LOG) % mesh.name() % mesh.polygonCount();
            message(util::fromOSNarrow(ZERO_VERTICES));
            return false;
        }
        // The record enters the map only when complete: if buildMesh throws, neither the mesh nor
        // a placement of it is left behind.
        MeshRecord record = buildMesh(node, mesh);
        mMeshes.emplace(id, std::move(record));
    }

    MeshInstance instance;
    instance.meshId = id;
    // Slots are keyed by material position, so a null material leaves a gap, which compile fills
    // with the default material.
    for (int i = 0; i < node.materialCount(); ++i) {
        const fbxrec::SurfaceMaterial* material = node.material(i);
        if (material == nullptr)
            continue;
        const std::uint64_t materialId = material->uniqueId();
        // A material shared by several nodes is converted once. If the conversion gives null,
        // nothing is stored and the next use tries again; the slot still keeps the id, and compile
        // falls back to the default when the lookup fails.
        if (!mMaterials.contains(materialId)) {
            FBXMaterialConverter converter(*material, mCache, mResolveMap, mKey, mEmbeddedNames, mMessages);
            if (std::shared_ptr<gnrx::Material> converted = converter.convert())
                mMaterials.emplace(materialId, std::move(converted));
        }
        instance.materialIds[i] = materialId;
    }
    // The geometric transform applies to this node's mesh alone: handleNode passes global on
    // without it, so children do not inherit it.
    const fbxrec::Matrix4 transform = global * node.geometricTransform();
    std::copy(transform.m.begin(), transform.m.end(), instance.transform.begin());
    mInstances.push_back(std::move(instance));
    return true;
}

// Collects the runtime sets asked for by the textures, leaves each runtime set with a single
// source, then fills sets 0 and 2 if no texture claimed them. Entry i of the result belongs to UV
// set name i; buildMesh ignores a UV set whose entry is empty.
FBXSceneImporter::UVSetMapping FBXSceneImporter::mapUVSets(const fbxrec::Mesh& mesh, const fbxrec::Node& node) const {
    const std::vector<std::string> names = mesh.uvSetNames();
    UVSetMapping sets(names.size());
    // The flag is cleared only on a match, so a texture naming a UV set the mesh lacks does not
    // use up the first place.
    const auto visit = [&](const fbxrec::FileTexture& texture, int kind, bool& first) {
        const fbxrec::ObjectProperty* uvSet = texture.findProperty("UVSet");
        const std::string name = uvSet != nullptr ? uvSet->getString() : std::string();
        for (std::size_t j = 0; j < names.size(); ++j) {
            if (names[j] != name)
                continue;
            sets[j].insert(uvSetFor(kind, first));
            first = false;
        }
    };
    for (const TextureProperty& property : UV_PROPERTIES) {
        for (int m = 0; m < node.materialCount(); ++m) {
            const fbxrec::SurfaceMaterial* material = node.material(m);
            if (material == nullptr)
                continue;
            const fbxrec::ObjectProperty* colour = material->findProperty(property.name);
            if (colour == nullptr)
                continue;
            // Starts anew for each property of each material, and runs on from the direct textures
            // into those inside layered ones. A diffuse texture in a layer therefore goes to set 2
            // if a direct one has matched before.
            bool first = true;
            for (const fbxrec::FileTexture* texture : colour->srcObjects<fbxrec::FileTexture>())
                visit(*texture, property.kind, first);
            for (const fbxrec::LayeredTexture* layered : colour->srcObjects<fbxrec::LayeredTexture>())
                for (const fbxrec::FileTexture* texture : layered->srcObjects<fbxrec::FileTexture>())
                    visit(*texture, property.kind, first);
        }
    }
    // The lowest FBX UV set keeps a runtime set wanted by several: if entries 0 and 1 both hold 0,
    // entry 1 loses it. Otherwise buildMesh would write runtime set 0 twice.
    std::set<std::uint32_t> claimed;
    for (std::set<std::uint32_t>& set : sets) {
        for (auto it = set.begin(); it != set.end();) {
            if (claimed.insert(*it).second)
                ++it;
            else
                it = set.erase(it);
        }
    }
    // Without textures, two UV sets become {0} and {2}. If the only texture is a diffuse one
    // naming the second UV set, that one becomes {0, 2} and the first stays empty.
    if (!claimed.contains(0) && !sets.empty())
        sets[0].insert(0);
    if (!claimed.contains(2) && sets.size() >= 2)
        sets[1].insert(2);
    return sets;
}

// Puts faces, index lists and UV coordinates into the builder, while vertices and normals stay in
// the record until compile hands them over. Data mapped by control point is added after the face
// loop, since its index is simply the vertex index and needs no counting.
FBXSceneImporter::MeshRecord FBXSceneImporter::buildMesh(const fbxrec::Node& node, const fbxrec::Mesh& mesh) {
    MeshRecord record;
    const fbxrec::Layer* layer0 = mesh.layer(0);
    const fbxrec::LayerElementNormal* normals = layer0 != nullptr ? layer0->normals() : nullptr;
    // An element with mapping mode None counts as no normals at all: neither indices nor
    // coordinates are set.
    const bool hasNormals = normals != nullptr && normals->mappingMode() != fbxrec::MappingMode::None;
    const bool normalsByPoint = hasNormals && normals->mappingMode() == fbxrec::MappingMode::ByControlPoint;
    record.materialSlotCount = node.materialCount();
    const UVSetMapping uvSets = mapUVSets(mesh, node);
    const std::vector<const fbxrec::LayerElementUV*> uvs = uvElements(mesh);
    const std::vector<std::string> uvNames = mesh.uvSetNames();

    auto builder = std::make_shared<gnrx::MeshBuilder>();
    record.builder = builder;
    if (!mesh.name().empty()) {
        builder->setName(util::toUTF16FromUTF8(mesh.name()));
    } else {
        // A key that is no valid URI has no path: its own stem then.
        std::wstring stem = mURI->getBaseName();
        if (stem.empty())
            stem = util::fromOSNarrow(std::filesystem::path(util::toOSNarrow(mKey)).stem().string());
        builder->setName(stem);
    }
    // Placeholders, one per slot plus one for the default slot, whose index equals
    // materialSlotCount. compile drops them with resetMaterials and adds the placement's own
    // materials in the same order.
    if (record.materialSlotCount > 0)
        for (std::int32_t i = 0; i <= record.materialSlotCount; ++i)
            builder->addMaterial(mDefaultMaterial);

    const std::size_t pointCount = mesh.controlPointCount();
    record.vertices.reserve(3 * pointCount);
    // The fourth component is dropped. The order is kept, so control point indices serve as vertex
    // indices unchanged.
    for (const fbxrec::Vec4& p : mesh.controlPoints())
        record.vertices.insert(record.vertices.end(), {p[0], p[1], p[2]});
    gnrx::LogFormatter(gnr::LOG_DEBUG, "    Vertex import finished.");

    const int polygonCount = mesh.polygonCount();
    const std::size_t cornerCount = mesh.polygonVertices().size();
    const fbxrec::LayerElementMaterial* materials = layer0 != nullptr ? layer0->materials() : nullptr;
    const fbxrec::LayerElementHole* holes = layer0 != nullptr ? layer0->holes() : nullptr;
    // Hole flags are read only when stored directly per polygon; in other modes no face is treated
    // as a hole.
    const bool holesByPolygon = holes != nullptr && holes->mappingMode() == fbxrec::MappingMode::ByPolygon &&
                                holes->referenceMode() == fbxrec::ReferenceMode::Direct;

    // Per FBX UV set: mapped by control point, and the coordinates per polygon vertex otherwise.
    const std::size_t uvCount = std::min(uvs.size(), uvSets.size());
    std::vector<bool> uvByPoint(uvCount, false);
    std::vector<std::vector<double>> uvCoords(uvCount);
    std::vector<std::uint32_t> uvNext(uvCount, 0);
    for (std::size_t a = 0; a < uvCount; ++a) {
        if (uvSets[a].empty())
            continue;
        uvByPoint[a] = uvs[a]->mappingMode() == fbxrec::MappingMode::ByControlPoint;
        uvCoords[a].reserve(2 * (uvByPoint[a] ? pointCount : cornerCount));
    }
    std::vector<double>& normalCoords = record.normals;
    if (hasNormals)
        normalCoords.reserve(3 * (normalsByPoint ? pointCount : cornerCount));
    std::uint32_t normalNext = 0;

    // One face's index lists, reused.
    const std::vector<int>& corners = mesh.polygonVertices();
    std::vector<std::uint32_t> faceVertices;
    std::vector<std::uint32_t> faceNormals;
    std::vector<std::vector<std::uint32_t>> faceUVs(uvCount);

    // Both carry over from face to face: materialIndex is the last index used, outer the last face
    // that is not a hole.
    std::optional<std::uint32_t> materialIndex;
    std::optional<std::size_t> outer;
    const auto defaultSlot = static_cast<std::uint32_t>(record.materialSlotCount);
    for (int j = 0; j < polygonCount; ++j) {
        const std::size_t face = builder->addFace();
        if (materials != nullptr) {
            const auto& indices = materials->indexArray();
            // Faces past the end of the index array repeat the previous face's material, so with 2
            // slots a one-entry array {1} gives 1 to the whole mesh. The array {0, 5, -1} gives 0,
            // 2, 2, where 2 is the default slot.
            if (static_cast<std::size_t>(j) < indices.count()) {
                const int index = indices.getAt(static_cast<std::size_t>(j));
                // Negative or past the node's materials: the default slot.
                materialIndex =
                    index < 0 || index >= record.materialSlotCount ? defaultSlot : static_cast<std::uint32_t>(index);
            } else if (!materialIndex) {
                materialIndex = defaultSlot;
            }
            if (*materialIndex == defaultSlot)
                record.appendDefaultMaterial = true;
            builder->setFaceMaterialIndex(face, *materialIndex);
        }
        const int size = mesh.polygonSize(j);
        const int start = mesh.polygonVertexStart(j);
        faceVertices.clear();
        faceNormals.clear();
        for (std::vector<std::uint32_t>& list : faceUVs)
            list.clear();
        for (int k = 0; k < size; ++k) {
            const int point = corners[static_cast<std::size_t>(start + k)];
            // Checked before the index is used anywhere. One bad corner ends the whole walk, not
            // just this mesh.
            if (point < 0 || static_cast<std::size_t>(point) >= pointCount)
                throw std::out_of_range("control point index " + std::to_string(point) + " outside size " +
                                        std::to_string(pointCount));
            const auto vertex = static_cast<std::uint32_t>(point);
            faceVertices.push_back(vertex);
            if (hasNormals) {
                // By control point, the vertex index doubles as the normal index. Otherwise each
                // corner gets its own normal, numbered in order: two triangles give indices 0 to 5
                // and 18 doubles.
                if (normalsByPoint) {
                    faceNormals.push_back(vertex);
                } else {
                    const std::optional<fbxrec::Vec3> n = mesh.polygonVertexNormal(j, k);
                    // A missing normal is stored as a zero vector, so that coordinates and indices
                    // stay in step.
                    const fbxrec::Vec3 v = n ? *n : fbxrec::Vec3{0, 0, 0};
                    normalCoords.insert(normalCoords.end(), {v[0], v[1], v[2]});
                    faceNormals.push_back(normalNext++);
                }
            }
            for (std::size_t a = 0; a < uvCount; ++a) {
                if (uvSets[a].empty())
                    continue;
                std::uint32_t uvIndex = vertex;
                // By control point the vertex index stands and the coordinates follow after the
                // loop. Otherwise they are appended now, and the counter of this UV set numbers
                // them.
                if (!uvByPoint[a]) {
                    bool unmapped = true;
                    const std::optional<fbxrec::Vec2> uv = mesh.polygonVertexUV(j, k, uvNames[a], unmapped);
                    if (!uv)
                        continue;
                    uvCoords[a].insert(uvCoords[a].end(), {(*uv)[0], (*uv)[1]});
                    uvIndex = uvNext[a]++;
                }
                faceUVs[a].push_back(uvIndex);
            }
        }
        builder->setFaceVertexIndices(face, faceVertices);
        if (hasNormals)
            builder->setFaceNormalIndices(face, faceNormals);
        // One FBX UV set may feed several runtime sets. They all get the same index list, matching
        // the same coordinates added for each of them at the end.
        for (std::size_t a = 0; a < uvCount; ++a)
            for (const std::uint32_t set : uvSets[a])
                builder->setFaceUVIndices(face, set, faceUVs[a]);
        bool isHole = false;
        if (holesByPolygon) {
            const auto& flags = holes->directArray();
            // Entries past the array are not holes.
            isHole = static_cast<std::size_t>(j) < flags.count() && flags.getAt(static_cast<std::size_t>(j));
        }
        // A hole belongs to the last solid face before it: in the order solid, hole, hole, solid,
        // hole, faces 1 and 2 join face 0 and face 4 joins face 3. A hole before any solid face
        // only causes the message and leaves outer unset.
        if (isHole) {
            if (outer)
                builder->addFaceHoleIndex(*outer, static_cast<std::uint32_t>(j));
            else
                message(util::fromOSNarrow(FIRST_HOLE));
        } else {
            outer = face;
        }
    }

    if (hasNormals) {
        if (normalsByPoint) {
            normalCoords.reserve(3 * pointCount);
            // Filled in control point order, because the faces above used vertex indices as normal
            // indices.
            for (std::size_t p = 0; p < pointCount; ++p) {
                const fbxrec::Vec4 n = directValue(*normals, p);
                normalCoords.insert(normalCoords.end(), {n[0], n[1], n[2]});
            }
        }
    }
    for (std::size_t a = 0; a < uvCount; ++a) {
        if (uvSets[a].empty())
            continue;
        if (uvByPoint[a])
            for (std::size_t p = 0; p < pointCount; ++p) {
                const fbxrec::Vec2 uv = directValue(*uvs[a], p);
                uvCoords[a].insert(uvCoords[a].end(), {uv[0], uv[1]});
            }
        for (const std::uint32_t set : uvSets[a])
            builder->addUVCoords(set, uvCoords[a]);
    }
    return record;
}

void FBXSceneImporter::compile(std::vector<std::shared_ptr<gnrx::Content>>& results) {
    gnrx::LogFormatter(gnr::LOG_INFO, "Compiling assets");
    gnrx::GeometryBuilder geometry;
    geometry.setURI(mURI);
    // Placements left per mesh: a builder is released after its last one.
    std::map<std::uint64_t, std::size_t> uses;
    for (const MeshInstance& instance : mInstances)
        ++uses[instance.meshId];
    // Each builder takes its untransformed coordinates; every placement moves them by its matrix.
    for (auto& [id, record] : mMeshes) {
        // Has to come before the placements, which copy the builder and would lack coordinates
        // added later. Empty arrays are not handed over.
        if (!record.vertices.empty())
            record.builder->addVertexCoords(std::move(record.vertices));
        if (!record.normals.empty())
            record.builder->addNormalCoords(std::move(record.normals));
        record.vertices = {};
        record.normals = {};
    }
    for (const MeshInstance& instance : mInstances) {
        // handleMeshNode adds a placement only once its mesh is recorded, so a miss here is not
        // expected and costs just that placement.
        const auto found = mMeshes.find(instance.meshId);
        if (found == mMeshes.end()) {
            gnrx::LogFormatter(gnr::LOG_WARNING, MISSING_MESH_LOG) % static_cast<unsigned long long>(instance.meshId);
            continue;
        }
        MeshRecord& record = found->second;
        // Each placement is a transformed copy of the builder, made (and checked) once. The last
        // placement takes the builder itself.
        const bool last = --uses[instance.meshId] == 0;
        const std::vector<double> matrix(instance.transform.begin(), instance.transform.end());
        // With three placements the count runs 2, 1, 0: two copies, then a move that spares the
        // third. The record's builder must not be used after that.
        gnrx::MeshBuilder placed =
            last ? gnrx::MeshBuilder(std::move(*record.builder), matrix) : gnrx::MeshBuilder(*record.builder, matrix);
        placed.resetMaterials();
        // The order has to match the indices set on the faces, so a gap is filled with the default
        // material rather than skipped, which would shift the later slots. Materials of a
        // placement beyond the record's slot count are not used.
        for (std::int32_t i = 0; i < record.materialSlotCount; ++i) {
            const auto slot = instance.materialIds.find(i);
            if (slot == instance.materialIds.end()) {
                message(util::fromOSNarrow(INCONSISTENCY));
                gnrx::LogFormatter(gnr::LOG_WARNING, INCONSISTENCY_LOG) % i;
                placed.addMaterial(mDefaultMaterial);
                continue;
            }
            const auto material = mMaterials.find(slot->second);
            placed.addMaterial(material != mMaterials.end() ? material->second : mDefaultMaterial);
        }
        // Added after the loop, so it lands at index materialSlotCount, which is where the faces
        // with the default slot point.
        if (record.appendDefaultMaterial)
            placed.addMaterial(mDefaultMaterial);
        std::wstring warnings;
        std::shared_ptr<gnrx::Mesh> mesh = placed.createSharedAndReset(&warnings);
        if (!warnings.empty())
            message(std::move(warnings));
        geometry.addMesh(mesh);
    }
    std::wstring warnings;
    std::shared_ptr<gnrx::Geometry> made = geometry.createShared(&warnings);
    if (!warnings.empty())
        message(std::move(warnings));
    results.push_back(made);
}
