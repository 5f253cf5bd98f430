#include "occlusion/OccluderMeshCaches.h"

#include "occlusion/VertexOffsetDirections.h"

#include "util/TriangleMesh.h"
#include "util/base/HashCombine.h"

#include <cmath>
#include <functional>

namespace core {

std::size_t OffsetDirectionCache::KeyHash::operator()(const Key& k) const {
    // + 0.0f folds -0.0 into 0.0, so equal ratios hash alike.
    std::size_t h = std::hash<const void*>()(k.mesh.get());
    util::hashCombine(h, std::hash<float>()(k.ry + 0.0f));
    util::hashCombine(h, std::hash<float>()(k.rz + 0.0f));
    return h;
}

std::shared_ptr<const OffsetDirections> OffsetDirectionCache::get(const std::shared_ptr<util::TriangleMesh>& mesh,
                                                                  const std::array<float, 3>& scale) {
    const float ry = std::nearbyint(scale[0] * 100000.0f / scale[1]);
    const float rz = std::nearbyint(scale[0] * 100000.0f / scale[2]);
    Key key{mesh, ry, rz};
    const auto it = mEntries.find(key);
    if (it != mEntries.end())
        return it->second;
    std::vector<float> positions = mesh->vertices;
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3) {
        positions[i] *= scale[0];
        positions[i + 1] *= scale[1];
        positions[i + 2] *= scale[2];
    }
    auto directions = std::make_shared<OffsetDirections>();
    std::vector<float> faceNormals;
    std::vector<float> cornerAngles;
    computeVertexOffsetDirections(positions, mesh->indices, *directions, faceNormals, cornerAngles);
    correctVertexOffsetDirections(positions, mesh->indices, faceNormals, cornerAngles, *directions);
    std::shared_ptr<const OffsetDirections> result = std::move(directions);
    mEntries.emplace(std::move(key), result);
    return result;
}

} // namespace core
