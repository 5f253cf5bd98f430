/*
 * Grows (d > 0) or shrinks the first face of a mesh, with its holes, by means of CGAL's straight
 * skeleton. offsetFace checks the rings, builds and tests the skeleton, and turns it into a
 * SkeletonView whose order does not depend on addresses. OffsetMeshBuilder then finds where
 * skeleton edges pass time |d| and joins these crossings into border faces, between old and new
 * outline, and inside faces, bounded by the new outline. createMesh puts both into one mesh and
 * assigns the holes. Rejected input and CGAL failures give null; the other ring and skeleton
 * functions offer the same checks for Point2 data.
 */
#include "util/cgal/Offset.h"
#include "util/cgal/CgalSkeleton.h"
#include "util/cgal/SkeletonLinks.h"
#include "util/mesh/FaceNormals.h"

#include "util/PolygonMath.h"
#include "util/PolygonPredicates.h"
#include "util/base/RuntimeErrorST.h"

#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/assertions_behaviour.h>
#include <CGAL/compute_outer_frame_margin.h>
#include <CGAL/create_straight_skeleton_2.h>
#include <CGAL/create_straight_skeleton_from_polygon_with_holes_2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <numbers>
#include <numeric>
#include <unordered_map>

namespace cgal {

namespace {

// The smallest length CGAL's constructions resolve on the ring: 2^-40 of its largest coordinate.
double resolution(const std::vector<Point>& ring) {
    // The distance from the origin counts, not the ring's size, because doubles get coarser with
    // magnitude. A largest coordinate of 1024 gives 2^-30, about 1e-9, even for a tiny ring.
    double extent = 0;
    for (const Point& q : ring)
        extent = std::max({extent, std::fabs(q.x()), std::fabs(q.y())});
    return std::ldexp(extent, -40);
}

} // namespace

bool hasResolvableEdges(const std::vector<Point>& ring) {
    const double shortest = resolution(ring);
    // prev starts at the last point, so the closing edge is measured too. For an empty ring it
    // wraps around, but the loop does not run and the result is true. The negated comparison also
    // rejects a length that is NaN.
    for (std::size_t k = 0, prev = ring.size() - 1; k < ring.size(); prev = k++)
        if (!(std::hypot(ring[k].x() - ring[prev].x(), ring[k].y() - ring[prev].y()) >= shortest))
            return false;
    return true;
}

namespace {

// Keeps two kinds of key apart in vertexKeys: skeleton vertices use a plain halfedge id, crossings
// an id plus this offset. The two cannot collide while ids stay below it.
constexpr int CROSSING_KEY_OFFSET = 1000000;

using Links = SkeletonLinks;

// Twice the area, positive for a counter-clockwise ring: the unit square (0,0), (1,0), (1,1),
// (0,1) gives 2. Callers use only the sign, so the halving is left out.
double signedArea2(const std::vector<Point>& p) {
    double sum = 0;
    for (std::size_t k = 0, prev = p.size() - 1; k < p.size(); prev = k++)
        sum += p[prev].x() * p[k].y() - p[k].x() * p[prev].y();
    return sum;
}

// A ring CGAL may be given: three or more finite points forming a simple polygon whose edges
// CGAL can resolve.
bool isUsableRing(const std::vector<Point>& p) {
    if (p.size() < 3)
        return false;
    // Finite coordinates are established first, because the edge and simplicity tests after this
    // compute with them.
    for (const Point& q : p)
        if (!std::isfinite(q.x()) || !std::isfinite(q.y()))
            return false;
    return hasResolvableEdges(p) && CGAL::is_simple_2(p.begin(), p.end(), Kernel());
}

// True when the holes lie strictly inside the outer ring and outside each other, no two rings
// touching. CGAL's skeleton builder assumes it: with a hole across the outline, 5.5.1 reads
// freed memory while it merges coinciding nodes.
bool ringsNestedImpl(const std::vector<Point>& outer, const std::vector<std::vector<Point>>& holes) {
    if (holes.empty())
        return true;
    // Ring 0 is the outline and hole h is ring h + 1. The number lets the sweep ignore edges of
    // one ring, which meet at their shared corners anyway.
    struct Edge {
        CGAL::Bbox_2 box;
        Kernel::Segment_2 segment;
        std::size_t ring;
    };
    std::vector<Edge> edges;
    auto add = [&edges](const std::vector<Point>& r, std::size_t ring) {
        for (std::size_t k = 0; k < r.size(); ++k) {
            const Kernel::Segment_2 segment(r[k], r[(k + 1) % r.size()]);
            edges.push_back({segment.bbox(), segment, ring});
        }
    };
    add(outer, 0);
    for (std::size_t h = 0; h < holes.size(); ++h)
        add(holes[h], h + 1);
    // Edges of different rings, swept by their boxes along x.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.box.xmin() < b.box.xmin(); });
    // With the edges sorted by xmin, the first one that starts right of edge i ends the inner
    // loop, as all later ones do too. If edge i spans x from 0 to 2, an edge starting at 2 is
    // still tested and one starting at 2.1 stops the search. Touching counts as intersecting.
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t j = i + 1; j < edges.size() && edges[j].box.xmin() <= edges[i].box.xmax(); ++j)
            if (edges[i].ring != edges[j].ring && CGAL::do_overlap(edges[i].box, edges[j].box) &&
                CGAL::do_intersect(edges[i].segment, edges[j].segment))
                return false;
    // Without crossings one corner tells on which side of another ring a ring lies.
    for (std::size_t h = 0; h < holes.size(); ++h) {
        // Reads the hole's first corner, so a hole must have at least one point. A corner on the
        // outline itself is refused as well.
        if (CGAL::bounded_side_2(outer.begin(), outer.end(), holes[h][0], Kernel()) != CGAL::ON_BOUNDED_SIDE)
            return false;
        // Both orders of a pair are tested: when hole A lies within hole B, only A's corner shows
        // it, since B's corner is outside A.
        for (std::size_t other = 0; other < holes.size(); ++other)
            if (other != h && CGAL::bounded_side_2(holes[other].begin(), holes[other].end(), holes[h][0], Kernel()) !=
                                  CGAL::ON_UNBOUNDED_SIDE)
                return false;
    }
    return true;
}

struct Box {
    double xmin, ymin, xmax, ymax;
};

// The points must not be empty; both validity tests return before calling this if they are.
Box boxOf(const std::vector<Point>& points) {
    const CGAL::Bbox_2 b = CGAL::bbox_2(points.begin(), points.end());
    return {b.xmin(), b.ymin(), b.xmax(), b.ymax()};
}

// Written as a negated conjunction so that a NaN coordinate fails the test instead of slipping
// through.
bool verticesInBox(const SkeletonView& s, const Box& b, double grow) {
    for (const SkeletonView::Vertex& v : s.vertices)
        if (!(v.x >= b.xmin - grow && v.x <= b.xmax + grow && v.y >= b.ymin - grow && v.y <= b.ymax + grow))
            return false;
    return true;
}

// Uses the chord between two unit vectors, 2 sin(angle / 2), since acos of the dot product loses
// accuracy near 0 and pi. Beyond a right angle the second vector is flipped to keep the chord
// short. (1,0) and (0,1) have chord sqrt(2), which gives pi / 2; opposite vectors have a flipped
// chord of 0, which gives pi.
double angleBetweenUnit(double ax, double ay, double bx, double by) {
    if (ax * bx + ay * by >= 0)
        return 2 * std::asin(std::hypot(ax - bx, ay - by) / 2);
    return std::numbers::pi - 2 * std::asin(std::hypot(ax + bx, ay + by) / 2);
}

void unitTowards(const SkeletonView::Vertex& from, const SkeletonView::Vertex& to, double& x, double& y) {
    x = to.x - from.x;
    y = to.y - from.y;
    const double len = std::hypot(x, y);
    // Coinciding vertices have no direction. A fixed unit vector avoids a division by zero and
    // keeps the result usable in angleBetweenUnit.
    if (len <= static_cast<double>(1e-25f)) {
        x = 0;
        y = 1;
    } else {
        x /= len;
        y /= len;
    }
}

} // namespace

namespace {

// Works in two passes: the first numbers vertices, halfedges and faces by their place in CGAL's
// lists, the second replaces handles by those numbers. All numbering must be finished first, as
// links may point forward. Addresses serve only as lookup keys and do not decide any order.
SkeletonView listedView(const Skeleton& sk) {
    SkeletonView view;
    std::unordered_map<const void*, int> vIndex, hIndex, fIndex;
    for (auto v = sk.vertices_begin(); v != sk.vertices_end(); ++v)
        vIndex.emplace(&*v, static_cast<int>(vIndex.size()));
    for (auto h = sk.halfedges_begin(); h != sk.halfedges_end(); ++h)
        hIndex.emplace(&*h, static_cast<int>(hIndex.size()));
    for (auto f = sk.faces_begin(); f != sk.faces_end(); ++f)
        fIndex.emplace(&*f, static_cast<int>(fIndex.size()));
    auto find = [](const std::unordered_map<const void*, int>& m, const void* p) {
        const auto it = m.find(p);
        return it == m.end() ? -1 : it->second;
    };
    for (auto v = sk.vertices_begin(); v != sk.vertices_end(); ++v) {
        SkeletonView::Vertex out;
        out.x = v->point().x();
        out.y = v->point().y();
        out.time = v->time();
        out.id = v->id();
        // A default-constructed handle refers to nothing and must be recognised before it is
        // dereferenced; -1 stands for it in the view.
        out.halfedge = v->halfedge() == Skeleton::Halfedge_const_handle() ? -1 : find(hIndex, &*v->halfedge());
        view.vertices.push_back(out);
    }
    for (auto h = sk.halfedges_begin(); h != sk.halfedges_end(); ++h) {
        SkeletonView::Halfedge out;
        out.id = h->id();
        out.twin = find(hIndex, &*h->opposite());
        out.next = find(hIndex, &*h->next());
        out.prev = find(hIndex, &*h->prev());
        out.vertex = find(vIndex, &*h->vertex());
        // A contour edge has no face on its outer side. The resulting -1 is what orderByGeometry
        // later uses to tell contour halfedges from bisectors.
        out.face = h->face() == Skeleton::Face_const_handle() ? -1 : find(fIndex, &*h->face());
        view.halfedges.push_back(out);
    }
    for (auto f = sk.faces_begin(); f != sk.faces_end(); ++f) {
        SkeletonView::Face out;
        out.id = f->id();
        out.halfedge = find(hIndex, &*f->halfedge());
        view.faces.push_back(out);
    }
    return view;
}

// The view with its skeleton nodes in the order of their time, then x, then y, then the faces
// around them, and the bisectors after the contour halfedges in the order of their ends. CGAL
// breaks ties between events at the same time by the events' addresses (concave outlines and
// holes meet them), so the order of its lists, and the ids it hands out, can change from run to
// run for the same polygon; what reads the view numbers its results in the view's orders and by
// the ids. Contour vertices, contour halfedges and faces keep their places and ids (CGAL makes
// them in input order); the nodes and bisectors are numbered after them in the new order.
void orderByGeometry(SkeletonView& view) {
    const Links l{view};
    const std::size_t nv = view.vertices.size(), nh = view.halfedges.size();
    // Holds old indices in new order; newVertex below is its inverse. The order {2, 0, 1} gives
    // newVertex {1, 2, 0}: old vertex 2 moves to place 0.
    std::vector<int> vertexOrder(nv);
    std::iota(vertexOrder.begin(), vertexOrder.end(), 0);
    auto isNode = [&](int v) { return !l.isContourVertex(view.vertices[static_cast<std::size_t>(v)]); };
    // Contour vertices first, as CGAL lists them; the nodes after them by time, x and y.
    std::stable_partition(vertexOrder.begin(), vertexOrder.end(), [&](int v) { return !isNode(v); });
    const auto firstNode = std::find_if(vertexOrder.begin(), vertexOrder.end(), isNode);
    // Nodes that coincide (CGAL keeps some apart) differ in the faces around them.
    std::vector<std::vector<int>> facesAround(nv);
    // Each halfedge with a face adds that face to the vertex it ends at.
    for (std::size_t h = 0; h < nh; ++h)
        if (const int f = l.face(static_cast<int>(h)); f >= 0)
            facesAround[static_cast<std::size_t>(l.targetIndex(static_cast<int>(h)))].push_back(f);
    // Sorted so that the comparison of two nodes does not depend on the order in which their
    // halfedges were listed.
    for (std::vector<int>& faces : facesAround)
        std::sort(faces.begin(), faces.end());
    std::sort(firstNode, vertexOrder.end(), [&](int a, int b) {
        const SkeletonView::Vertex& p = view.vertices[static_cast<std::size_t>(a)];
        const SkeletonView::Vertex& q = view.vertices[static_cast<std::size_t>(b)];
        // Times and coordinates are compared exactly. A tolerance would make "equal"
        // non-transitive, and std::sort needs a strict weak ordering.
        if (p.time != q.time)
            return p.time < q.time;
        if (p.x != q.x)
            return p.x < q.x;
        if (p.y != q.y)
            return p.y < q.y;
        return facesAround[static_cast<std::size_t>(a)] < facesAround[static_cast<std::size_t>(b)];
    });
    std::vector<int> newVertex(nv);
    for (std::size_t k = 0; k < nv; ++k)
        newVertex[static_cast<std::size_t>(vertexOrder[k])] = static_cast<int>(k);

    // A bisector has a face on both sides, a contour edge on one only.
    auto isBisector = [&](int h) { return l.face(h) >= 0 && l.face(l.twin(h)) >= 0; };
    std::vector<int> halfedgeOrder(nh);
    std::iota(halfedgeOrder.begin(), halfedgeOrder.end(), 0);
    std::stable_partition(halfedgeOrder.begin(), halfedgeOrder.end(), [&](int h) { return !isBisector(h); });
    const auto firstBisector = std::find_if(halfedgeOrder.begin(), halfedgeOrder.end(), isBisector);
    // Relies on newVertex, so the vertex order must be final by now. The two halves of a bisector
    // have their ends swapped and therefore differ; the face separates halfedges that share both
    // ends.
    std::sort(firstBisector, halfedgeOrder.end(), [&](int a, int b) {
        const int sa = newVertex[static_cast<std::size_t>(l.sourceIndex(a))];
        const int sb = newVertex[static_cast<std::size_t>(l.sourceIndex(b))];
        if (sa != sb)
            return sa < sb;
        const int ta = newVertex[static_cast<std::size_t>(l.targetIndex(a))];
        const int tb = newVertex[static_cast<std::size_t>(l.targetIndex(b))];
        if (ta != tb)
            return ta < tb;
        return l.face(a) < l.face(b);
    });
    std::vector<int> newHalfedge(nh);
    for (std::size_t k = 0; k < nh; ++k)
        newHalfedge[static_cast<std::size_t>(halfedgeOrder[k])] = static_cast<int>(k);

    // The nodes (bisectors) numbered anew in the new order, after the highest id of the contour:
    // which ids CGAL hands out to them depends on the merges its event order takes.
    auto reassign = [](auto& items, auto begin, auto first, auto last) {
        // With contour ids 0 to 3 the first node gets id 4, the next one 5, and so on. The result
        // is indexed by the item's old place, while the numbers follow the new order.
        int next = 0;
        for (auto it = begin; it != first; ++it)
            next = std::max(next, items[static_cast<std::size_t>(*it)].id + 1);
        std::vector<int> byItem(items.size());
        for (std::size_t k = 0; k < items.size(); ++k)
            byItem[k] = items[k].id;
        for (auto it = first; it != last; ++it)
            byItem[static_cast<std::size_t>(*it)] = next++;
        return byItem;
    };
    const std::vector<int> vertexIds = reassign(view.vertices, vertexOrder.begin(), firstNode, vertexOrder.end());
    const std::vector<int> halfedgeIds =
        reassign(view.halfedges, halfedgeOrder.begin(), firstBisector, halfedgeOrder.end());
    // Negative links mean "none" and pass through unchanged; other indices are checked before they
    // are looked up.
    auto mapped = [](const std::vector<int>& to, int index) {
        return index < 0 ? index : to[static_cast<std::size_t>(checkedIndex(index, to.size()))];
    };

    // Built apart from the input, because the old indices and links must stay readable until the
    // last one has been translated.
    SkeletonView out;
    out.faces = view.faces;
    for (SkeletonView::Face& f : out.faces)
        f.halfedge = mapped(newHalfedge, f.halfedge);
    out.halfedges.resize(nh);
    for (std::size_t k = 0; k < nh; ++k) {
        SkeletonView::Halfedge h = view.halfedges[k];
        h.id = halfedgeIds[k];
        h.twin = mapped(newHalfedge, h.twin);
        h.next = mapped(newHalfedge, h.next);
        h.prev = mapped(newHalfedge, h.prev);
        h.vertex = mapped(newVertex, h.vertex);
        out.halfedges[static_cast<std::size_t>(newHalfedge[k])] = h;
    }
    out.vertices.resize(nv);
    for (std::size_t k = 0; k < nv; ++k) {
        SkeletonView::Vertex v = view.vertices[k];
        v.id = vertexIds[k];
        v.halfedge = mapped(newHalfedge, v.halfedge);
        out.vertices[static_cast<std::size_t>(newVertex[k])] = v;
    }
    // A node's own halfedge is one of those ending at it, the first in the new order.
    std::vector<int> firstIncoming(nv, -1);
    // k runs upwards through the new order, so the first halfedge found for a vertex is the
    // lowest. This replaces CGAL's own choice, which may vary with the event order.
    for (std::size_t k = 0; k < nh; ++k) {
        int& first = firstIncoming[static_cast<std::size_t>(checkedIndex(out.halfedges[k].vertex, nv))];
        if (first < 0)
            first = static_cast<int>(k);
    }
    const Links m{out};
    // Contour vertices keep the halfedge CGAL gave them: isValidInteriorSkeleton starts from it
    // and expects the next one to be the bisector.
    for (std::size_t k = 0; k < nv; ++k)
        if (!m.isContourVertex(out.vertices[k]) && firstIncoming[k] >= 0)
            out.vertices[k].halfedge = firstIncoming[k];
    view = std::move(out);
}

} // namespace

SkeletonView makeSkeletonView(const Skeleton& sk) {
    SkeletonView view = listedView(sk);
    orderByGeometry(view);
    return view;
}

float getFacePoints(const util::Mesh& mesh, std::size_t face, bool reversed, std::vector<Point>& points) {
    const auto& idx = mesh.faces.at(face).indices;
    float sum = 0;
    const std::size_t n = idx.size();
    for (std::size_t k = 0; k < n; ++k) {
        const util::Vector3f& v = mesh.vertices.at(idx[reversed ? n - 1 - k : k]);
        // The float coordinates widened to double, never computed doubles.
        points.emplace_back(static_cast<double>(v.x), static_cast<double>(v.y));
        sum += v.z;
    }
    // An empty face gives 0 instead of a division by zero.
    return n == 0 ? 0.0f : sum * (1.0f / static_cast<float>(n));
}

bool isValidInteriorSkeleton(const std::vector<Point>& points, const SkeletonView& s) {
    if (points.empty())
        return false;
    if (!verticesInBox(s, boxOf(points), 1.0))
        return false;
    const Links l{s};
    // 0.01 degrees in radians, about 0.000175.
    const double tolerance = static_cast<double>(0.01f) * std::numbers::pi / 180.0;
    for (const SkeletonView::Vertex& v : s.vertices) {
        if (!l.isContourVertex(v))
            continue;
        // Three edges meet at a contour vertex: h arrives along the outline, n leaves along the
        // bisector, and the halfedge after n's twin leaves along the other contour edge. At a
        // square's corner, n makes 45 degrees with each neighbour, so the two angles match.
        const int h = v.halfedge;
        const int n = l.next(h);
        double x1, y1, x2, y2, x3, y3;
        unitTowards(v, l.source(h), x1, y1);
        unitTowards(v, l.target(n), x2, y2);
        unitTowards(v, l.target(l.next(l.twin(n))), x3, y3);
        if (std::fabs(angleBetweenUnit(x1, y1, x2, y2) - angleBetweenUnit(x2, y2, x3, y3)) > tolerance)
            return false;
    }
    return true;
}

bool isValidInteriorSkeleton(const std::vector<Point>& points, const SkeletonPtr& skeleton) {
    if (!skeleton)
        return false;
    // Broken links can show up while the view is built or while it is walked, so both steps are
    // inside the try; either way the skeleton counts as invalid.
    try {
        return isValidInteriorSkeleton(points, makeSkeletonView(*skeleton));
    } catch (const BrokenSkeleton&) {
        return false;
    }
}

// Tests only the box, not the corners. BrokenSkeleton is not caught here, unlike in the interior
// test; offsetFace turns it into null.
bool isValidExteriorSkeleton(const std::vector<Point>& points, const SkeletonPtr& skeleton, double d) {
    if (!skeleton || points.empty())
        return false;
    // CGAL surrounds the ring with a frame at this margin, and the frame's corners are skeleton
    // vertices too, so the box has to grow by at least that much. An empty result means that no
    // margin could be computed.
    const auto margin = CGAL::compute_outer_frame_margin(points.begin(), points.end(), d);
    if (!margin)
        return false;
    return verticesInBox(makeSkeletonView(*skeleton), boxOf(points), *margin + 1.0);
}

bool isSimpleRing(const std::vector<Point2>& ring) {
    std::vector<Point> p;
    for (const Point2& q : ring)
        p.emplace_back(q[0], q[1]);
    // Runs before the simplicity test, so a ring with edges too short for CGAL is refused without
    // calling it.
    if (!hasResolvableEdges(p))
        return false;
    try {
        return CGAL::is_simple_2(p.begin(), p.end(), Kernel());
    } catch (const CGAL::Failure_exception&) {
        return false;
    }
}

bool ringsNested(const std::vector<Point2>& outer, const std::vector<std::vector<Point2>>& holes) {
    auto points = [](const std::vector<Point2>& ring) {
        std::vector<Point> p;
        for (const Point2& q : ring)
            p.emplace_back(q[0], q[1]);
        return p;
    };
    std::vector<std::vector<Point>> holeRings;
    for (const std::vector<Point2>& h : holes)
        holeRings.push_back(points(h));
    return ringsNestedImpl(points(outer), holeRings);
}

// Passes the rings to CGAL without checking them; isSimpleRing and ringsNested are the matching
// tests. A null skeleton and a CGAL failure both become nullopt, while other exceptions pass
// through.
std::optional<SkeletonView> buildInteriorSkeleton(const std::vector<Point2>& outer,
                                                  const std::vector<std::vector<Point2>>& holes) {
    std::vector<Point> p;
    for (const Point2& q : outer)
        p.emplace_back(q[0], q[1]);
    std::deque<Polygon> hs;
    for (const std::vector<Point2>& h : holes) {
        hs.emplace_back();
        for (const Point2& q : h)
            hs.back().push_back(Point(q[0], q[1]));
    }
    try {
        const SkeletonPtr s =
            hs.empty() ? CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), Kernel())
                       : CGAL::create_interior_straight_skeleton_2(p.begin(), p.end(), hs.begin(), hs.end(), Kernel());
        if (!s)
            return std::nullopt;
        return makeSkeletonView(*s);
    } catch (const CGAL::Failure_exception&) {
        return std::nullopt;
    }
}

bool isValidInteriorSkeleton(const std::vector<Point2>& points, const SkeletonView& skeleton) {
    std::vector<Point> p;
    for (const Point2& q : points)
        p.emplace_back(q[0], q[1]);
    return isValidInteriorSkeleton(p, skeleton);
}

// ---- builder ----

OffsetMeshBuilder::OffsetMeshBuilder(const SkeletonView& skeleton, float zMean, double distance, bool holes,
                                     bool flipBorder, const std::vector<int>* ringSizes)
    : withHoles(holes), d(distance) {
    // The order matters: collectCrossings fills crossings and skipped, which both face builders
    // read. Border faces come next, so that inside faces reuse their crossing vertices through
    // vertexKeys.
    collectCrossings(skeleton, zMean);
    buildBorderFaces(skeleton, zMean, ringSizes);
    buildInsideFaces(skeleton);
    // Turns only the border faces; the inside faces of a hole are turned in append.
    if (flipBorder)
        for (util::Mesh::Polygon& f : borderFaces)
            f.reverse();
}

// The first position stored under a key wins, and later calls get the same index. This is how
// neighbouring faces come to share a crossing vertex.
std::uint32_t OffsetMeshBuilder::addVertex(int key, const util::Vector3f& v) {
    const auto it = vertexKeys.find(key);
    if (it != vertexKeys.end())
        return it->second;
    const auto index = static_cast<std::uint32_t>(vertices.size());
    vertices.push_back(v);
    vertexKeys.emplace(key, index);
    return index;
}

void OffsetMeshBuilder::collectCrossings(const SkeletonView& s, float zMean) {
    const Links l{s};
    const double D = std::fabs(d);
    for (std::size_t i = 0; i < s.halfedges.size(); ++i) {
        const int h = static_cast<int>(i);
        const SkeletonView::Vertex& src = l.source(h);
        const SkeletonView::Vertex& tgt = l.target(h);
        // In an exterior skeleton the contour ids 0 to 3 belong to the frame CGAL puts around the
        // ring. Edges touching its corners are no part of the offset. The test depends on
        // orderByGeometry leaving contour ids alone.
        if (d > 0 && ((l.isContourVertex(tgt) && tgt.id < 4) || (l.isContourVertex(src) && src.id < 4))) {
            skipped.insert(s.halfedges[i].id);
            continue;
        }
        const double ts = src.time, tt = tgt.time;
        if (ts >= static_cast<double>(FLT_MAX) || tt >= static_cast<double>(FLT_MAX))
            throw util::RuntimeErrorST("skeleton computation failed!");
        // The range is half open, so a path through a node exactly at D is cut once. For D = 2, an
        // edge from time 0 to 2 has no crossing, while the one going on from 2 to 5 has. Both
        // halves of a bisector pass the test, so each gets an entry.
        if (std::min(ts, tt) <= D && D < std::max(ts, tt)) {
            // Linear interpolation by time. For ts = 1, tt = 4 and D = 2, a is -1, b is -2 and w
            // is -1/3, so the source weighs 2/3 and the target 1/3. Both weights change sign on
            // the twin, and w cancels it.
            const float a = static_cast<float>(ts - D);
            const float b = static_cast<float>(D - tt);
            const float w = 1.0f / (a + b);
            const float x = (static_cast<float>(src.x) * b + static_cast<float>(tgt.x) * a) * w;
            const float y = (static_cast<float>(src.y) * b + static_cast<float>(tgt.y) * a) * w;
            const float z = (b * zMean + a * zMean) * w;
            crossings[s.halfedges[i].id] = util::Vector3f{x, y, z};
        } else if (std::min(ts, tt) >= D) {
            // Edges entirely at or beyond the offset add nothing to border faces. Edges entirely
            // below it land in neither set, and their end vertices are kept.
            skipped.insert(s.halfedges[i].id);
        }
    }
}

void OffsetMeshBuilder::buildBorderFaces(const SkeletonView& s, float zMean, const std::vector<int>* ringSizes) {
    const Links l{s};
    const double D = std::fabs(d);
    const bool outward = d > 0;
    for (const SkeletonView::Face& f : s.faces) {
        const int c = l.contourHalfedge(f);
        // Outward, the frame's own contour edges were skipped above and get no border face.
        if (outward && skipped.count(l.he(c).id))
            continue;
        util::Mesh::Polygon face;
        int h = c;
        for (std::size_t steps = 0;; ++steps) {
            // A loop cannot have more steps than there are halfedges; more means that the links
            // never return to the start.
            if (steps > s.halfedges.size())
                throw BrokenSkeleton();
            const SkeletonView::Halfedge& e = l.he(h);
            if (!skipped.count(e.id)) {
                const SkeletonView::Vertex& t = l.target(h);
                const util::Vector3f tv{static_cast<float>(t.x), static_cast<float>(t.y), zMean};
                const auto crossing = crossings.find(e.id);
                // Walks the part of the face between the contour and the offset. For a square of
                // side 4 shrunk by 1, the contour edge adds its end, the rising bisector only its
                // crossing, and the falling one its crossing and then its end at time 0: four
                // corners in all.
                if (crossing != crossings.end()) {
                    // The larger id of the two halves gives both neighbouring faces the same key:
                    // halves 12 and 13 both yield 1000013. Skeleton vertices are keyed by the
                    // face's own halfedge and so are not shared between border faces.
                    const int key = std::max(e.id, l.he(l.twin(h)).id) + CROSSING_KEY_OFFSET;
                    face.indices.push_back(addVertex(key, crossing->second));
                    if (t.time < D)
                        face.indices.push_back(addVertex(e.id, tv));
                } else {
                    face.indices.push_back(addVertex(e.id, tv));
                }
            }
            h = l.next(h);
            if (h == c)
                break;
        }
        if (outward) {
            // Reverses the winding but keeps the first corner first: 0, 1, 2, 3 becomes 3, 2, 1,
            // 0, and moving the last to the front gives 0, 3, 2, 1.
            std::reverse(face.indices.begin(), face.indices.end());
            if (face.indices.size() >= 2)
                std::rotate(face.indices.rbegin(), face.indices.rbegin() + 1, face.indices.rend());
        }
        borderFaces.push_back(std::move(face));
    }
    if (outward) {
        std::reverse(borderFaces.begin(), borderFaces.end());
    } else if (withHoles && ringSizes) {
        // Moves the first face of each ring to that ring's end. Sizes 4 and 3 give the order 1, 2,
        // 3, 0, 5, 6, 4. This needs ringSizes in the order in which the rings went to CGAL.
        std::vector<std::size_t> order;
        std::size_t start = 0;
        for (int size : *ringSizes) {
            for (int k = 1; k < size; ++k)
                order.push_back(start + static_cast<std::size_t>(k));
            if (size > 0)
                order.push_back(start);
            start += static_cast<std::size_t>(std::max(size, 0));
        }
        // If the sizes do not add up to the number of faces, the faces stay in skeleton order, so
        // no index runs out of range.
        if (order.size() == borderFaces.size()) {
            std::vector<util::Mesh::Polygon> reordered;
            reordered.reserve(order.size());
            for (std::size_t k : order)
                reordered.push_back(std::move(borderFaces[k]));
            borderFaces = std::move(reordered);
        }
    } else if (!withHoles && borderFaces.size() >= 2) {
        std::rotate(borderFaces.begin(), borderFaces.begin() + 1, borderFaces.end());
    }
}

// Traces each loop of the offset outline once. From every contour edge it looks for the first
// crossing in that face, then follows the loop from face to face. In a square the first face
// traces all four crossings, and the other three find their crossing already visited.
void OffsetMeshBuilder::buildInsideFaces(const SkeletonView& s) {
    const Links l{s};
    const bool outward = d > 0;
    std::set<int> visited;
    const std::size_t bound = s.halfedges.size() + 1;
    for (const SkeletonView::Face& f : s.faces) {
        const int c = l.contourHalfedge(f);
        if (outward && skipped.count(l.he(c).id))
            continue;
        const int first = l.next(c);
        int start = -1;
        int h = first;
        for (std::size_t steps = 0;; ++steps) {
            if (steps > bound)
                throw BrokenSkeleton();
            const int id = l.he(h).id;
            // Must come before the crossing test, because visited halfedges are crossings as well;
            // otherwise each contour edge would trace the same loop again.
            if (visited.count(id))
                break;
            if (crossings.count(id)) {
                start = h;
                break;
            }
            h = l.next(h);
            if (h == first)
                break;
        }
        // Either the loop through this face is already done or the face ends before the offset is
        // reached. If no face has a crossing, the shape has shrunk away and no inside face is
        // made.
        if (start < 0)
            continue;
        util::Mesh::Polygon face;
        const int end = l.twin(start);
        int e = end;
        for (std::size_t steps = 0;; ++steps) {
            if (steps > 2 * bound)
                throw BrokenSkeleton();
            const SkeletonView::Halfedge& he = l.he(e);
            const auto crossing = crossings.find(he.id);
            if (crossing != crossings.end()) {
                const int key = std::max(he.id, l.he(l.twin(e)).id) + CROSSING_KEY_OFFSET;
                face.indices.push_back(addVertex(key, crossing->second));
                // Stepping to the twin enters the neighbouring face, where the walk goes on to the
                // next crossing. The halfedge marked is the one by which the loop enters that
                // face.
                e = l.twin(e);
                visited.insert(l.he(e).id);
            }
            e = l.next(e);
            if (e == end)
                break;
        }
        // Together with the reversal below this keeps the first corner in place for inward
        // offsets: 0, 1, 2, 3 becomes 1, 2, 3, 0 and then 0, 3, 2, 1.
        if (face.indices.size() >= 2)
            std::rotate(face.indices.begin(), face.indices.begin() + 1, face.indices.end());
        if (!outward)
            std::reverse(face.indices.begin(), face.indices.end());
        insideFaces.push_back(std::move(face));
    }
}

void OffsetMeshBuilder::append(const OffsetMeshBuilder& other) {
    // Taken before the vertices are added: with 8 vertices present, the other builder's index 3
    // becomes 11. Its keys are not taken over, so no vertices are merged between the two.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (const util::Mesh::Polygon& f : other.borderFaces) {
        util::Mesh::Polygon raised = f;
        for (std::uint32_t& i : raised.indices)
            i += base;
        borderFaces.push_back(std::move(raised));
    }
    // Every loop of the other's offset is kept (a shrunk hole may split into several).
    if (!insideFaces.empty()) {
        for (const util::Mesh::Polygon& f : other.insideFaces) {
            util::Mesh::Polygon raised = f;
            // The other builder treated the hole as an outline, so its loops are turned round for
            // assignHoles to see them as holes.
            raised.reverse();
            for (std::uint32_t& i : raised.indices)
                i += base;
            insideFaces.push_back(std::move(raised));
        }
    }
}

std::unique_ptr<util::Mesh> OffsetMeshBuilder::createMesh(const std::string& name,
                                                          const util::Material& material) const {
    // A copy, since assignHoles writes normals into the faces and this method is const. Border
    // faces come first, so their number is the index of the first inside face and they are never
    // considered as holes.
    std::vector<util::Mesh::Polygon> faces = borderFaces;
    faces.insert(faces.end(), insideFaces.begin(), insideFaces.end());
    // Holes are found by containment in every mode, so lakes of a grown outline become holes too.
    const std::vector<std::uint32_t> holes = assignHoles(vertices, faces, borderFaces.size());
    auto mesh = std::make_unique<util::Mesh>(name, vertices, std::vector<util::Vector3f>{},
                                             std::vector<std::vector<util::Vector2f>>{}, faces, material, holes);
    util::mesh::updateFaceNormals(*mesh);
    return mesh;
}

std::vector<std::uint32_t> assignHoles(const std::vector<util::Vector3f>& vertices,
                                       std::vector<util::Mesh::Polygon>& faces, std::size_t first) {
    std::vector<std::size_t> outers;
    std::vector<std::size_t> holeCandidates;
    for (std::size_t k = first; k < faces.size(); ++k) {
        util::Vector3f n{0, 0, 0};
        util::computePolygonNormal(vertices, &faces[k].indices, n);
        // The sign of z separates the faces: counter-clockwise ones become outers, all others
        // possible holes.
        faces[k].normal = n;
        (n.z > 0 ? outers : holeCandidates).push_back(k);
    }
    std::vector<std::uint32_t> table;
    for (std::size_t outer : outers) {
        bool open = false;
        // A hole is erased once taken, so it belongs to the first outer that contains a vertex of
        // it. Outer 8 with holes 9 and 10 adds 8, 9, 10 and the end mark; an outer without holes
        // adds nothing.
        for (auto it = holeCandidates.begin(); it != holeCandidates.end();) {
            if (util::polygonHasVertexInside(vertices, faces, *it, outer)) {
                if (!open)
                    table.push_back(static_cast<std::uint32_t>(outer));
                open = true;
                table.push_back(static_cast<std::uint32_t>(*it));
                it = holeCandidates.erase(it);
            } else {
                ++it;
            }
        }
        if (open)
            table.push_back(util::HOLE_GROUP_END);
    }
    return table;
}

// ---- offsetFace ----

namespace {

std::unique_ptr<util::Mesh> offsetFaceImpl(const util::Mesh& mesh, const util::Mesh::HoleMap& holeMap, double d) {
    if (!std::isfinite(d) || mesh.faces.empty())
        return nullptr;
    // Face 0 is the outline, and only the holes listed for it take part.
    const std::vector<std::uint32_t>* holeList = holeMap.getHoles(0);
    const bool hasHoles = holeList && !holeList->empty();

    std::vector<Point> outer;
    const float zMean = getFacePoints(mesh, 0, false, outer);
    // The outline must run counter-clockwise, and the holes below clockwise. A ring with zero area
    // fails either test.
    if (!isUsableRing(outer) || !(signedArea2(outer) > 0))
        return nullptr;
    // Outward, CGAL frames the ring at a margin from d: a margin below the ring's resolution
    // collapses onto it (5.5.1 then ran out of memory merging nodes).
    if (d > 0 && !(d >= resolution(outer)))
        return nullptr;

    // Every hole is checked before any skeleton is built.
    std::vector<std::vector<Point>> holeRings;
    if (hasHoles) {
        for (std::uint32_t hole : *holeList) {
            std::vector<Point> q;
            getFacePoints(mesh, hole, false, q);
            if (!isUsableRing(q) || !(signedArea2(q) < 0))
                return nullptr;
            holeRings.push_back(std::move(q));
        }
        if (!ringsNestedImpl(outer, holeRings))
            return nullptr;
    }

    if (!hasHoles) {
        SkeletonPtr s;
        // A distance of zero goes the interior way, like a negative one.
        if (d > 0) {
            s = CGAL::create_exterior_straight_skeleton_2(d, outer.begin(), outer.end(), Kernel());
            if (!isValidExteriorSkeleton(outer, s, d))
                return nullptr;
        } else {
            s = CGAL::create_interior_straight_skeleton_2(outer.begin(), outer.end(), Kernel());
            if (!isValidInteriorSkeleton(outer, s))
                return nullptr;
        }
        // The skeleton can be dereferenced here because both validity tests return false for a
        // null pointer.
        OffsetMeshBuilder builder(makeSkeletonView(*s), zMean, d, false, false, nullptr);
        return builder.createMesh(mesh.name, mesh.material);
    }

    if (d <= 0) {
        // Outline first, then the holes as they are passed to CGAL; buildBorderFaces relies on
        // this order to find each ring's faces.
        std::vector<int> ringSizes{static_cast<int>(outer.size())};
        std::deque<Polygon> holes;
        for (const std::vector<Point>& q : holeRings) {
            holes.emplace_back(q.begin(), q.end());
            ringSizes.push_back(static_cast<int>(q.size()));
        }
        const SkeletonPtr s =
            CGAL::create_interior_straight_skeleton_2(outer.begin(), outer.end(), holes.begin(), holes.end(), Kernel());
        if (!isValidInteriorSkeleton(outer, s))
            return nullptr;
        OffsetMeshBuilder builder(makeSkeletonView(*s), zMean, d, true, false, &ringSizes);
        return builder.createMesh(mesh.name, mesh.material);
    }

    const SkeletonPtr s = CGAL::create_exterior_straight_skeleton_2(d, outer.begin(), outer.end(), Kernel());
    if (!isValidExteriorSkeleton(outer, s, d))
        return nullptr;
    // When the outline grows, holes have to shrink, so each is handled apart: the outline with an
    // exterior skeleton and d, every hole with an interior one and -d.
    OffsetMeshBuilder builder(makeSkeletonView(*s), zMean, d, true, false, nullptr);
    for (const std::vector<Point>& forward : holeRings) {
        // Holes run clockwise, but here each serves as an outline of its own and has to run
        // counter-clockwise.
        const std::vector<Point> q(forward.rbegin(), forward.rend());
        const SkeletonPtr hs = CGAL::create_interior_straight_skeleton_2(q.begin(), q.end(), Kernel());
        if (!isValidInteriorSkeleton(q, hs))
            return nullptr;
        // flipBorder is true because the hole was reversed for its skeleton. A hole too narrow for
        // the distance has no inside loop, and its border faces then close it.
        builder.append(OffsetMeshBuilder(makeSkeletonView(*hs), zMean, -d, false, true, nullptr));
    }
    return builder.createMesh(mesh.name, mesh.material);
}

} // namespace

// Turns broken skeletons and CGAL failures into null, the same answer as for refused input. Other
// exceptions reach the caller, among them the error collectCrossings throws for a vertex time of
// FLT_MAX or more.
std::unique_ptr<util::Mesh> offsetFace(const util::Mesh& mesh, const util::Mesh::HoleMap& holeMap, double d) {
    try {
        return offsetFaceImpl(mesh, holeMap, d);
    } catch (const BrokenSkeleton&) {
        return nullptr;
    } catch (const CGAL::Failure_exception&) {
        return nullptr;
    }
}

} // namespace cgal
