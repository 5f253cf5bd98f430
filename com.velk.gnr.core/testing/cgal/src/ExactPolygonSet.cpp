/*
 * Wraps a CGAL polygon set on the exact kernel behind a private implementation, so users of the
 * class don't compile against CGAL. Input rings are cleaned of their closing point, given the
 * expected winding and joined into the set. The set operations then change this object in place
 * and leave a different operand untouched. Results stay exact until area rounds its sum to double.
 */
#include "cgaltest/ExactPolygonSet.h"

#include <CGAL/Boolean_set_operations_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Polygon_set_2.h>
#include <CGAL/Polygon_with_holes_2.h>

namespace cgaltest {

namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_2;
using Polygon = CGAL::Polygon_2<Kernel>;
using Polygon_with_holes = CGAL::Polygon_with_holes_2<Kernel>;
using Polygon_set = CGAL::Polygon_set_2<Kernel>;

// CGAL's set operations need counter-clockwise outer rings and clockwise holes, so the caller
// states the winding and a ring that differs is reversed. Rings with fewer than three points
// return unoriented, and callers must discard them.
Polygon toPolygon(const Ring& ring, bool counterClockwise) {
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

} // namespace

struct ExactPolygonSet::Impl {
    Polygon_set set;
};

ExactPolygonSet::ExactPolygonSet() : mImpl(std::make_unique<Impl>()) {}

// Polygons are joined one at a time, so overlapping input is counted once in the area. An outer
// ring with fewer than three points drops its holes too.
ExactPolygonSet::ExactPolygonSet(const std::vector<PolygonWithHoles>& polygons) : ExactPolygonSet() {
    for (const PolygonWithHoles& p : polygons) {
        const Polygon outer = toPolygon(p.outer, true);
        if (outer.size() < 3)
            continue;
        Polygon_with_holes withHoles(outer);
        for (const Ring& h : p.holes) {
            const Polygon hole = toPolygon(h, false);
            if (hole.size() >= 3)
                withHoles.add_hole(hole);
        }
        mImpl->set.join(withHoles);
    }
}

ExactPolygonSet::ExactPolygonSet(const ExactPolygonSet& other) : mImpl(std::make_unique<Impl>(*other.mImpl)) {}

// Copies the contents and keeps the existing allocation. The class declares no move operations, so
// moves fall back to copying and mImpl is never null.
ExactPolygonSet& ExactPolygonSet::operator=(const ExactPolygonSet& other) {
    *mImpl = *other.mImpl;
    return *this;
}

// Defined here because unique_ptr needs the complete Impl to delete it.
ExactPolygonSet::~ExactPolygonSet() = default;

void ExactPolygonSet::join(const ExactPolygonSet& other) {
    mImpl->set.join(other.mImpl->set);
}
void ExactPolygonSet::difference(const ExactPolygonSet& other) {
    mImpl->set.difference(other.mImpl->set);
}
void ExactPolygonSet::intersection(const ExactPolygonSet& other) {
    mImpl->set.intersection(other.mImpl->set);
}

void ExactPolygonSet::apply(SetOp op, const ExactPolygonSet& other) {
    switch (op) {
    case SetOp::Join:
        join(other);
        break;
    case SetOp::Difference:
        difference(other);
        break;
    case SetOp::Intersection:
        intersection(other);
        break;
    }
}

double ExactPolygonSet::area() const {
    std::vector<Polygon_with_holes> polygons;
    mImpl->set.polygons_with_holes(std::back_inserter(polygons));
    Kernel::FT sum = 0;
    for (const Polygon_with_holes& p : polygons) {
        // Clockwise holes have negative signed areas, so absolute values are used and holes
        // subtracted: a 10 by 10 square with a 2 by 2 hole gives 100 - 4 = 96.
        sum += CGAL::abs(p.outer_boundary().area());
        for (auto h = p.holes_begin(); h != p.holes_end(); ++h)
            sum -= CGAL::abs(h->area());
    }
    return CGAL::to_double(sum);
}

int ExactPolygonSet::orientedSide(double x, double y) const {
    switch (mImpl->set.oriented_side(Point(x, y))) {
    case CGAL::ON_POSITIVE_SIDE:
        return 1;
    case CGAL::ON_NEGATIVE_SIDE:
        return -1;
    // The remaining case is a point exactly on the boundary.
    default:
        return 0;
    }
}

std::size_t ExactPolygonSet::polygonCount() const {
    return mImpl->set.number_of_polygons_with_holes();
}

} // namespace cgaltest
