/*
 * Moves a ring inward by a distance d using its straight skeleton, and returns the resulting
 * rings: several where a narrow part splits, none where nothing is left.
 */
#include "cgaltest/SkeletonOffset.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/create_offset_polygons_2.h>

#include <boost/shared_ptr.hpp>

namespace cgaltest {

namespace {
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Polygon = CGAL::Polygon_2<Kernel>;
} // namespace

std::vector<Ring> interiorSkeletonOffset(const Ring& ring, double d) {
    Polygon polygon;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // Drops a closing point equal to the first, which would form an edge of zero length:
        // (0,0), (1,0), (1,1), (0,0) becomes three vertices.
        if (i + 1 == ring.size() && i > 0 && ring[i] == ring[0])
            break;
        polygon.push_back(Kernel::Point_2(ring[i][0], ring[i][1]));
    }
    std::vector<Ring> out;
    if (polygon.size() < 3)
        return out;
    // The skeleton construction requires a counterclockwise polygon, so a clockwise ring is
    // reversed and either direction is accepted.
    if (!polygon.is_counterclockwise_oriented())
        polygon.reverse_orientation();
    const auto offsets = CGAL::create_interior_skeleton_and_offset_polygons_2(d, polygon);
    for (const auto& p : offsets) {
        if (!p)
            continue;
        Ring r;
        for (auto v = p->vertices_begin(); v != p->vertices_end(); ++v)
            r.push_back({CGAL::to_double(v->x()), CGAL::to_double(v->y())});
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace cgaltest
