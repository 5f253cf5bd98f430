#pragma once

#include "util/Mesh.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gnrtest {

// A mesh named "m" of the positions and faces (vertex index lists) with the hole list, its face
// normals computed.
inline std::unique_ptr<util::Mesh> meshOf(const std::vector<util::Vector3f>& v,
                                          const std::vector<std::vector<std::uint32_t>>& faces,
                                          const std::vector<std::uint32_t>& holes = {}) {
    std::vector<util::Mesh::Polygon> polygons;
    for (const std::vector<std::uint32_t>& f : faces)
        polygons.emplace_back(f);
    auto m = std::make_unique<util::Mesh>("m", v, polygons, holes);
    m->updateFaceNormals();
    return m;
}

} // namespace gnrtest
