#pragma once

#include "scenelayer/AttributeManager.h"
#include "scenelayer/JsonElement.h"
#include "scenelayer/NodeContent.h"

#include "gnrx/BoundingBox.h"
#include "util/OBB.h"

#include <cstdint>
#include <memory>
#include <string>

namespace i3s {

class FeatureData;
class SharedResource;
class Store;

// One node of a layer's level-of-detail tree with its content.
class TreeNode : public JsonElement {
public:
    explicit TreeNode(Store* store);
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;
    ~TreeNode() override;

    // Writes the members the node owns: its feature data (with the geometry buffer) and its shared
    // resource (with the texture files).
    void serialize(JsonWriter& json, Writer& writer, StatisticsList& statistics) override;
    // The layer's folder, "nodes/", the id and "/".
    std::wstring getFolder() const override;
    std::wstring getFileName() const override { return L"3dNodeIndexDocument.json"; }
    bool isSame(const TreeNode* other) const { return other == this; }

    // Makes the entry this node's content and grows the box by its mesh's bounds.
    void setContent(const NodeMeshEntry& entry);
    // Fitted to the content's vertices on the first call, then kept.
    const util::OBB<double>& getOBB();
    double getGeometricError() const;
    // The mean world length of one texture pixel (0 without texture or content), computed once.
    double getTextureError();

    Store* store;
    std::uint64_t id = 0;
    std::shared_ptr<SharedResource> sharedResource;
    std::shared_ptr<FeatureData> featureData;
    std::shared_ptr<AttributeManager::AttributeStorage> attributes;
    gnrx::BoundingBox box;
    double minError = 0.0;
    bool obbValid = false;
    util::OBB<double> obb;
    double textureError = -1.0;
};

// The fitted box in the node's form (edge vectors of 2 x half size along each axis).
util::OBB<double> fitOBB(const double* points, std::int32_t count);

} // namespace i3s
