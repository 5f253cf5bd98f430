/*
 * Finds the first triangle a ray meets in a triangle soup, and tests single triangles against
 * boxes. The constructor copies the triangles into a vector and builds a search tree over it; a
 * query then turns the tree's answer into a ray parameter and a triangle number. The box test is
 * independent of that state and calculates in rational numbers.
 */
#include "cgaltest/RayOracles.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Cartesian.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Exact_rational.h>

#include <limits>

namespace cgaltest {

namespace {
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using P3 = Kernel::Point_3;
using T3 = Kernel::Triangle_3;
using Iterator = std::vector<T3>::const_iterator;
using Primitive = CGAL::AABB_triangle_primitive<Kernel, Iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Primitive>>;
using ExactKernel = CGAL::Cartesian<CGAL::Exact_rational>;
} // namespace

// The tree stores iterators into the vector, so the triangles must not be added to, removed or
// reallocated after it is built.
struct TriangleSoupRays::Impl {
    std::vector<T3> triangles;
    std::unique_ptr<Tree> tree;
};

TriangleSoupRays::TriangleSoupRays(const std::vector<std::array<double, 3>>& points,
                                   const std::vector<std::uint32_t>& triangles)
    : mImpl(std::make_unique<Impl>()) {
    mImpl->triangles.reserve(triangles.size() / 3);
    const auto p = [&](std::uint32_t i) { return P3(points[i][0], points[i][1], points[i][2]); };
    // Triangles are stored in input order, so position k holds the corners from indices 3k to 3k +
    // 2; this is what makes the reported triangle number meaningful. An incomplete last triple is
    // skipped.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
        mImpl->triangles.emplace_back(p(triangles[i]), p(triangles[i + 1]), p(triangles[i + 2]));
    mImpl->tree = std::make_unique<Tree>(mImpl->triangles.cbegin(), mImpl->triangles.cend());
    // CGAL would otherwise build the tree at the first query; doing it here puts that cost into
    // construction.
    mImpl->tree->build();
}

TriangleSoupRays::~TriangleSoupRays() = default;

// The parameter t is in units of the direction's length, so d need not be normalized but must not
// be zero. From the origin with d = (0,0,2), a hit at z = 6 gives 6 * 2 / 4 = 3. A miss gives an
// empty optional.
std::optional<TriangleSoupRays::Hit> TriangleSoupRays::firstHit(const std::array<double, 3>& o,
                                                                const std::array<double, 3>& d) const {
    const P3 origin(o[0], o[1], o[2]);
    const Kernel::Vector_3 direction(d[0], d[1], d[2]);
    const Kernel::Ray_3 ray(origin, direction);
    const auto hit = mImpl->tree->first_intersection(ray);
    if (!hit)
        return std::nullopt;
    const auto parameter = [&](const P3& q) { return ((q - origin) * direction) / direction.squared_length(); };
    double t = std::numeric_limits<double>::infinity();
    // The pointer form of boost::get yields null when the intersection holds the other type, so
    // the branches select by type.
    if (const P3* q = boost::get<P3>(&hit->first)) {
        t = parameter(*q);
    } else if (const Kernel::Segment_3* s = boost::get<Kernel::Segment_3>(&hit->first)) {
        // A ray in the plane of a triangle meets it along a segment. Its ends come in no assumed
        // order, so the smaller parameter is the entry.
        t = std::min(parameter(s->source()), parameter(s->target()));
    }
    // The tree returns an iterator into the vector; its distance from the start is the triangle
    // number.
    return Hit{t, static_cast<std::size_t>(hit->second - mImpl->triangles.cbegin())};
}

// Doubles become rationals without loss, so near misses are decided without rounding. Touching the
// box counts as meeting it, and so does a triangle wholly inside.
bool triangleMeetsBox(const std::array<std::array<double, 3>, 3>& triangle, const std::array<double, 3>& lo,
                      const std::array<double, 3>& hi) {
    using EP = ExactKernel::Point_3;
    const auto p = [](const std::array<double, 3>& q) { return EP(q[0], q[1], q[2]); };
    const ExactKernel::Triangle_3 t(p(triangle[0]), p(triangle[1]), p(triangle[2]));
    const ExactKernel::Iso_cuboid_3 box(p(lo), p(hi));
    return CGAL::do_intersect(t, box);
}

} // namespace cgaltest
