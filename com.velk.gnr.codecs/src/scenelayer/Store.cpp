#include "scenelayer/Store.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>

namespace i3s {

Store::Store(CoordinateSystem* coordinateSystem, std::wstring layerFolder, std::string layerName, std::int32_t maxDepth)
    : mMaxDepth(maxDepth), mCoordinateSystem(coordinateSystem), mLayerFolder(std::move(layerFolder)),
      mLayerName(std::move(layerName)), mAttributeManager(std::make_unique<AttributeManager>()),
      mComparator(std::make_unique<common::TextureAtlas::MaterialComparator>()) {
    const boost::uuids::uuid id = boost::uuids::random_generator()();
    std::copy(id.begin(), id.end(), mId.begin());
}

Store::~Store() = default;

std::uint64_t Store::registerMaterial(const MaterialDefinitionKey& key) {
    return mRegistry.emplace(key, mRegistry.size()).first->second;
}

std::vector<MaterialDefinitionKey> Store::getMaterialKeys() const {
    std::vector<MaterialDefinitionKey> keys(mRegistry.size());
    for (const auto& [key, index] : mRegistry)
        keys[index] = key;
    return keys;
}

} // namespace i3s
