#pragma once

// Meshes shared by several benchmarks.
#include "util/Mesh.h"
#include "util/PolygonMath.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace benchmesh {

// A unit box whose six sides are split into g x g quads (shared vertices), wound outwards.
inline util::Mesh gridBox(int g) {
    using util::Vector3f;
    std::vector<Vector3f> v;
    std::vector<util::Mesh::Polygon> faces;
    std::map<std::array<int, 3>, std::uint32_t> ids;
    const auto vertex = [&](int x, int y, int z) {
        const std::array<int, 3> key{x, y, z};
        const auto found = ids.find(key);
        if (found != ids.end())
            return found->second;
        const auto id = static_cast<std::uint32_t>(v.size());
        v.push_back({float(x) / g, float(y) / g, float(z) / g});
        ids.emplace(key, id);
        return id;
    };
    // For each axis and side: the quad (a, b) of the other two axes.
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            for (int a = 0; a < g; ++a) {
                for (int b = 0; b < g; ++b) {
                    const auto at = [&](int da, int db) {
                        int c[3];
                        c[axis] = side * g;
                        c[(axis + 1) % 3] = a + da;
                        c[(axis + 2) % 3] = b + db;
                        return vertex(c[0], c[1], c[2]);
                    };
                    std::vector<std::uint32_t> q = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
                    if (side == 0)
                        q = {q[3], q[2], q[1], q[0]};
                    util::Mesh::Polygon p(q);
                    util::computePolygonNormal(v, &p.indices, p.normal);
                    faces.push_back(p);
                }
            }
        }
    }
    return util::Mesh("box", v, faces);
}

} // namespace benchmesh
