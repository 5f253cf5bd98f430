#pragma once

#include "scenelayer/AttributeManager.h"
#include "scenelayer/MaterialDefinition.h"

#include "common/atlas/AtlasLayout.h"
#include "gnrx/BoundingBox.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class JsonWriter;

namespace i3s {

class CoordinateSystem;
class StoreTree;
class Writer;

// What one layer stores apart from its header: attributes, the material registry and the
// counters geometries, shared resources and textures take their ids from.
class Store {
public:
    // `layerFolder` is relative to the writer's root and empty or ending with "/". The tree kind:
    // 0 a list, 1 an octree, any other value an R-tree.
    Store(CoordinateSystem* coordinateSystem, std::wstring layerFolder, std::string layerName, std::int32_t maxDepth,
          std::int32_t treeKind = 2);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store();

    std::int32_t getMaxDepth() const { return mMaxDepth; }
    const std::array<std::uint8_t, 16>& getId() const { return mId; }
    CoordinateSystem* getCoordinateSystem() const { return mCoordinateSystem; }
    const std::wstring& getLayerFolder() const { return mLayerFolder; }
    // The "name" of the layer document, UTF-8.
    const std::string& getLayerName() const { return mLayerName; }

    // The current geometry id (from 1); the counter moves on.
    std::uint64_t takeGeometryId() { return mGeometryCounter++; }
    // The next shared resource or texture id (from 1).
    std::uint64_t nextResourceId() { return ++mResourceCounter; }

    StoreTree& getTree() { return *mTree; }
    // The root's box with both corners converted and their y values exchanged.
    gnrx::BoundingBox getExtent();
    // The "store" object (its key written by the caller), then every node document, then the
    // root's document again as "nodes/root". The nodes must be numbered.
    void serialize(JsonWriter& json, Writer& writer);
    // The CRS URI of the coordinate system's authority and wkid.
    std::string getCrsUri() const;
    // The layer's version text, which every node document repeats.
    const std::string& getVersion() const { return mVersion; }
    void setVersion(std::string version) { mVersion = std::move(version); }

    AttributeManager& getAttributeManager() { return *mAttributeManager; }
    const AttributeManager& getAttributeManager() const { return *mAttributeManager; }
    // The index of the key, registered at the end when new.
    std::uint64_t registerMaterial(const MaterialDefinitionKey& key);
    // Position i holds the key of index i.
    std::vector<MaterialDefinitionKey> getMaterialKeys() const;
    const common::TextureAtlas::MaterialComparator& getMaterialComparator() const { return *mComparator; }

private:
    std::int32_t mMaxDepth;
    std::array<std::uint8_t, 16> mId{};
    CoordinateSystem* mCoordinateSystem;
    std::wstring mLayerFolder;
    std::string mLayerName;
    std::string mVersion;
    std::uint64_t mGeometryCounter = 1;
    std::uint64_t mResourceCounter = 0;
    std::unique_ptr<StoreTree> mTree; // released last
    std::unique_ptr<AttributeManager> mAttributeManager;
    std::map<MaterialDefinitionKey, std::uint64_t> mRegistry;
    std::unique_ptr<common::TextureAtlas::MaterialComparator> mComparator;
};

} // namespace i3s
