#include "scenelayer/MeshTexelCache.h"

#include "common/atlas/AtlasLayout.h"

namespace i3s {

const MeshTexelCache::Entry& MeshTexelCache::get(const std::shared_ptr<gnrx::Mesh>& mesh) {
    const auto [at, added] = mSlots.try_emplace(mesh.get());
    Slot& s = at->second;
    // The weak pointer holds its control block, so no other mesh can share it: the same owner is
    // the same, living mesh.
    if (added || s.mesh.owner_before(mesh) || mesh.owner_before(s.mesh)) {
        s.mesh = mesh;
        s.entry.uvBox = common::TextureAtlas::getUVBoundingBox(*mesh);
        s.entry.texelScale = common::TextureAtlas::computeTexelScale(*mesh);
    }
    return s.entry;
}

} // namespace i3s
