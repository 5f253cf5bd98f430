#pragma once

// The encoded geometry of one initial shape for one layer: its features with their prepared
// instances and reports, united with other contents by the store tree and grouped by material
// into node meshes when the tree asks for them.

#include "scenelayer/NodeContent.h"

#include "gnr/Attributable.h"
#include "gnrx/BoundingBox.h"
#include "gnrx/EncodePreparator.h"
#include "gnrx/Reports.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace gnr {
class AttributeMap;
class Cache;
} // namespace gnr

namespace gnrx {
class InitialShape;
class Material;
class Shape;
} // namespace gnrx

namespace i3s {
class Layer;
class Store;
} // namespace i3s

class I3SEncoderContext;

// Strict weak order of the materials one node mesh may share: untextured first, then by diffuse
// texture pixel format, opaque before transparent, then reflectivity, shininess and specular
// colour. Diffuse colour, opacity value and texture identity do not separate materials.
struct MaterialGroupOrder {
    bool operator()(const std::shared_ptr<gnrx::Material>& a, const std::shared_ptr<gnrx::Material>& b) const;
};

class MergeableNodeContent final : public i3s::IMergeableNodeContent {
public:
    using InstanceList = std::vector<gnrx::EncodePreparator::FinalizedInstance>;

    // The context supplies the name preparator, its namespaces, the preparation flags and the
    // callbacks; the layer the feature and instance group counters.
    MergeableNodeContent(gnr::Cache* cache, I3SEncoderContext& context, bool backfaceCulling, i3s::Layer& layer);
    ~MergeableNodeContent() override;

    // One feature of one generated leaf shape.
    void addLeafShape(const std::shared_ptr<gnrx::Shape>& shape, std::size_t initialShapeIndex,
                      const gnr::AttributeMap* initialShapeAttributes, const std::shared_ptr<gnrx::Reports>& reports);
    // One feature of the initial shape's own geometry.
    void addInitialShape(const gnrx::InitialShape& initialShape, std::size_t initialShapeIndex,
                         const std::shared_ptr<gnrx::Reports>& reports);
    // One feature of what the shared preparator collected; nothing when it collected nothing. The
    // shared preparator is released either way.
    void addPreparedShapes(std::size_t initialShapeIndex, const std::shared_ptr<gnrx::Reports>& reports);
    // The shared preparator of the per-initial-shape mode, created on first use.
    gnrx::EncodePreparator& getSharedPreparator();
    // Drops what the shared preparator collected (after a fallback).
    void releaseSharedPreparator() { mSharedPreparator.reset(); }
    gnr::Cache* getCache() const { return mCache; }

    bool hasFeatures() const { return !mData->instancesByFeature.empty(); }
    void setStore(i3s::Store* store) { mStore = store; }

    // Raises "Cannot unite with mesh - only with shape possible" when the other is finalized.
    void unite(const std::shared_ptr<i3s::IMergeableNodeContent>& other) override;
    std::vector<i3s::NodeMeshEntry> getMeshes() override;
    const i3s::AttributeManager::ReportTypes& getReportTypes() const override { return mReportTypes; }
    std::uint64_t getEstimatedSize() const override;
    const gnrx::BoundingBox& getBoundingBox() const override { return mBoundingBox; }

    // The pixel area the content's textures take in one packed atlas.
    std::uint32_t estimateTextureArea() const;
    bool isFinalized() const { return mFinalized; }

private:
    struct Data {
        std::map<std::uint64_t, InstanceList> instancesByFeature;
        std::map<std::uint64_t, std::shared_ptr<gnrx::Reports>> reportsByFeature;
        std::map<std::uint64_t, std::uint64_t> initialShapeByFeature;
        std::vector<i3s::NodeMeshEntry> meshes;
    };

    std::shared_ptr<gnrx::EncodePreparator> newPreparator();
    std::uint64_t newFeature(std::size_t initialShapeIndex);
    void takeGeometry(gnrx::EncodePreparator& preparator, InstanceList& target);
    void addFeature(gnrx::EncodePreparator& preparator, std::size_t initialShapeIndex,
                    const std::shared_ptr<gnrx::Reports>& reports);
    // Raises "Two reports with same name cannot have different types" for a name seen as another
    // kind.
    void registerReportTypes(const std::shared_ptr<gnrx::Reports>& reports);
    void finalize();

    i3s::Store* mStore = nullptr;
    gnr::Cache* mCache;
    I3SEncoderContext& mContext;
    gnrx::BoundingBox mBoundingBox;
    i3s::AttributeManager::ReportTypes mReportTypes;
    bool mFinalized = false;
    i3s::Layer& mLayer;
    bool mBackfaceCulling;
    std::shared_ptr<gnrx::EncodePreparator> mSharedPreparator;
    std::unique_ptr<Data> mData;
};
