#pragma once

// CGAL's random points on a triangle mesh, AABB-tree closest points and the inside test of a
// closed triangle mesh: the peers of scatter's draws in benchmarks. CGAL stays behind this header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace cgaltest {

// A triangle mesh loaded once (three indices per triangle) with its AABB tree and inside test.
class TriangleMeshQueries {
public:
    TriangleMeshQueries(const std::vector<std::array<double, 3>>& points, const std::vector<std::uint32_t>& triangles);
    ~TriangleMeshQueries();
    TriangleMeshQueries(const TriangleMeshQueries&) = delete;
    TriangleMeshQueries& operator=(const TriangleMeshQueries&) = delete;

    // Random_points_in_triangle_mesh_3 (seeded): count points, returned as their coordinate sum.
    double randomSurfacePoints(std::size_t count, unsigned seed) const;
    // The AABB tree's closest point to q.
    std::array<double, 3> closestPoint(const std::array<double, 3>& q) const;
    // Side_of_triangle_mesh: true for a point inside (or on) the closed mesh.
    bool inside(const std::array<double, 3>& q) const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace cgaltest
