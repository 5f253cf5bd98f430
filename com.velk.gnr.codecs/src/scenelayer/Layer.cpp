/*
 * Builds the layer document, its node pages and the metadata. The layer's serialize drives
 * everything: it numbers the nodes page by page, lets the store serialize itself, then writes the
 * definitions that nodes refer to by index. The order matters, because node ids must exist before
 * anything prints them, and building a node's texture registers a material key in the store that
 * is read back later. The free functions write single JSON objects and depend on each other
 * through fixed positions in the texture set list.
 */
#include "scenelayer/Layer.h"

#include "scenelayer/CoordinateSystem.h"
#include "scenelayer/I3sMesh.h"
#include "scenelayer/Store.h"
#include "scenelayer/StoreTree.h"
#include "scenelayer/TreeNode.h"

#include "common/JsonWriter.h"
#include "util/base/StringConversion.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cwctype>

namespace i3s {

namespace {

void writeString(JsonWriter& json, const std::string& text) {
    json.String(text.c_str(), static_cast<std::uint32_t>(text.size()));
}

// One node page document under "nodepages/".
class NodePageSerializer final : public JsonElement {
public:
    // Keeps references only, so the page list and the layer must outlive the serializer; it is
    // used as a temporary inside the loop over the pages.
    NodePageSerializer(const NodePage& page, const Layer& layer) : mPage(page), mLayer(layer) {}

    void serialize(JsonWriter& json, Writer&, StatisticsList&) override {
        json.StartObject();
        json.String("nodes").StartArray();
        for (TreeNode* node : mPage.nodes)
            node->writePageEntry(json);
        json.EndArray();
        json.EndObject();
    }
    std::wstring getFolder() const override { return mLayer.getFolder() + L"nodepages/"; }
    std::wstring getFileName() const override { return std::to_wstring(mPage.number) + L".json"; }

private:
    const NodePage& mPage;
    const Layer& mLayer;
};

} // namespace

// The number is the page's position in the list, so numbers stay without gaps even after build has
// dropped an empty last page.
void NodePageList::newPage() {
    NodePage page;
    page.number = mPages.size();
    mPages.push_back(std::move(page));
}

void NodePageList::append(TreeNode* node) {
    if (mPages.empty() || mPages.back().nodes.size() == NodePage::NODES_PER_PAGE)
        newPage();
    mPages.back().nodes.push_back(node);
}

// Siblings receive consecutive ids: a child list either fits on one page or runs on through
// append, which fills a page before opening the next. The queue holds placed nodes whose children
// are still to be placed, and leaves are not queued.
void NodePageList::build() {
    mPages.clear();
    std::deque<TreeNode*> queue;
    append(mRoot);
    for (const auto& child : mRoot->children) {
        append(child.get());
        if (!child->children.empty())
            queue.push_back(child.get());
    }
    while (!queue.empty()) {
        TreeNode* n = queue.front();
        // A list of more than 64 can't fit on any page, so it waits until a fresh page has been
        // opened and is then spread with append.
        if (n->children.size() > NodePage::NODES_PER_PAGE && mPages.back().nodes.empty()) {
            // The fresh page is dropped if the page before it can take the remainder. With 130
            // children the remainder is 2: given 2 free places there, the list fills them and
            // exactly two more pages, rather than two full pages and a third holding 2 nodes.
            if (mPages.size() >= 2 &&
                freePlaces(mPages[mPages.size() - 2]) >= n->children.size() % NodePage::NODES_PER_PAGE)
                mPages.pop_back();
            for (const auto& child : n->children) {
                append(child.get());
                if (!child->children.empty())
                    queue.push_back(child.get());
            }
            queue.pop_front();
        }
        std::deque<TreeNode*> local;
        while (!queue.empty()) {
            TreeNode* p = queue.front();
            // An empty page has 64 free places, so a list of up to 64 is placed at the latest
            // after the next newPage, and the outer loop makes progress.
            if (freePlaces(mPages.back()) < p->children.size())
                break;
            // Follows the descendants of p on the same page for as long as whole child lists fit,
            // which keeps a subtree together.
            local = {p};
            while (!local.empty()) {
                TreeNode* r = local.front();
                if (freePlaces(mPages.back()) < r->children.size())
                    break;
                for (const auto& child : r->children) {
                    mPages.back().nodes.push_back(child.get());
                    if (!child->children.empty())
                        local.push_back(child.get());
                }
                local.pop_front();
            }
            queue.pop_front();
            // What is left in local starts with the node whose children did not fit. The page is
            // closed for this round, and the leftovers join the end of the queue, behind nodes
            // already waiting.
            if (!local.empty())
                break;
        }
        queue.insert(queue.end(), local.begin(), local.end());
        // A page is opened only while some node still has children to place, so build leaves no
        // empty page at the end.
        if (!queue.empty())
            newPage();
    }
    // Ids come last because the page of a node is final only now. The node at position 5 of page 2
    // gets 64 x 2 + 5 = 133; partly filled pages leave gaps in the ids.
    for (const NodePage& page : mPages)
        for (std::size_t i = 0; i < page.nodes.size(); ++i)
            page.nodes[i]->id = NodePage::NODES_PER_PAGE * page.number + i;
}

// The sign is tested before the conversion, so "-1" gives 0 without reaching util::stoull. The
// digit test comes after it, so text such as "4326 x" is converted and then turned into 0, while
// an empty text, which would pass the digit test, has already raised.
std::uint64_t parseWkid(const std::wstring& wkid) {
    const auto first = std::find_if(wkid.begin(), wkid.end(), [](wchar_t c) { return !std::iswspace(c); });
    if (first != wkid.end() && *first == L'-')
        return 0;
    const std::uint64_t value = util::stoull(wkid);
    const bool digits = std::all_of(wkid.begin(), wkid.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    return digits ? value : 0;
}

void writeTextureReference(JsonWriter& json, const char* key, std::int32_t set) {
    json.String(key).StartObject();
    json.String("textureSetDefinitionId").Int(set);
    json.String("texCoord").Int(0);
    json.EndObject();
}

// The numbers given to writeTextureReference are positions in the "textureSetDefinitions" array of
// Layer::serialize, so both places must change together. Occlusion and metallic-roughness share
// set 2.
void writeMaterialDefinition(JsonWriter& json, const MaterialDefinitionKey& key) {
    json.StartObject();
    json.String("alphaMode").String(key.blend ? "blend" : "opaque");
    json.String("doubleSided").Bool(false);
    json.String("cullFace").String(key.cullBack ? "back" : "none");
    if (key.normal)
        writeTextureReference(json, "normalTexture", 4);
    if (key.occlusion)
        writeTextureReference(json, "occlusionTexture", 2);
    if (key.emissive)
        writeTextureReference(json, "emissiveTexture", 3);
    json.String("emissiveFactor").StartArray();
    // Pads to three numbers: an emissive factor of {0.5} is written as 0.5, 0, 0.
    for (std::size_t i = 0; i < 3; ++i)
        json.Double(i < key.emissiveFactor.size() ? key.emissiveFactor[i] : 0.0);
    json.EndArray();
    json.String("pbrMetallicRoughness").StartObject();
    json.String("baseColorFactor").StartArray().Double(1.0).Double(1.0).Double(1.0).Double(1.0).EndArray();
    // Kind 1 selects set 0, the jpg one; any other kind but 0 selects set 1, its png counterpart.
    if (key.baseColorKind != 0)
        writeTextureReference(json, "baseColorTexture", key.baseColorKind == 1 ? 0 : 1);
    if (key.metallicRoughness) {
        json.String("metallicFactor").Double(1.0);
        json.String("roughnessFactor").Double(1.0);
        writeTextureReference(json, "metallicRoughnessTexture", 2);
    } else {
        json.String("metallicFactor").Double(key.metallic);
        json.String("roughnessFactor").Double(key.roughness);
    }
    json.EndObject();
    json.EndObject();
}

// Each set lists an image in the given format and a dds one under the next number: first = 0 gives
// "0" and "0_0_1", first = 3 gives "0_0_3" and "0_0_4".
void writeTextureSetDefinition(JsonWriter& json, const char* format, std::uint32_t first) {
    const auto name = [first](std::uint32_t k) {
        return first + k == 0 ? std::string("0") : "0_0_" + std::to_string(first + k);
    };
    json.StartObject();
    json.String("formats").StartArray();
    json.StartObject().String("name");
    writeString(json, name(0));
    json.String("format").String(format).EndObject();
    json.StartObject().String("name");
    writeString(json, name(1));
    json.String("format").String("dds").EndObject();
    json.EndArray();
    json.String("atlas").Bool(true);
    json.EndObject();
}

void writeGeometryDefinition(JsonWriter& json) {
    json.StartObject();
    json.String("geometryBuffers").StartArray().StartObject();
    // Skips the 8-byte header with the vertex and feature count; the rows then follow in the order
    // of the sections in GeometryBufferLayout.
    json.String("offset").Uint(8);
    for (const BufferAttribute& row : vertexAttributes())
        writeGeometryBufferAttribute(json, row, "per-vertex");
    for (const BufferAttribute& row : featureAttributes())
        writeGeometryBufferAttribute(json, row, "per-feature");
    json.EndObject().EndArray();
    json.EndObject();
}

// The store is built from mName, not from the moved-from parameter; this works because mName is
// declared before mStore. The generated id also serves as the version, in the store and in the
// layer document.
Layer::Layer(std::string name, std::uint64_t index, std::int32_t maxDepth, CoordinateSystem* coordinateSystem)
    : mId(boost::uuids::to_string(boost::uuids::random_generator()())), mName(std::move(name)),
      mIndex(index), mCapabilities{"View"}, mStore(std::make_shared<Store>(coordinateSystem, L"", mName, maxDepth, 2)) {
    mStore->setVersion(mId);
}

Layer::~Layer() = default;

void Layer::write(Writer& writer) {
    JsonElement::write(writer);
    JsonWriter json;
    json.StartObject();
    // Counts the tree's nodes, since the highest id would be too large wherever pages have gaps.
    json.String("nodeCount").Uint(static_cast<std::uint32_t>(mStore->getTree().getRoot()->countNodes()));
    json.EndObject();
    writer.writeBinaryPlain(getFolder() + L"metadata.json", reinterpret_cast<const std::uint8_t*>(json.getString()),
                            json.getSize(), false);
}

void Layer::serialize(JsonWriter& json, Writer& writer, StatisticsList&) {
    CoordinateSystem& cs = *mStore->getCoordinateSystem();
    AttributeManager& attributes = mStore->getAttributeManager();
    // Parsed before any output, so a wkid that raises stops the layer before a member document
    // reaches the writer.
    const std::uint64_t wkid = parseWkid(cs.getWkid());
    TreeNode* root = mStore->getTree().getRoot();

    json.StartObject();
    json.String("id").Uint(0);
    json.String("href").String("./layers/0");
    json.String("layerType").String("3DObject");
    json.String("spatialReference").StartObject();
    json.String("wkid").Uint64(wkid);
    json.String("latestWkid").Uint64(wkid);
    json.EndObject();
    const gnrx::BoundingBox extent = mStore->getExtent();
    json.String("fullExtent").StartObject();
    const char* keys[6] = {"xmin", "ymin", "zmin", "xmax", "ymax", "zmax"};
    for (int i = 0; i < 3; ++i)
        json.String(keys[i]).Double(extent.getMin()[i]);
    for (int i = 0; i < 3; ++i)
        json.String(keys[3 + i]).Double(extent.getMax()[i]);
    json.EndObject();
    json.String("version");
    writeString(json, mId);
    json.String("name");
    writeString(json, mName);
    json.String("capabilities").StartArray();
    for (const std::string& c : mCapabilities)
        writeString(json, c);
    json.EndArray();
    json.String("fields").StartArray();
    attributes.writeFields(json);
    json.EndArray();
    json.String("attributeStorageInfo").StartArray();
    attributes.writeAttributeStorageInfo(json);
    json.EndArray();
    if (!attributes.getAttributes().empty()) {
        json.String("popupInfo").StartObject();
        json.String("fieldInfos").StartArray();
        attributes.writeFieldInfos(json);
        json.EndArray();
        json.String("showAttachments").Bool(true);
        json.String("title");
        writeString(json, "{" + attributes.getPopupTitleField() + "}");
        json.EndObject();
    }

    NodePageList pages(root);
    // Must precede the store and the pages: it sets the ids that go into shared material names and
    // "rootIndex".
    pages.build();
    json.String("store");
    mStore->serialize(json, writer);

    // Read after the store has been serialized, because MaterialDefinition registers its key only
    // when its texture is built.
    json.String("materialDefinitions").StartArray();
    for (const MaterialDefinitionKey& key : mStore->getMaterialKeys())
        writeMaterialDefinition(json, key);
    json.EndArray();
    json.String("textureSetDefinitions").StartArray();
    // The position in this array is the set id: 0 and 1 are the base colour as jpg or png, 2
    // occlusion and metallic-roughness, 3 emissive, 4 normal.
    writeTextureSetDefinition(json, "jpg", 0);
    writeTextureSetDefinition(json, "png", 0);
    writeTextureSetDefinition(json, "png", 3);
    writeTextureSetDefinition(json, "png", 6);
    writeTextureSetDefinition(json, "png", 9);
    json.EndArray();
    json.String("geometryDefinitions").StartArray();
    writeGeometryDefinition(json);
    json.EndArray();
    json.String("nodePages").StartObject();
    // Has to equal NodePage::NODES_PER_PAGE, as a reader finds a node by dividing its id by this
    // number.
    json.String("nodesPerPage").Uint(64);
    // Is 0 after build, which places the root first on page 0.
    json.String("rootIndex").Uint64(root->id);
    json.String("lodSelectionMetricType").String("maxScreenThresholdSQ");
    json.EndObject();
    for (const NodePage& page : pages.getPages())
        NodePageSerializer(page, *this).write(writer);
    json.String("statisticsInfo").StartArray();
    attributes.writeStatisticsInfo(json, writer, getFolder());
    json.EndArray();
    json.EndObject();
}

} // namespace i3s
