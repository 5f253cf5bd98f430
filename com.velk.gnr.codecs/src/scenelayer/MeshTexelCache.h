#pragma once

#include "gnrx/BoundingBox.h"

#include <memory>
#include <unordered_map>
#include <utility>

namespace gnrx {
class Mesh;
}

namespace i3s {

// The UV box and the texel scale of each mesh, computed once for every node and level that
// groups the mesh's textures (common::TextureAtlas::getUVBoundingBox and computeTexelScale: the
// same values). Meshes do not change. An entry keeps its mesh's control block, not the mesh: it
// answers only for that mesh, and a mesh that took a dead one's address is computed anew. Used
// on one thread.
class MeshTexelCache {
public:
    struct Entry {
        gnrx::BoundingBox uvBox;
        std::pair<double, double> texelScale{0.0, 0.0};
    };

    const Entry& get(const std::shared_ptr<gnrx::Mesh>& mesh);
    std::size_t size() const { return mSlots.size(); }

private:
    struct Slot {
        std::weak_ptr<gnrx::Mesh> mesh;
        Entry entry;
    };

    std::unordered_map<const gnrx::Mesh*, Slot> mSlots;
};

} // namespace i3s
