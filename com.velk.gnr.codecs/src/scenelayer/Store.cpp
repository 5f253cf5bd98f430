/*
 * Holds the state one layer's nodes share and writes the layer's "store" object with its node
 * documents. The constructor draws a random id and creates the tree for the requested kind;
 * materials registered later receive stable indexes. Serialization reads the tree's root for the
 * extent, writes the JSON header and then has the nodes write themselves. Contents and attributes
 * must therefore be complete before it starts.
 */
#include "scenelayer/Store.h"

#include "scenelayer/CoordinateSystem.h"
#include "scenelayer/I3sMesh.h"
#include "scenelayer/StoreTree.h"
#include "scenelayer/TreeNode.h"

#include "common/JsonWriter.h"
#include "util/base/StringConversion.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>

namespace i3s {

Store::Store(CoordinateSystem* coordinateSystem, std::wstring layerFolder, std::string layerName, std::int32_t maxDepth,
             std::int32_t treeKind)
    : mMaxDepth(maxDepth), mCoordinateSystem(coordinateSystem), mLayerFolder(std::move(layerFolder)),
      mLayerName(std::move(layerName)), mAttributeManager(std::make_unique<AttributeManager>()),
      mComparator(std::make_unique<common::TextureAtlas::MaterialComparator>()) {
    // Each store gets a fresh random UUID, kept as raw bytes and turned into text when serialized.
    const boost::uuids::uuid id = boost::uuids::random_generator()();
    std::copy(id.begin(), id.end(), mId.begin());
    // Created in the body because the tree receives this store: mTree is declared before the
    // attribute manager, so building it in the initializer list would run before that manager
    // exists.
    mTree = StoreTree::create(treeKind, this);
}

Store::~Store() = default;

std::uint64_t Store::registerMaterial(const MaterialDefinitionKey& key) {
    // The registry's size before insertion is the new index. For a known key emplace changes
    // nothing and returns the stored index, so registering A, B, A gives 0, 1, 0.
    return mRegistry.emplace(key, mRegistry.size()).first->second;
}

std::vector<MaterialDefinitionKey> Store::getMaterialKeys() const {
    std::vector<MaterialDefinitionKey> keys(mRegistry.size());
    // The map runs in key order, not in order of registration, so each key is placed by its index.
    // Indexes run without gaps from 0, which keeps the access in range.
    for (const auto& [key, index] : mRegistry)
        keys[index] = key;
    return keys;
}

gnrx::BoundingBox Store::getExtent() {
    // For the octree kind this call builds the tree when no root exists yet.
    const gnrx::BoundingBox& box = mTree->getRoot()->box;
    util::Vector3d lo;
    util::Vector3d hi;
    mCoordinateSystem->transformPoint(lo, util::Vector3d{box.getMin()[0], box.getMin()[1], box.getMin()[2]});
    mCoordinateSystem->transformPoint(hi, util::Vector3d{box.getMax()[0], box.getMax()[1], box.getMax()[2]});
    // If conversion gives y values 10 for lo and 4 for hi, the exchange makes 4 the minimum and 10
    // the maximum.
    std::swap(lo.y, hi.y);
    const double min[3] = {lo.x, lo.y, lo.z};
    const double max[3] = {hi.x, hi.y, hi.z};
    return gnrx::BoundingBox(min, max);
}

std::string Store::getCrsUri() const {
    // Authority EPSG with wkid 3857 ends the URI in "EPSG/0/3857".
    return "http://www.opengis.net/def/crs/" + util::toUTF8FromUTF16(mCoordinateSystem->getAuthority()) + "/0/" +
           util::toUTF8FromUTF16(mCoordinateSystem->getWkid());
}

namespace {

// Version of the store object and its encodings; the layer's own version text is the separate
// mVersion.
constexpr const char* VERSION = "1.8";

void writeString(JsonWriter& json, const std::string& text) {
    json.String(text.c_str(), static_cast<std::uint32_t>(text.size()));
}

} // namespace

void Store::serialize(JsonWriter& json, Writer& writer) {
    boost::uuids::uuid uuid{};
    std::copy(mId.begin(), mId.end(), uuid.begin());
    json.StartObject();
    json.String("id");
    writeString(json, boost::uuids::to_string(uuid));
    json.String("profile").String("meshpyramids");
    json.String("resourcePattern").StartArray();
    json.String("3dNodeIndexDocument").String("SharedResource").String("Geometry").String("Texture");
    // Listed only when attributes are already registered at this point.
    if (!mAttributeManager->getAttributes().empty())
        json.String("Attributes");
    json.EndArray();
    json.String("rootNode").String("./nodes/root");
    json.String("version").String(VERSION);
    const gnrx::BoundingBox extent = getExtent();
    json.String("extent").StartArray();
    // Four numbers: minimum x and y, then maximum x and y. The z range is left out.
    json.Double(extent.getMin()[0]).Double(extent.getMin()[1]).Double(extent.getMax()[0]).Double(extent.getMax()[1]);
    json.EndArray();
    const std::string crs = getCrsUri();
    json.String("indexCRS");
    writeString(json, crs);
    json.String("vertexCRS");
    writeString(json, crs);
    json.String("normalReferenceFrame");
    writeString(json, mCoordinateSystem->getNormalReferenceFrame());
    const std::string documents = std::string("application/vnd.velk.i3s.json+gzip; version=") + VERSION;
    json.String("nidEncoding");
    writeString(json, documents);
    json.String("featureEncoding");
    writeString(json, documents);
    json.String("geometryEncoding");
    writeString(json, std::string("application/octet-stream+gzip; version=") + VERSION);
    json.String("textureEncoding").StartArray().String("image/jpeg").String("image/png").String("image/vnd-ms.dds");
    json.EndArray();
    json.String("lodType").String("MeshPyramid");
    json.String("lodModel").String("node-switching");
    json.String("defaultGeometrySchema");
    writeDefaultGeometrySchema(json);
    json.EndObject();

    // The store object is finished before any node is written, so the nodes' output does not
    // interleave with it.
    TreeNode& root = *mTree->getRoot();
    root.write(writer);
    // A separate JsonWriter keeps the root's second document out of the caller's JSON. Its path
    // matches the "rootNode" reference written above.
    JsonWriter copy;
    StatisticsList statistics;
    TreeNode::writeNodeIndexDocument(root, copy, writer, statistics, true);
    writer.writeText(mLayerFolder + L"nodes/root/3dNodeIndexDocument.json",
                     std::string(copy.getString(), copy.getSize()), statistics);
}

} // namespace i3s
