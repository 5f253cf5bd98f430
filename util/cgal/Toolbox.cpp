/*
 * Feeds height-carrying polygons to CGAL's 2D straight skeleton by dropping y, and puts the mean y
 * back on what is written out. Each entry point clears the output, runs its worker and clears
 * again on BrokenSkeleton or a CGAL failure, so a half-written result never reaches the caller.
 * The workers share one reader that refuses unusable rings before the skeleton is built. No state
 * is kept here between calls.
 */
#include "util/cgal/Toolbox.h"
#include "util/cgal/CgalSkeleton.h"

#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/assertions_behaviour.h>
#include <CGAL/create_offset_polygons_2.h>
#include <CGAL/create_straight_skeleton_2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace cgal {

namespace {

// Ȳ of the input, or false when a coordinate is not finite or there are fewer than 3 points.
bool readRing(const float* points, std::size_t count, bool reversed, std::vector<Point>& ring, float& yMean) {
    // Points are appended to the ring, so it must come in empty.
    if (!points || count < 3)
        return false;
    float sum = 0;
    for (std::size_t k = 0; k < count; ++k) {
        // With reversed set the last triple is read first: for count 4 and k = 0 the pointer
        // starts at float 9.
        const float* p = points + 3 * (reversed ? count - 1 - k : k);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            return false;
        ring.emplace_back(static_cast<double>(p[0]), static_cast<double>(p[2]));
        sum += p[1];
    }
    // Finite heights can still overflow the float sum; the mean is then infinite and the ring is
    // refused below.
    yMean = sum * (1.0f / static_cast<float>(count));
    return std::isfinite(yMean) && hasResolvableEdges(ring) && CGAL::is_simple_2(ring.begin(), ring.end(), Kernel());
}

// Signed area, positive for a counter-clockwise ring. In a concave ring the fan triangles outside
// it count negative and cancel. The corners (0,0), (2,0), (2,2), (0,2) give 2 + 2 = 4.
double fanArea(const Polygon& p) {
    if (p.size() < 3)
        return 0;
    const Point& v0 = p[0];
    double area = 0;
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        const double ax = p[i].x() - v0.x(), ay = p[i].y() - v0.y();
        const double bx = p[i + 1].x() - v0.x(), by = p[i + 1].y() - v0.y();
        area += (ax * by - ay * bx) / 2;
    }
    return area;
}

void offsetImpl(float distance, const float* points, std::size_t count, std::vector<float>& out) {
    std::vector<Point> ring;
    float yMean = 0;
    if (!std::isfinite(distance) || !readRing(points, count, false, ring, yMean))
        return;
    // The ring goes out in its given order and winding; only the heights are levelled.
    if (distance == 0) {
        for (const Point& p : ring)
            out.insert(out.end(), {static_cast<float>(p.x()), yMean, static_cast<float>(p.y())});
        return;
    }
    // CGAL needs a positive distance: the other side is the reversed ring's offset.
    const bool flip = distance < 0;
    if (flip)
        std::reverse(ring.begin(), ring.end());
    const double d = static_cast<double>(std::fabs(distance));
    const auto polygons =
        CGAL::create_interior_skeleton_and_offset_polygons_2(d, Polygon(ring.begin(), ring.end()), Kernel());
    const Polygon* chosen = nullptr;
    // Starting at the lowest double lets a polygon of negative area be chosen too; on equal areas
    // the first one stays.
    double best = -std::numeric_limits<double>::max();
    for (const auto& p : polygons) {
        if (!p)
            continue;
        const double a = fanArea(*p);
        if (a > best) {
            best = a;
            chosen = p.get();
        }
    }
    if (!chosen)
        return;
    // The chosen pointer refers into the list CGAL returned, so the corners are copied while that
    // list is alive.
    std::vector<Point> result(chosen->vertices_begin(), chosen->vertices_end());
    if (flip)
        std::reverse(result.begin(), result.end());
    for (const Point& p : result)
        out.insert(out.end(), {static_cast<float>(p.x()), yMean, static_cast<float>(p.y())});
}

void skeletonImpl(const float* points, std::size_t count, std::vector<float>& out) {
    std::vector<Point> ring;
    float yMean = 0;
    if (!readRing(points, count, true, ring, yMean))
        return;
    // Tested after the reversal, so the caller's ring must run clockwise in (x, z). The simplicity
    // test has already passed, which CGAL's orientation test requires.
    if (!(CGAL::orientation_2(ring.begin(), ring.end(), Kernel()) == CGAL::COUNTERCLOCKWISE))
        return;
    const SkeletonPtr s = CGAL::create_interior_straight_skeleton_2(ring.begin(), ring.end(), Kernel());
    if (!s)
        return;
    const SkeletonView view = makeSkeletonView(*s);
    const float inf = std::numeric_limits<float>::infinity();
    for (const SkeletonView::Face& f : view.faces) {
        int h = f.halfedge;
        // The limit on steps ends a walk whose prev links never lead back to the start.
        for (std::size_t steps = 0;; ++steps) {
            if (h < 0 || static_cast<std::size_t>(h) >= view.halfedges.size() || steps > view.halfedges.size())
                throw BrokenSkeleton();
            const int twin = view.halfedges[h].twin;
            const int sv = twin < 0 ? -1 : view.halfedges[twin].vertex;
            if (sv < 0 || static_cast<std::size_t>(sv) >= view.vertices.size())
                throw BrokenSkeleton();
            const SkeletonView::Vertex& v = view.vertices[sv];
            out.insert(out.end(), {static_cast<float>(v.x), yMean, static_cast<float>(v.y)});
            // Stepping by prev lists the corners against CGAL's direction, which undoes the
            // reversal made on reading.
            h = view.halfedges[h].prev;
            if (h == f.halfedge)
                break;
        }
        // The end mark is one float, not a triple: a triangular face takes 3 * 3 + 1 = 10 floats.
        out.push_back(inf);
    }
}

} // namespace

void computeOffsetPolygon(float distance, const float* points, std::size_t count, std::vector<float>& out) {
    out.clear();
    try {
        offsetImpl(distance, points, count, out);
    } catch (const BrokenSkeleton&) {
        out.clear();
    } catch (const CGAL::Failure_exception&) {
        out.clear();
    }
}

void computeSkeletonFaces(const float* points, std::size_t count, std::vector<float>& out) {
    out.clear();
    try {
        skeletonImpl(points, count, out);
    } catch (const BrokenSkeleton&) {
        // Drops the faces already written before the broken link was met.
        out.clear();
    } catch (const CGAL::Failure_exception&) {
        out.clear();
    }
}

} // namespace cgal
