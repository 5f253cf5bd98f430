#pragma once

// CGAL's answers for the toolbox's ray and region tests: the first hit of a ray on a triangle
// soup through an AABB tree, and the exact meeting of a triangle with an axis-aligned box. CGAL
// stays behind this header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace cgaltest {

// A triangle soup (three indices per triangle) in CGAL's AABB tree over the exact-predicates
// kernel; the tree is built by the constructor.
class TriangleSoupRays {
public:
    TriangleSoupRays(const std::vector<std::array<double, 3>>& points, const std::vector<std::uint32_t>& triangles);
    ~TriangleSoupRays();
    TriangleSoupRays(const TriangleSoupRays&) = delete;
    TriangleSoupRays& operator=(const TriangleSoupRays&) = delete;

    struct Hit {
        double t = 0;             // ray parameter of the hit point, (p - o) . d / (d . d)
        std::size_t triangle = 0; // index of the triangle hit
    };
    // first_intersection of the ray from o along d (a ray lying in a triangle's plane meets it at
    // the segment's nearer end); nothing for a miss.
    std::optional<Hit> firstHit(const std::array<double, 3>& o, const std::array<double, 3>& d) const;

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// do_intersect of the Triangle_3 and the Iso_cuboid_3 from lo to hi over an exact rational kernel
// (the inputs taken exactly): touching counts.
bool triangleMeetsBox(const std::array<std::array<double, 3>, 3>& triangle, const std::array<double, 3>& lo,
                      const std::array<double, 3>& hi);

} // namespace cgaltest
