#pragma once

#include "scenelayer/AttributeManager.h"
#include "scenelayer/MaterialDefinition.h"

#include "common/atlas/AtlasLayout.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace i3s {

class CoordinateSystem;

// What one layer stores apart from its header: attributes, the material registry and the
// counters geometries, shared resources and textures take their ids from.
class Store {
public:
    // `layerFolder` is relative to the writer's root and empty or ending with "/".
    Store(CoordinateSystem* coordinateSystem, std::wstring layerFolder, std::string layerName, std::int32_t maxDepth);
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
    std::uint64_t mGeometryCounter = 1;
    std::uint64_t mResourceCounter = 0;
    std::unique_ptr<AttributeManager> mAttributeManager;
    std::map<MaterialDefinitionKey, std::uint64_t> mRegistry;
    std::unique_ptr<common::TextureAtlas::MaterialComparator> mComparator;
};

} // namespace i3s
