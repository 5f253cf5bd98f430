#pragma once

#include "common/atlas/AtlasLayout.h"
#include "common/atlas/AtlasTextures.h"

#include <array>
#include <map>
#include <memory>
#include <utility>

namespace gnrx {
class Material;
class Mesh;
} // namespace gnrx

namespace i3s {

// Orders materials as the atlas groups them. Copies share one comparator, whose texture cache
// keeps the materials compared alive only by address: they must outlive it.
struct MaterialOrder {
    std::shared_ptr<common::TextureAtlas::MaterialComparator> comparator;

    bool operator()(const std::shared_ptr<gnrx::Material>& a, const std::shared_ptr<gnrx::Material>& b) const {
        return comparator->compare(a.get(), b.get());
    }
};

// What a node's texture groups take of one mesh: its UV box (common::TextureAtlas::getUVBoundingBox)
// and texel scale (computeTexelScale). Plain values, so that nodes can carry them up the levels.
struct MeshTexels {
    std::array<double, 3> uvMin{};
    std::array<double, 3> uvMax{};
    std::pair<double, double> texelScale{0.0, 0.0};

    static MeshTexels of(const gnrx::Mesh& mesh);
};

// Per material of a node, where its texture landed in the node's atlas.
using RegionMap = std::map<std::shared_ptr<gnrx::Material>, common::TextureAtlas::UVMapping, MaterialOrder>;

} // namespace i3s
