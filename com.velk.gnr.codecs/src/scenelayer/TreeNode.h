#pragma once

#include "scenelayer/AttributeManager.h"
#include "scenelayer/JsonElement.h"
#include "scenelayer/NodeContent.h"

#include "gnrx/BoundingBox.h"
#include "util/OBB.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace i3s {

class FeatureData;
class MaterialDefinition;
class SharedResource;
class Store;

// One node of a layer's level-of-detail tree with its content.
class TreeNode : public JsonElement {
public:
    explicit TreeNode(Store* store);
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;
    ~TreeNode() override;

    // The node index document; with it the members the node owns (shared resource with the
    // texture files, attribute buffers, feature data with the geometry buffer), then the whole
    // subtree's documents, and the statistics record when the writer logs.
    void serialize(JsonWriter& json, Writer& writer, StatisticsList& statistics) override;
    // The document of `node`; with the root flag "id" is "root", and neither the children nor a
    // statistics record are written.
    static void writeNodeIndexDocument(TreeNode& node, JsonWriter& json, Writer& writer, StatisticsList& statistics,
                                       bool isRoot);
    // One node reference object.
    void writeReference(JsonWriter& json);
    // One entry of a node page.
    void writePageEntry(JsonWriter& json);
    // The layer's folder, "nodes/", the id and "/".
    std::wstring getFolder() const override;
    std::wstring getFileName() const override { return L"3dNodeIndexDocument.json"; }
    bool isSame(const TreeNode* other) const { return other == this; }

    // Errors above this are written as it; a node with no error gets it.
    static constexpr double MAX_ERROR = 50000000.0;
    // The geometry buffer size above which a merged content is thinned.
    static constexpr std::uint64_t CONTENT_BUDGET = 0x200000;

    // Links the child below this node (its subtree renumbered) and grows the boxes up to the root.
    void addChild(std::unique_ptr<TreeNode> child);
    // Makes the entry this node's content and grows the boxes up to the root by its mesh's bounds.
    void setContent(const NodeMeshEntry& entry);
    // The level-of-detail pass over the subtree, children first.
    void finalize();
    // A node without content and with children takes the union of their contents.
    void buildLodContent();
    // Thins an oversized merged content; a node that holds its subtree completely within the
    // budget at or below the store's depth limit drops its children.
    void reduceContent();
    // Chains nodes above a child whose error is far below this node's, each about doubling it.
    void insertIntermediateNodes();

    // Fitted to the children's box corners and the content's vertices on the first call, then kept.
    const util::OBB<double>& getOBB();
    // The largest of the own content's error / 45, the children's errors and minError.
    double getGeometricError() const;
    // The mean world length of one texture pixel (0 without texture or content), computed once.
    double getTextureError();
    // The box diameter times min(1 / E, 1 / T), at most MAX_ERROR (MAX_ERROR when E = T = 0).
    double getMaxError();
    std::uint64_t countNodes() const;
    // A leaf's attribute features; else the union of the children's.
    std::set<std::uint64_t> getFeatureIds() const;
    // The size of getFeatureIds, counted on the first call (after finalisation), then kept.
    std::uint64_t getFeatureCount();

    Store* store;
    std::uint64_t id = 0;
    TreeNode* parent = nullptr;
    std::uint64_t level = 1;
    std::vector<std::unique_ptr<TreeNode>> children;
    std::shared_ptr<SharedResource> sharedResource;
    std::shared_ptr<FeatureData> featureData;
    std::shared_ptr<AttributeManager::AttributeStorage> attributes;
    gnrx::BoundingBox box;
    double minError = 0.0;
    bool obbValid = false;
    util::OBB<double> obb;
    double textureError = -1.0;

private:
    std::uint64_t mFeatureCount = 0;
    bool mFeatureCountValid = false;

    struct Sphere {
        double centre[3];
        double radius;
    };
    // "mbs" and "obb" of the node; answers the sphere.
    Sphere writeBoundingVolumes(JsonWriter& json);
    void writeOBB(JsonWriter& json, const double centre[3]);
    // The material when the node has a shared resource with one.
    MaterialDefinition* getMaterial() const;
    void growBox(const gnrx::BoundingBox& added);
    void setLevel(std::uint64_t newLevel);
    bool hasReducedBelow() const;
    // min(1 / E, 1 / T); infinite when both are 0.
    double errorReciprocal();
};

// The fitted box in the node's form (edge vectors of 2 x half size along each axis).
util::OBB<double> fitOBB(const double* points, std::int32_t count);

} // namespace i3s
