#pragma once

#include "common/atlas/AtlasLayout.h"
#include "common/atlas/AtlasTextures.h"

#include <map>
#include <memory>

namespace gnrx {
class Material;
}

namespace i3s {

// Orders materials as the atlas groups them. Copies share one comparator, whose texture cache
// keeps the materials compared alive only by address: they must outlive it.
struct MaterialOrder {
    std::shared_ptr<common::TextureAtlas::MaterialComparator> comparator;

    bool operator()(const std::shared_ptr<gnrx::Material>& a, const std::shared_ptr<gnrx::Material>& b) const {
        return comparator->compare(a.get(), b.get());
    }
};

// Per material of a node, where its texture landed in the node's atlas.
using RegionMap = std::map<std::shared_ptr<gnrx::Material>, common::TextureAtlas::UVMapping, MaterialOrder>;

} // namespace i3s
