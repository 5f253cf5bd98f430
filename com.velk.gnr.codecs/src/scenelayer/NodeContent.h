#pragma once

#include "scenelayer/AttributeManager.h"

#include "gnrx/BoundingBox.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace i3s {

class I3sMesh;
class MaterialDefinition;

// What one tree node receives of a content: one material group.
struct NodeMeshEntry {
    std::shared_ptr<I3sMesh> mesh;
    std::shared_ptr<AttributeManager::AttributeStorage> attributes;
    std::shared_ptr<MaterialDefinition> material;
};

// The encoded geometry of one or more initial shapes as the store trees see it.
class IMergeableNodeContent {
public:
    virtual ~IMergeableNodeContent();
    virtual void unite(const std::shared_ptr<IMergeableNodeContent>& other) = 0;
    // After the first call the content is finalized and can no longer be united into another.
    virtual std::vector<NodeMeshEntry> getMeshes() = 0;
    virtual const AttributeManager::ReportTypes& getReportTypes() const = 0;
    virtual std::uint64_t getEstimatedSize() const = 0;
    // Scene coordinates; uniting does not grow it.
    virtual const gnrx::BoundingBox& getBoundingBox() const = 0;

protected:
    IMergeableNodeContent() = default;
    IMergeableNodeContent(const IMergeableNodeContent&) = default;
    IMergeableNodeContent& operator=(const IMergeableNodeContent&) = default;
};

} // namespace i3s
