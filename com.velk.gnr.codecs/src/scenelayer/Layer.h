#pragma once

#include "scenelayer/JsonElement.h"
#include "scenelayer/MaterialDefinition.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class JsonWriter;

namespace i3s {

class CoordinateSystem;
class Store;
class TreeNode;

// At most NODES_PER_PAGE nodes; a node's index is 64 x number + its position.
struct NodePage {
    static constexpr std::size_t NODES_PER_PAGE = 64;

    std::vector<TreeNode*> nodes;
    std::uint64_t number = 0;
};

// The nodes of a tree on pages, breadth first: the root and its children first, then each node's
// children together on one page where they fit (a list of more than 64 spills over pages).
class NodePageList {
public:
    explicit NodePageList(TreeNode* root) : mRoot(root) {}
    // Fills the pages and sets every node's id.
    void build();
    const std::vector<NodePage>& getPages() const { return mPages; }

private:
    void append(TreeNode* node);
    std::size_t freePlaces(const NodePage& page) const { return NodePage::NODES_PER_PAGE - page.nodes.size(); }
    void newPage();

    TreeNode* mRoot;
    std::vector<NodePage> mPages;
};

// One scene layer: "3dSceneLayer.json" with its store, node tree and node pages, and
// "metadata.json".
class Layer final : public JsonElement {
public:
    // boost.uuid's entropy_error when the system's random source fails.
    Layer(std::string name, std::uint64_t index, std::int32_t maxDepth, CoordinateSystem* coordinateSystem);
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;
    ~Layer() override;

    // The layer document with every member it has written, then "metadata.json". A wkid that
    // does not start with a digit raises std::invalid_argument, one beyond 64 bits
    // std::out_of_range.
    void write(Writer& writer) override;
    void serialize(JsonWriter& json, Writer& writer, StatisticsList& statistics) override;
    std::wstring getFolder() const override { return L""; }
    std::wstring getFileName() const override { return L"3dSceneLayer.json"; }

    // Version-4 UUID text, lower case.
    const std::string& getId() const { return mId; }
    const std::string& getName() const { return mName; }
    std::uint64_t getIndex() const { return mIndex; }
    const std::shared_ptr<Store>& getStore() const { return mStore; }
    // The next feature id (from 1) and instance group id (from 0); the counters move on.
    std::uint64_t takeFeatureId() { return mNextFeatureId++; }
    std::uint64_t takeInstanceGroupId() { return mNextInstanceGroupId++; }

private:
    std::string mId;
    std::string mName;
    std::uint64_t mIndex;
    std::vector<std::string> mCapabilities;
    std::shared_ptr<Store> mStore;
    std::uint64_t mNextFeatureId = 1;
    std::uint64_t mNextInstanceGroupId = 0;
};

// The "spatialReference" number of a wkid text: its value when the text is all decimal digits,
// else 0 (a leading "-" too). Raises as util::stoull for a text without leading digits or a value
// beyond 64 bits.
std::uint64_t parseWkid(const std::wstring& wkid);

void writeMaterialDefinition(JsonWriter& json, const MaterialDefinitionKey& key);
// `key`: {"textureSetDefinitionId": set, "texCoord": 0}.
void writeTextureReference(JsonWriter& json, const char* key, std::int32_t set);
void writeTextureSetDefinition(JsonWriter& json, const char* format, std::uint32_t first);
void writeGeometryDefinition(JsonWriter& json);

} // namespace i3s
