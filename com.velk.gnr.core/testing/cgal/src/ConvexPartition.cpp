/*
 * Converts plain rings to CGAL polygons, runs one of two convex decompositions and converts the
 * parts back to rings of doubles. Both entry points share the conversion templates but use
 * different kernels. Greene's partition works on the input vertices, so inexact constructions are
 * enough there, while the triangulation runs on exact ones. Outer rings with fewer than three
 * points give an empty result.
 */
#include "cgaltest/ConvexPartition.h"

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Partition_traits_2.h>
#include <CGAL/Polygon_triangulation_decomposition_2.h>
#include <CGAL/Polygon_with_holes_2.h>
#include <CGAL/partition_2.h>

#include <iterator>
#include <list>

namespace cgaltest {

namespace {

// A template because the partition traits and the exact kernel have different polygon types. The
// last point is dropped if it equals the first, so A, B, C, A becomes three vertices. Orientation
// is tested only from three vertices on, and a ring of the wrong winding is reversed.
template <class Polygon> Polygon toPolygon(const Ring& ring, bool counterClockwise) {
    using Point = typename Polygon::Point_2;
    Polygon polygon;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (i + 1 == ring.size() && i > 0 && ring[i] == ring[0])
            break;
        polygon.push_back(Point(ring[i][0], ring[i][1]));
    }
    if (polygon.size() >= 3 && polygon.is_counterclockwise_oriented() != counterClockwise)
        polygon.reverse_orientation();
    return polygon;
}

// Coordinates from the exact kernel are rounded to double here.
template <class Polygon> Ring toRing(const Polygon& polygon) {
    Ring ring;
    for (auto v = polygon.vertices_begin(); v != polygon.vertices_end(); ++v)
        ring.push_back({CGAL::to_double(v->x()), CGAL::to_double(v->y())});
    return ring;
}

} // namespace

std::vector<Ring> approxConvexPartition(const Ring& ring) {
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Traits = CGAL::Partition_traits_2<Kernel>;
    using Polygon = Traits::Polygon_2;
    // Greene's algorithm requires counter-clockwise vertices, hence the forced winding.
    const Polygon polygon = toPolygon<Polygon>(ring, true);
    std::vector<Ring> parts;
    if (polygon.size() < 3)
        return parts;
    std::list<Polygon> partition;
    CGAL::greene_approx_convex_partition_2(polygon.vertices_begin(), polygon.vertices_end(),
                                           std::back_inserter(partition), Traits());
    for (const Polygon& part : partition)
        parts.push_back(toRing(part));
    return parts;
}

std::vector<Ring> triangulationDecomposition(const PolygonWithHoles& polygon) {
    using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
    using Polygon = CGAL::Polygon_2<Kernel>;
    using PolygonWithHoles2 = CGAL::Polygon_with_holes_2<Kernel>;
    std::vector<Ring> parts;
    const Polygon outer = toPolygon<Polygon>(polygon.outer, true);
    if (outer.size() < 3)
        return parts;
    PolygonWithHoles2 withHoles(outer);
    for (const Ring& h : polygon.holes) {
        // Holes are wound clockwise, opposite to the outer ring, as CGAL expects. Those with fewer
        // than three points are skipped.
        const Polygon hole = toPolygon<Polygon>(h, false);
        if (hole.size() >= 3)
            withHoles.add_hole(hole);
    }
    std::vector<Polygon> decomposition;
    CGAL::Polygon_triangulation_decomposition_2<Kernel> decompose;
    decompose(withHoles, std::back_inserter(decomposition));
    for (const Polygon& part : decomposition)
        parts.push_back(toRing(part));
    return parts;
}

} // namespace cgaltest
