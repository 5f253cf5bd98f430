/*
 * Lays one mesh face flat, traces a band along its selected edges and turns bands and leftover
 * into meshes. The constructor brings the outline into the plane of the face and prepares hole
 * prisms and attributes. Selector edges must be assigned before resetDistances, which decides the
 * edges that have a band, and that must precede buildBands, which traces, clips and subtracts
 * them. The mesh builders clean and order the polygons in the plane and then transform them back.
 * buildSelectorMesh uses up the bands, so the order of its calls decides who gets a shared corner.
 */
#include "operations/setback/SetbackFace.h"

#include "util/FaceFrames.h"
#include "util/Triangulator.h"
#include "util/mesh/CollinearCorners.h"
#include "util/mesh/DegenerateCorners.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/FlattenToFirstFacePlane.h"
#include "util/mesh/Imprint.h"
#include "util/mesh/OverlappingEdgeMerge.h"
#include "util/mesh/SingleFaceMeshes.h"
#include "util/mesh/StraightVertices.h"
#include "util/polygon/FaceAttributeInterpolator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace core::ops {

namespace {

using Point = SetbackFace::Point;
using namespace setbackrules;

// Rounded down: 180 * DEGREES is 3.14159256, a little below PI, so a limit in degrees and a
// comparison with PI do not meet exactly.
constexpr double DEGREES = 0.017453292;
constexpr double PI = std::numbers::pi;
// Joining faces along overlapping edges: within 179.75 degrees of opposite.
constexpr float OVERLAP_ANGLE_LIMIT = 3.1372292f;
constexpr float SHARP_CORNER_DEGREES = 0.26f;
constexpr float STRAIGHT_VERTEX_DEGREES = 0.2f;
constexpr float COLLINEAR_TOLERANCE = 0.0008f;
// Two face edges whose angles to the first outline edge differ by no more than this count as
// equally good starts in orderFaces.
constexpr double ORDER_ANGLE_DEGREES = 0.1;
// Holes are cut with prisms reaching this far on either side of the flattened face.
constexpr float HOLE_PRISM_REACH = 3.0f;
// Larger than the reach of the prisms, 30 against 3 on either side, so the cut covers their whole
// height.
constexpr float HOLE_IMPRINT_REACH = 30.0f;

Point sub(const Point& a, const Point& b) {
    return {a[0] - b[0], a[1] - b[1]};
}
Point add(const Point& a, const Point& b) {
    return {a[0] + b[0], a[1] + b[1]};
}
Point scale(const Point& a, double s) {
    return {a[0] * s, a[1] * s};
}
double dot(const Point& a, const Point& b) {
    return a[0] * b[0] + a[1] * b[1];
}
// Positive when b points to the left of a. It grows with both lengths, so callers divide by any
// length that is not 1 before comparing it with the parallel limit.
double cross(const Point& a, const Point& b) {
    return a[0] * b[1] - a[1] * b[0];
}
double norm(const Point& a) {
    return std::sqrt(dot(a, a));
}
// a / |a|, (0, 1) for a vector not longer than the parallel limit.
Point unit(const Point& a) {
    const double l = norm(a);
    return l > PARALLEL_LIMIT ? Point{a[0] / l, a[1] / l} : Point{0.0, 1.0};
}
Point rotated(const Point& a, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * a[0] - s * a[1], s * a[0] + c * a[1]};
}
// The angle between two unit vectors in [0, pi], through the chord (stable near 0 and pi).
double angleOf(const Point& r, const Point& e) {
    if (dot(r, e) < 0.0)
        return PI - 2.0 * std::asin(std::min(1.0, norm(add(r, e)) / 2.0));
    // The min keeps a rounding error from handing asin more than 1, which would give NaN.
    // Perpendicular vectors have a chord of 1.4142, and 2 * asin(0.7071) is pi / 2.
    return 2.0 * std::asin(std::min(1.0, norm(sub(r, e)) / 2.0));
}
double segmentDistanceSquared(const Point& p, const Point& a, const Point& b) {
    const Point ab = sub(b, a);
    const double l2 = dot(ab, ab);
    // The clamp below turns a foot point beyond either end into that end, and a segment of length
    // zero is treated as the point a.
    double t = l2 > 0.0 ? dot(sub(p, a), ab) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const Point q = add(a, scale(ab, t));
    const Point d = sub(p, q);
    return dot(d, d);
}

// Turns only the 3 x 3 part and leaves the rest as identity, so the result is the inverse for a
// pure rotation and for nothing else.
util::Matrixf transposed(const util::Matrixf& m) {
    util::Matrixf t = util::Matrixf::identity();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            t.m[4 * col + row] = m.m[4 * row + col];
    return t;
}

Point planar(const util::Vector3f& v) {
    return {static_cast<double>(v.x), static_cast<double>(v.y)};
}

// Cuts both sides at their first crossing: F keeps its points up to the crossing segment and
// ends at the crossing, G keeps its points up to its crossing segment.
void joinSides(std::vector<Point>& f, std::vector<Point>& g) {
    // F from (4, 0) to (0, 4) and G from (0, 0) to (4, 4) meet halfway along F: F becomes (4, 0),
    // (2, 2), and G keeps (0, 0). Sides that do not cross stay as they are.
    for (std::size_t i = 0; i + 1 < f.size(); ++i) {
        const Point a = f[i];
        const Point r = sub(f[i + 1], a);
        const double lr = norm(r);
        if (lr <= PARALLEL_LIMIT)
            continue;
        for (std::size_t j = 0; j + 1 < g.size(); ++j) {
            const Point p = g[j];
            const Point s = sub(g[j + 1], p);
            const double ls = norm(s);
            if (ls <= PARALLEL_LIMIT)
                continue;
            const double denom = cross(r, s);
            if (std::abs(denom / (lr * ls)) < PARALLEL_LIMIT)
                continue;
            const Point ap = sub(p, a);
            // Both positions are lengths along their segments, so the tolerance below means the
            // same on short and long segments.
            const double onF = cross(ap, s) / denom * lr;
            const double onG = cross(ap, r) / denom * ls;
            if (onF > -MIN_DISTANCE && onF < lr + MIN_DISTANCE && onG > -MIN_DISTANCE && onG < ls + MIN_DISTANCE) {
                // The tolerance may accept a crossing just past an end; the clamp brings the point
                // back onto F's segment.
                const Point hit = add(a, scale(r, std::clamp(onF, 0.0, lr) / lr));
                f.resize(i + 1);
                g.resize(j + 1);
                f.push_back(hit);
                return;
            }
        }
    }
}

using Wide = __int128;

// Twice the signed area of the triangle, positive when c is left of ab: (0, 0), (4, 0), (0, 3)
// gives 12. The products are formed in 128 bits, so the sign is exact even where 64 bits would
// overflow.
Wide orient(const PolygonPoint& a, const PolygonPoint& b, const PolygonPoint& c) {
    return Wide(std::int64_t(b.x()) - a.x()) * (std::int64_t(c.y()) - a.y()) -
           Wide(std::int64_t(b.y()) - a.y()) * (std::int64_t(c.x()) - a.x());
}
int signOf(Wide v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
// c on the closed segment ab, given that the three are collinear.
bool withinSegment(const PolygonPoint& a, const PolygonPoint& b, const PolygonPoint& c) {
    // Compares the projection of c with the squared length of ab, which needs no division and
    // stays exact.
    const Wide d = Wide(std::int64_t(c.x()) - a.x()) * (std::int64_t(b.x()) - a.x()) +
                   Wide(std::int64_t(c.y()) - a.y()) * (std::int64_t(b.y()) - a.y());
    const Wide l = Wide(std::int64_t(b.x()) - a.x()) * (std::int64_t(b.x()) - a.x()) +
                   Wide(std::int64_t(b.y()) - a.y()) * (std::int64_t(b.y()) - a.y());
    return d >= 0 && d <= l;
}

// Whether a simple ring (no repeat) has no two edges that cross or touch except neighbours at
// their shared corner.
bool isSimpleRing(const std::vector<PolygonPoint>& ring) {
    const std::size_t n = ring.size();
    if (n < 3)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const PolygonPoint& a = ring[i];
        const PolygonPoint& b = ring[(i + 1) % n];
        if (a == b)
            return false;
        for (std::size_t j = i + 1; j < n; ++j) {
            // The last edge also borders the first, so that pair gets the neighbour rule too.
            const bool adjacent = j == i + 1 || (i == 0 && j == n - 1);
            const PolygonPoint& c = ring[j];
            const PolygonPoint& d = ring[(j + 1) % n];
            const int o1 = signOf(orient(a, b, c)), o2 = signOf(orient(a, b, d));
            const int o3 = signOf(orient(c, d, a)), o4 = signOf(orient(c, d, b));
            if (o1 * o2 < 0 && o3 * o4 < 0)
                return false;
            // Neighbours share a point, so one orientation is zero anyway; both are zero when the
            // edges lie on one line. A corner in the middle of a straight stretch is therefore
            // refused as well, and such a face takes the slower route of intersecting its bands.
            if (adjacent) {
                // Neighbours may only share their corner: no fold back along each other.
                if (o1 == 0 && o2 == 0)
                    return false;
                continue;
            }
            if ((o1 == 0 && withinSegment(a, b, c)) || (o2 == 0 && withinSegment(a, b, d)) ||
                (o3 == 0 && withinSegment(c, d, a)) || (o4 == 0 && withinSegment(c, d, b)))
                return false;
        }
    }
    return true;
}

// Whether every edge of the traced outline lies in the closed simple face, on the polygon grid.
// Cases too close to call answer false; the caller then intersects the band with the face.
bool ringInsideFace(const PolygonWithHoles& band, const std::vector<PolygonPoint>& face) {
    const std::size_t n = face.size();
    std::vector<double> touches;
    for (auto it = band.begin(); it != band.end(); ++it) {
        auto next = it + 1;
        if (next == band.end())
            break;
        const PolygonPoint p = *it, q = *next;
        if (p == q)
            continue;
        // Collects the parameters along pq at which the face can change between inside and
        // outside: both ends and the face corners lying on pq. Proper crossings have been refused,
        // so one midpoint speaks for each stretch between two touches.
        touches.assign({0.0, 1.0});
        const double dx = double(q.x()) - p.x(), dy = double(q.y()) - p.y();
        const double l2 = dx * dx + dy * dy;
        std::vector<std::pair<double, double>> onEdge; // parameter ranges along a face edge
        for (std::size_t i = 0; i < n; ++i) {
            const PolygonPoint& u = face[i];
            const PolygonPoint& v = face[(i + 1) % n];
            const int o1 = signOf(orient(p, q, u)), o2 = signOf(orient(p, q, v));
            const int o3 = signOf(orient(u, v, p)), o4 = signOf(orient(u, v, q));
            // Strictly opposite signs both ways are a real crossing, so part of the band lies
            // outside.
            if (o1 * o2 < 0 && o3 * o4 < 0)
                return false;
            const auto at = [&](const PolygonPoint& w) {
                return ((double(w.x()) - p.x()) * dx + (double(w.y()) - p.y()) * dy) / l2;
            };
            if (o1 == 0 && withinSegment(p, q, u))
                touches.push_back(at(u));
            if (o2 == 0 && withinSegment(p, q, v))
                touches.push_back(at(v));
            if (o1 == 0 && o2 == 0)
                onEdge.emplace_back(std::min(at(u), at(v)), std::max(at(u), at(v)));
        }
        std::sort(touches.begin(), touches.end());
        for (std::size_t k = 0; k + 1 < touches.size(); ++k) {
            const double t0 = touches[k], t1 = touches[k + 1];
            if (t1 - t0 <= 0.0)
                continue;
            const double tm = (t0 + t1) / 2.0;
            bool onBoundary = false;
            for (const auto& [lo, hi] : onEdge)
                onBoundary = onBoundary || (tm >= lo && tm <= hi);
            // A stretch along a face edge belongs to the closed face, and the inside test could
            // not judge it reliably.
            if (onBoundary)
                continue;
            const double mx = p.x() + tm * dx, my = p.y() + tm * dy;
            bool inside = false;
            for (std::size_t i = 0; i < n; ++i) {
                const double ux = face[i].x(), uy = face[i].y();
                const double vx = face[(i + 1) % n].x(), vy = face[(i + 1) % n].y();
                const double ex = vx - ux, ey = vy - uy;
                const double el2 = ex * ex + ey * ey;
                // The division holds because isSimpleRing has refused rings with two equal
                // neighbours, so no face edge has length zero.
                const double s = std::clamp(((mx - ux) * ex + (my - uy) * ey) / el2, 0.0, 1.0);
                const double cx = ux + s * ex - mx, cy = uy + s * ey - my;
                // Midpoints within a tenth of a grid unit of the boundary are too close to call in
                // floating point.
                if (cx * cx + cy * cy < 1e-2)
                    return false;
                // Counts the face edges crossed by a ray towards larger x; an odd count means
                // inside. The half-open test on y counts a corner at ray height once, and it also
                // keeps horizontal edges out of the division.
                if ((uy > my) != (vy > my) && mx < ux + (my - uy) / (vy - uy) * ex)
                    inside = !inside;
            }
            if (!inside)
                return false;
        }
    }
    return true;
}

} // namespace

// Expects an outer face, and throws std::invalid_argument for a hole. The edge offset is the
// position of this face's first edge in the per-edge lists of the whole shape, and groupCount the
// number of selector lists, one per child.
SetbackFace::SetbackFace(const util::Mesh& mesh, const util::Mesh::HoleMap& holeMap, std::size_t face,
                         std::uint32_t edgeOffset, std::size_t groupCount, util::Triangulator& triangulator)
    : mMesh(mesh), mFace(face), mEdgeOffset(edgeOffset), mSelectorEdges(groupCount) {
    const util::Matrixf frame = util::getFaceTrafo(mesh, face);
    const util::Mesh::Polygon& polygon = mesh.faces.at(face);
    mOutline.reserve(polygon.indices.size());
    double sum = 0.0;
    for (std::uint32_t v : polygon.indices) {
        util::Vector3f p;
        util::Matrixf::transformPoint(frame, mesh.vertices.at(v), p);
        mOutline.push_back(planar(p));
        sum += p.z;
    }
    // Corners of a face that is not quite flat differ in height. The polygons carry no height, so
    // every mesh built from them is placed at this mean.
    if (!mOutline.empty())
        mMeanHeight = static_cast<float>(sum / static_cast<double>(mOutline.size()));
    mToMesh = transposed(frame);
    // Only the outer outline goes in. Holes are left out here, and cut from the finished meshes by
    // imprintHoles.
    mFacePolygon = makePolygonSet(mOutline, nullptr);
    if (mFacePolygon->size() == 1) {
        const PolygonWithHoles& outer = mFacePolygon->front();
        mFaceRing.assign(outer.begin(), outer.end());
        if (mFaceRing.size() > 1 && mFaceRing.front() == mFaceRing.back())
            mFaceRing.pop_back();
        // An empty ring switches off the shortcut in buildBands, which then intersects every band
        // with the face.
        if (!isSimpleRing(mFaceRing))
            mFaceRing.clear();
    }

    std::unique_ptr<util::Mesh> faceMesh = util::mesh::extractFace(mesh, holeMap, face);
    if (!faceMesh)
        throw std::invalid_argument("SetbackFace: face " + std::to_string(face) + " is a hole");
    const std::vector<std::uint32_t>* holes = holeMap.getHoles(static_cast<std::uint32_t>(face));
    if (holes != nullptr && !holes->empty()) {
        const std::unique_ptr<util::Mesh> flat = util::mesh::flattenToFirstFacePlane(*faceMesh);
        // Taken from the flattened face, so that one direction fits all the prisms.
        mHoleDirection = flat->faces.at(0).normal;
        const util::Mesh::HoleMap flatHoles(flat->holes);
        if (const std::vector<std::uint32_t>* flatList = flatHoles.getHoles(0)) {
            for (std::uint32_t h : *flatList)
                mHolePrisms.push_back(
                    util::mesh::extrudeFaceToPrism(*flat, h, mHoleDirection, -HOLE_PRISM_REACH, HOLE_PRISM_REACH));
        }
    }
    // Works on the face with its holes, extracted as face 0 of a mesh of its own.
    mInterpolator = std::make_unique<util::FaceAttributeInterpolator>(triangulator, *faceMesh, 0);
}

SetbackFace::~SetbackFace() = default;

void SetbackFace::setDistances(std::size_t group, const SetbackParameters& parameters, double extra) {
    for (std::uint32_t e : mSelectorEdges.at(group)) {
        // The selector lists count edges within the face, the distance lists over the whole shape.
        const std::size_t g = static_cast<std::size_t>(e) + mEdgeOffset;
        double d = g < parameters.distances.size() ? parameters.distances[g] : parameters.defaultDistance;
        // Written as a negation so that NaN becomes 0 as well as negative values.
        if (!(d > 0.0))
            d = 0.0;
        if (extra > 0.0) {
            const double m = g < parameters.maximumDistances.size() ? parameters.maximumDistances[g]
                                                                    : std::numeric_limits<double>::max();
            // The maximum limits only the extra and never shrinks the edge's own distance. With d
            // = 2 and extra = 3, a maximum of 4 gives 4, and a maximum of 1 leaves 2.
            d = std::min(d + extra, std::max(d, m));
        }
        // An entry in mBands means a band worth cutting. Shorter distances also remove an entry
        // left by an earlier call.
        if (d >= MIN_DISTANCE)
            mBands[e].distance = d;
        else
            mBands.erase(e);
    }
}

void SetbackFace::resetDistances(const SetbackParameters& parameters, double extra) {
    // Dropping the entries also drops their polygons, so buildBands has to run again before any
    // mesh is taken.
    mBands.clear();
    for (std::size_t k = 0; k < mSelectorEdges.size(); ++k)
        setDistances(k, parameters, extra);
}

// The walk of one side of a band over the outline (see traceSide).
struct SetbackFace::Tracer {
    // Steps number the other edges in walking order. On a square with edge 0 as base, the forward
    // walk takes steps 1 to 3 over edges 1, 2, 3, and the backward walk steps 0 to 2 over edges 3,
    // 2, 1. Neither meets the base edge again.
    const std::vector<Point>& outline;
    std::int64_t n;
    std::int64_t e;
    double d;
    Direction direction;
    Point a, b, dir, normal;
    double c;
    std::int64_t start, end;
    std::vector<double> angles;
    std::vector<int> classes;

    // The second modulo lifts the negative indices of the backward walk into range.
    const Point& at(std::int64_t i) const { return outline[static_cast<std::size_t>(((i % n) + n) % n)]; }
    bool forward() const { return direction == Direction::Forward; }
    std::int64_t vertexOf(std::int64_t k) const { return forward() ? e + k : e - k; }
    std::int64_t nextOf(std::int64_t k) const { return forward() ? e + k + 1 : e - k - 1; }
    // Distance from the line through the base edge, positive on its left, the side the band grows
    // to.
    double height(const Point& p) const { return dot(normal, p) - c; }

    // Casts a ray from q along r against the edges of steps s to end - 1. Appends the point where
    // it stops; returns the step of the edge hit to walk on, or -1 when the side is complete.
    std::int64_t ray(std::vector<Point>& side, const Point& q, const Point& r, std::int64_t s) const {
        // A ray parallel to the base edge never reaches the line at distance d; the exception ends
        // the whole operation.
        const double h = dot(r, normal);
        if (std::abs(h) < PARALLEL_LIMIT)
            throw std::runtime_error("Setback failed, parallel lines!");
        // Ray length up to the setback line. With d = 4, q on the base and r = (0.6, 0.8) it is 5:
        // an edge hit at 3 stops the ray there and the walk goes on along that edge, while a hit
        // at 7 is ignored and the side ends at 5.
        const double tLine = (d - height(q)) / h;
        double best = std::numeric_limits<double>::max();
        std::int64_t bestStep = -1;
        for (std::int64_t i = s; i <= end - 1; ++i) {
            const Point& p = at(vertexOf(i));
            const Point seg = sub(at(nextOf(i)), p);
            const double length = norm(seg);
            if (length <= PARALLEL_LIMIT)
                continue;
            const double denom = cross(r, seg);
            if (std::abs(denom / length) < PARALLEL_LIMIT)
                continue;
            const Point qp = sub(p, q);
            const double t = cross(qp, seg) / denom;
            const double u = cross(qp, r) / denom * length;
            // Hits slightly behind the start count as hits at the start, so an edge passing
            // through q is not missed.
            if (u > -MIN_DISTANCE && u < length + MIN_DISTANCE && t > -MIN_DISTANCE && t < best) {
                best = std::max(t, 0.0);
                bestStep = i;
            }
        }
        if (best < tLine + MIN_DISTANCE) {
            side.push_back(add(q, scale(r, std::min(tLine, best))));
            return bestStep;
        }
        side.push_back(add(q, scale(r, tLine)));
        return -1;
    }
};

// Extends side, which must already hold its first corner, until it reaches the setback line or
// runs out of edges. On a 10 x 10 square with base (0, 0) to (10, 0) and d = 2, forward adds (10,
// 2) and backward (0, 2). The bands and mTraceLimit must be set, because a reflex corner looks up
// its neighbour's distance.
void SetbackFace::traceSide(std::uint32_t edge, double d, Direction direction, const std::vector<std::int32_t>* groupOf,
                            std::vector<Point>& side) const {
    const auto n = static_cast<std::int64_t>(mOutline.size());
    Tracer t{mOutline, n, static_cast<std::int64_t>(edge), d, direction, {}, {}, {}, {}, 0.0, 0, 0, {}, {}};
    t.a = t.at(t.e);
    t.b = t.at(t.e + 1);
    t.dir = unit(sub(t.b, t.a));
    t.normal = {-t.dir[1], t.dir[0]};
    t.c = dot(t.normal, t.a);
    t.start = t.forward() ? 1 : 0;
    t.end = t.forward() ? n : n - 1;
    if (t.end <= t.start)
        return;
    const double lineHeight = t.c + d;
    // Points from the corner back along the base, so the angle at the first step is the interior
    // angle there. Later steps are measured against the same direction.
    const Point reference = t.forward() ? scale(t.dir, -1.0) : t.dir;
    const std::size_t steps = static_cast<std::size_t>(t.end);
    t.angles.assign(steps, 0.0);
    t.classes.assign(steps, 0);
    const auto wrap = [n](std::int64_t i) { return static_cast<std::size_t>(((i % n) + n) % n); };
    for (std::int64_t k = t.start; k < t.end; ++k) {
        const Point& pv = t.at(t.vertexOf(k));
        const Point& pw = t.at(t.nextOf(k));
        double j = angleOf(reference, unit(sub(pw, pv)));
        // An edge that sinks towards the base is past a half turn. In a notch the next edge runs
        // straight down, the plain angle is 90 degrees, and it becomes 270.
        if (dot(t.normal, pv) > dot(t.normal, pw) && j < PI)
            j = 2.0 * PI - j;
        // Nearly a full turn is the same direction as none, so both go the same way.
        if (j > FULL_TURN_CAP_DEGREES * DEGREES)
            j = 0.0;
        t.angles[static_cast<std::size_t>(k)] = j;
        int cls;
        const std::int64_t neighbour = t.forward() ? t.e + 1 : t.e - 1;
        const std::int32_t own = groupOf != nullptr ? (*groupOf)[wrap(t.e)] : -1;
        // Only for the first corner, and only between two edges of one group; without groups own
        // stays -1 and this is skipped.
        if (k == t.start && own >= 0 && (*groupOf)[wrap(neighbour)] == own) {
            if (j > STRAIGHT_CORNER_DEGREES * DEGREES) {
                cls = 1;
            } else if (j <= RIGHT_CORNER_DEGREES * DEGREES) {
                cls = 0;
            } else {
                const Point edgeVector = sub(pw, pv);
                const double reach = d / std::sin(j / 2.0);
                // Compares the neighbour's length with the part of it below the bisector's end. At
                // 120 degrees and d = 3 the reach is 3.464, 12 - 9 leaves 3, and an edge longer
                // than 1.73 gets the bisector; a shorter one is walked.
                cls = dot(edgeVector, edgeVector) > reach * reach - d * d ? 1 : 0;
            }
        } else {
            // Class 0 follows the outline, class 1 leaves along the bisector, and class 2 is an
            // edge turning back down towards the base.
            cls = j <= STRAIGHT_CORNER_DEGREES * DEGREES ? 0 : j <= REFLEX_CORNER_DEGREES * DEGREES ? 1 : 2;
        }
        t.classes[static_cast<std::size_t>(k)] = cls;
    }

    std::int64_t k = t.start;
    // Each pass moves k forward, as ray returns a step not below the one it was given, so the walk
    // ends. Stopping before the last step keeps k + 1 within the class and angle lists.
    while (k < t.end - 1) {
        const Point q = side.back();
        const std::int64_t v = t.vertexOf(k);
        const Point pv = t.at(v);
        const Point pw = t.at(t.nextOf(k));
        const double j = t.angles[static_cast<std::size_t>(k)];
        std::int64_t next = -1;
        switch (t.classes[static_cast<std::size_t>(k)]) {
        case 0:
            // The edge folds back along the base and gains no height, so it is simply followed.
            if (j < NULL_CORNER_DEGREES * DEGREES) {
                side.push_back(pw);
                ++k;
                continue;
            }
            if (dot(t.normal, pw) > lineHeight) {
                const Point u = unit(sub(pw, pv));
                // Point where the edge meets the setback line. From height 1 to d = 3 along (0.6,
                // 0.8) it lies 2 / 0.8 = 2.5 further on.
                side.push_back(add(pv, scale(u, (d - t.height(pv)) / dot(t.normal, u))));
                return;
            }
            if (t.classes[static_cast<std::size_t>(k + 1)] == 2) {
                // Up to a half turn the outline bends away from the face at pw, and the side goes
                // on by extending the following edge backwards into the face. Otherwise the
                // current edge itself is extended.
                if (t.angles[static_cast<std::size_t>(k + 1)] - j <= PI) {
                    side.push_back(pw);
                    const Point& after = t.at(t.forward() ? t.nextOf(k) + 1 : t.nextOf(k) - 1);
                    next = t.ray(side, pw, unit(sub(pw, after)), k + 2);
                } else {
                    next = t.ray(side, q, unit(sub(pw, pv)), k + 2);
                }
                break;
            }
            side.push_back(pw);
            ++k;
            continue;
        case 1:
            // Halves the angle from the base: at a right angle the ray leaves at 45 degrees at the
            // backward end and at 135 at the forward end.
            next = t.ray(side, q, rotated(t.dir, t.forward() ? PI - j / 2.0 : j / 2.0), k + 1);
            break;
        default:
            if (k != t.start) {
                side.push_back(pw);
                ++k;
                continue;
            }
            {
                // The neighbour edge extended backwards beyond the corner, into the face.
                const Point u = unit(sub(pv, t.at(t.forward() ? v + 1 : v - 1)));
                const auto neighbour = static_cast<std::uint32_t>(wrap(t.forward() ? t.e + 1 : t.e - 1));
                const auto it = mBands.find(neighbour);
                if (it != mBands.end() && it->second.distance >= MIN_DISTANCE) {
                    // Both bands claim the parallelogram at a reflex corner, so no gap stays
                    // between them. At 270 degrees s is 1: a neighbour distance of 2 and d = 3 put
                    // the points 2 further along the base and then 3 along the extended edge.
                    const double other = std::min(it->second.distance, mTraceLimit);
                    const double s = std::sin(2.0 * PI - j);
                    const Point m = t.forward() ? add(pv, scale(t.dir, other / s)) : sub(pv, scale(t.dir, other / s));
                    side.push_back(m);
                    side.push_back(add(m, scale(u, d / s)));
                    return;
                }
                next = t.ray(side, q, u, k + 2);
            }
            break;
        }
        if (next < 0)
            return;
        k = next;
    }
}

// Expects the distances to be set. Traces and clips each band by itself, so neighbouring bands may
// overlap at corners; buildSelectorMesh settles that later.
void SetbackFace::buildBands(bool withGroups) {
    std::vector<std::int32_t> groupOf;
    if (withGroups) {
        groupOf.assign(mOutline.size(), -1);
        for (std::size_t k = 0; k < mSelectorEdges.size(); ++k)
            for (std::uint32_t e : mSelectorEdges[k])
                if (e < groupOf.size())
                    groupOf[e] = static_cast<std::int32_t>(k);
    }
    // Any distance beyond the outline's diagonal sets back past every corner: tracing at most that
    // far keeps every traced point near the face (and within the polygon grid's range).
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (std::size_t i = 0; i < mOutline.size(); ++i) {
        const Point& p = mOutline[i];
        minX = i == 0 ? p[0] : std::min(minX, p[0]);
        minY = i == 0 ? p[1] : std::min(minY, p[1]);
        maxX = i == 0 ? p[0] : std::max(maxX, p[0]);
        maxY = i == 0 ? p[1] : std::max(maxY, p[1]);
    }
    mTraceLimit = std::hypot(maxX - minX, maxY - minY) + 1.0;

    const auto n = static_cast<std::int64_t>(mOutline.size());
    std::vector<Point> forward, backward, bandOutline;
    for (auto& [e, band] : mBands) {
        // Only the traced distance is limited; the stored one keeps its value.
        const double d = std::min(band.distance, mTraceLimit);
        // The two sides start at the ends of the edge: forward at its second corner, backward at
        // its first.
        forward.assign(1, mOutline[static_cast<std::size_t>((e + 1) % n)]);
        backward.assign(1, mOutline[e]);
        traceSide(e, d, Direction::Forward, withGroups ? &groupOf : nullptr, forward);
        traceSide(e, d, Direction::Backward, withGroups ? &groupOf : nullptr, backward);
        joinSides(forward, backward);
        bandOutline.assign(forward.begin(), forward.end());
        // Appending the backward side in reverse makes one ring, from the edge's end out along the
        // far line and back to its start.
        bandOutline.insert(bandOutline.end(), backward.rbegin(), backward.rend());
        const std::unique_ptr<PolygonSet> traced = makePolygonSet(bandOutline, nullptr);
        // A band inside the face is its own intersection with it: only its outline is normalised
        // (a boolean of a few corners instead of one over the whole outline).
        const bool inside = !mFaceRing.empty() && traced->size() == 1 && ringInsideFace(traced->front(), mFaceRing);
        band.polygon = std::make_unique<PolygonSet>(
            inside ? combinePolygonSets(*traced, PolygonSet{}, PolygonBooleanOp::Union, POLYGON_JITTER)
                   : combinePolygonSets(*traced, *mFacePolygon, PolygonBooleanOp::Intersection, POLYGON_JITTER));
    }
    // The bands leave the face in one difference (the union of all bands is what the ordered
    // differences remove, so the remainder is the same region).
    PolygonSet allBands;
    for (const auto& [e, band] : mBands)
        allBands.insert(allBands.end(), band.polygon->begin(), band.polygon->end());
    mRemainder = allBands.empty() ? copyPolygonSet(*mFacePolygon)
                                  : std::make_unique<PolygonSet>(combinePolygonSets(
                                        *mFacePolygon, allBands, PolygonBooleanOp::Difference, POLYGON_JITTER));
    // A null remainder means that the bands cover the whole face; the callers test for it.
    if (mRemainder->empty())
        mRemainder.reset();
}

double SetbackFace::remainderArea() const {
    if (!mRemainder)
        return 0.0;
    if (mHolePrisms.empty())
        return getPolygonSetArea(*mRemainder) * POLYGON_SQUARE_METRES_PER_UNIT;
    // The polygon does not know the holes, so with holes the area has to come from a mesh that has
    // been cut.
    std::unique_ptr<util::Mesh> mesh = buildRemainderMesh();
    if (!mesh)
        return 0.0;
    imprintHoles(*mesh);
    return mesh->getArea();
}

// Joins faces along overlapping edges, removes spikes, and returns a flag per vertex: false for
// one that stands for an outline corner. The mesh must still lie in the plane, since the vertices
// are compared with the flat outline.
std::vector<bool> SetbackFace::cleanRounding(util::Mesh& mesh) const {
    std::vector<std::vector<std::uint32_t>> groups(1);
    groups[0].reserve(mesh.faces.size());
    for (std::size_t f = 0; f < mesh.faces.size(); ++f)
        groups[0].push_back(static_cast<std::uint32_t>(f));
    util::mesh::mergeFacesAlongOverlappingEdges(mesh, groups, COLLINEAR_TOLERANCE, OVERLAP_ANGLE_LIMIT);
    util::mesh::removeSharpCorners(mesh, SHARP_CORNER_DEGREES);
    // Vertices that keep an outline corner are never removed as collinear or straight.
    std::vector<bool> isNew(mesh.vertices.size(), true);
    for (const Point& p : mOutline) {
        std::size_t nearest = isNew.size();
        double nearestDistance = std::numeric_limits<double>::max();
        for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
            if (!isNew[v])
                continue;
            // Each corner claims the nearest vertex not yet taken, so two close corners cannot
            // protect the same one.
            const Point q = sub(planar(mesh.vertices[v]), p);
            const double d2 = dot(q, q);
            if (d2 < nearestDistance) {
                nearestDistance = d2;
                nearest = v;
            }
        }
        if (nearest < isNew.size() && nearestDistance < VERTEX_MATCH_SQUARED)
            isNew[nearest] = false;
    }
    return isNew;
}

// Changes nothing in the record and may be called repeatedly, also before the bands are taken.
std::unique_ptr<util::Mesh> SetbackFace::buildRemainderMesh() const {
    if (!mRemainder)
        return nullptr;
    std::unique_ptr<util::Mesh> mesh =
        polygonSetToMesh(mMesh.name, mMesh.getFaceMaterial(mFace), *mRemainder, mMeanHeight);
    std::vector<bool> isNew = cleanRounding(*mesh);
    util::mesh::removeCollinearCorners(*mesh, COLLINEAR_TOLERANCE, &isNew);
    util::mesh::removeStraightVertices(*mesh, STRAIGHT_VERTEX_DEGREES, false, &isNew, false);
    if (mesh->isEmpty())
        return nullptr;
    // Ordering compares with the flat outline and must come before the transform.
    orderFaces(*mesh, {});
    mesh->transform(mToMesh);
    return mesh;
}

// Null when there is nothing left for the group. The group's bands are gone afterwards, so a
// second call for it gives null.
std::unique_ptr<util::Mesh> SetbackFace::buildSelectorMesh(std::int32_t group, const util::Mesh* remainder) {
    if (mBands.empty())
        return nullptr;
    std::vector<std::uint32_t> edges;
    if (group == ALL_GROUPS) {
        for (const auto& list : mSelectorEdges)
            edges.insert(edges.end(), list.begin(), list.end());
    } else {
        edges = mSelectorEdges.at(static_cast<std::size_t>(group));
    }

    // Expects the remainder as buildRemainderMesh returns it, back in mesh space, because its
    // vertices are put beside the unchanged corners of the source face.
    if (edges.size() == mOutline.size() && edges.size() == mBands.size() && remainder != nullptr) {
        // Every edge has its band: the face itself with the remainder as exact holes.
        const util::Mesh::Polygon& source = mMesh.faces.at(mFace);
        std::vector<util::Vector3f> vertices;
        vertices.reserve(source.indices.size() + remainder->vertices.size());
        std::vector<util::Mesh::Polygon> faces;
        std::vector<std::uint32_t> holes;
        std::vector<std::uint32_t> outer;
        for (std::uint32_t v : source.indices) {
            outer.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back(mMesh.vertices.at(v));
        }
        faces.emplace_back(outer, source.normal);
        holes.push_back(0);
        // Remainder indices shift by the corners already stored: on a four-cornered face,
        // remainder vertex 0 becomes 4.
        const auto base = static_cast<std::uint32_t>(vertices.size());
        vertices.insert(vertices.end(), remainder->vertices.begin(), remainder->vertices.end());
        const util::Mesh::HoleMap remainderHoles(remainder->holes);
        for (std::size_t f = 0; f < remainder->faces.size(); ++f) {
            if (remainderHoles.getOuter(static_cast<std::uint32_t>(f)) >= 0)
                continue;
            std::vector<std::uint32_t> ring;
            for (std::uint32_t v : remainder->faces[f].indices)
                ring.push_back(base + v);
            util::Mesh::Polygon hole(ring, remainder->faces[f].normal);
            // Holes run against their face.
            hole.reverse();
            holes.push_back(static_cast<std::uint32_t>(faces.size()));
            faces.push_back(std::move(hole));
        }
        // One hole group, the outer face first: a remainder in two pieces gives 0, 1, 2 and the
        // end mark.
        holes.push_back(util::HOLE_GROUP_END);
        // All edges belong to this group, so later groups find no bands and get null.
        mBands.clear();
        auto mesh = std::make_unique<util::Mesh>(mMesh.name, std::move(vertices), std::vector<util::Vector3f>{},
                                                 std::vector<std::vector<util::Vector2f>>{}, std::move(faces),
                                                 mMesh.getFaceMaterial(mFace), std::move(holes));
        return mesh;
    }

    PolygonSet pieces;
    for (std::uint32_t e : edges) {
        const auto it = mBands.find(e);
        if (it == mBands.end())
            continue;
        if (it->second.polygon)
            pieces.insert(pieces.end(), it->second.polygon->begin(), it->second.polygon->end());
        mBands.erase(it);
    }
    // One union of the group's bands.
    PolygonSet united;
    if (!pieces.empty())
        united = combinePolygonSets(pieces, PolygonSet{}, PolygonBooleanOp::Union, POLYGON_JITTER);
    // Takes the shared corners from the bands still waiting. On a 10 x 10 square with d = 2 on
    // edges 0 and 1, the first group gets 10 x 2, the second only 2 x 8.
    for (auto& [e, band] : mBands)
        if (band.polygon)
            *band.polygon = combinePolygonSets(*band.polygon, united, PolygonBooleanOp::Difference, POLYGON_JITTER);
    if (united.empty())
        return nullptr;

    std::unique_ptr<util::Mesh> mesh = polygonSetToMesh(mMesh.name, mMesh.getFaceMaterial(mFace), united, mMeanHeight);
    std::vector<bool> isNew = cleanRounding(*mesh);
    const std::size_t before = mesh->vertices.size();
    util::mesh::removeCollinearCorners(*mesh, COLLINEAR_TOLERANCE, &isNew);
    if (mesh->vertices.size() != before) {
        // Normals and cached values depend on the corners, so they are renewed only when some were
        // removed.
        util::mesh::updateFaceNormals(*mesh);
        mesh->resetCache();
    }
    util::mesh::removeStraightVertices(*mesh, STRAIGHT_VERTEX_DEGREES, false, &isNew, false);
    if (mesh->isEmpty())
        return nullptr;
    // orderFaces takes the first edge in the list that a face touches; sorted, that is the lowest
    // one.
    std::sort(edges.begin(), edges.end());
    orderFaces(*mesh, edges);
    mesh->transform(mToMesh);
    return mesh;
}

// Gives faces and their first corners an order that follows the outline. A face touching one of
// the given edges sorts by that edge; the others, and all faces when the list is empty, by their
// distance to outline edge 0.
void SetbackFace::orderFaces(util::Mesh& mesh, const std::vector<std::uint32_t>& edges) const {
    struct Key {
        double distance;
        std::int64_t edge;
        std::size_t position;
    };
    const std::size_t n = mOutline.size();
    std::vector<Key> keys;
    keys.reserve(mesh.faces.size());
    std::vector<double> distances;
    std::vector<bool> marked;
    // Starts at the farthest corner, so that a run of close corners is found at its beginning even
    // when it wraps around. Distances 0, 5, 5, 0 give corner 3, not 0, and the face starts with
    // the edge lying on the outline.
    const auto firstClosest = [&distances](double m) {
        std::size_t largest = 0;
        for (std::size_t i = 1; i < distances.size(); ++i)
            if (distances[i] > distances[largest])
                largest = i;
        for (std::size_t s = 0; s < distances.size(); ++s) {
            const std::size_t i = (largest + s) % distances.size();
            if (distances[i] <= m + ON_EDGE_SQUARED)
                return i;
        }
        return largest;
    };
    const auto bringFirst = [](util::Mesh::Polygon& face, std::size_t i) {
        const std::size_t count = face.indices.size();
        // Bringing corner 3 of 4 to the front is a turn by 1; the last modulo makes corner 0 a
        // turn by 0.
        face.rotate((count - i) % count);
    };
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        util::Mesh::Polygon& face = mesh.faces[f];
        const std::size_t count = face.indices.size();
        if (count == 0 || n < 2) {
            // Nothing to measure: the largest distance sends the face to the end.
            keys.push_back({std::numeric_limits<double>::max(), -1, f});
            continue;
        }
        const auto vertexAt = [&](std::size_t i) { return planar(mesh.vertices[face.indices[i % count]]); };
        bool matched = false;
        for (std::uint32_t e : edges) {
            const Point& a = mOutline[e % n];
            const Point& b = mOutline[(e + 1) % n];
            distances.assign(count, 0.0);
            double m = std::numeric_limits<double>::max();
            for (std::size_t i = 0; i < count; ++i) {
                distances[i] = segmentDistanceSquared(vertexAt(i), a, b);
                m = std::min(m, distances[i]);
            }
            if (m <= ON_EDGE_SQUARED) {
                bringFirst(face, firstClosest(m));
                keys.push_back({0.0, static_cast<std::int64_t>(e), f});
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        const Point& a = mOutline[0];
        const Point& b = mOutline[1];
        const Point outlineDir = sub(b, a);
        if (norm(outlineDir) < PARALLEL_LIMIT) {
            keys.push_back({std::numeric_limits<double>::max(), -1, f});
            continue;
        }
        distances.assign(count, 0.0);
        marked.assign(count, false);
        for (std::size_t i = 0; i < count; ++i)
            distances[i] = segmentDistanceSquared(vertexAt(i), a, b);
        for (std::size_t i = 0; i < count; ++i) {
            const Point p = vertexAt(i);
            const Point q = vertexAt(i + 1);
            const Point along = sub(q, p);
            const double l = norm(along);
            if (l <= PARALLEL_LIMIT)
                continue;
            // An end of outline edge 0 may be closest to the middle of a face edge instead of a
            // corner. That edge's first corner then gets the smaller distance and is marked.
            for (const Point& end : {a, b}) {
                const double t = dot(sub(end, p), along) / (l * l);
                if (t > MIN_DISTANCE / l && t < 1.0 - MIN_DISTANCE / l) {
                    const double d2 = segmentDistanceSquared(end, p, q);
                    if (d2 < distances[i] - ON_EDGE_SQUARED) {
                        distances[i] = d2;
                        marked[i] = true;
                    }
                }
            }
        }
        const double m = *std::min_element(distances.begin(), distances.end());
        std::size_t taken = firstClosest(m);
        // A marked corner already starts the closest edge. Otherwise two edges meet at the closest
        // corner, and the one more parallel to outline edge 0 should lead: with outgoing 90 and
        // incoming 0 degrees, the start moves back one corner.
        if (!marked[taken]) {
            const Point reference = unit(outlineDir);
            const double outgoing = angleOf(reference, unit(sub(vertexAt(taken + 1), vertexAt(taken))));
            const double incoming = angleOf(reference, unit(sub(vertexAt(taken), vertexAt(taken + count - 1))));
            if (outgoing - incoming > ORDER_ANGLE_DEGREES * DEGREES)
                taken = (taken + count - 1) % count;
        }
        bringFirst(face, taken);
        keys.push_back({m, -1, f});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& x, const Key& y) {
        if (x.distance != y.distance)
            return x.distance < y.distance;
        if (x.edge != y.edge)
            return x.edge < y.edge;
        // Positions differ, so ties are settled by the old order.
        return x.position < y.position;
    });
    bool reordered = false;
    for (std::size_t i = 0; i < keys.size(); ++i)
        reordered = reordered || keys[i].position != i;
    if (!reordered)
        return;
    std::vector<util::Mesh::Polygon> faces;
    faces.reserve(mesh.faces.size());
    std::vector<std::uint32_t> newIndex(mesh.faces.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The hole list names faces by index and must follow the move. Old positions 2, 0, 1 in
        // the new order turn the list 0, 1 into 1, 2; end marks stay.
        newIndex[keys[i].position] = static_cast<std::uint32_t>(i);
        faces.push_back(std::move(mesh.faces[keys[i].position]));
    }
    mesh.faces = std::move(faces);
    for (std::uint32_t& h : mesh.holes)
        if (h != util::HOLE_GROUP_END && h < newIndex.size())
            h = newIndex[h];
    mesh.resetCache();
}

// Needs a mesh already transformed back, since prisms and direction come from the source mesh.
// Without holes it does nothing.
void SetbackFace::imprintHoles(util::Mesh& mesh) const {
    util::mesh::ImprintParams params;
    params.direction = mHoleDirection;
    params.offsetBottom = -HOLE_IMPRINT_REACH;
    params.offsetTop = HOLE_IMPRINT_REACH;
    params.tolerance = COLLINEAR_TOLERANCE;
    for (const auto& prism : mHolePrisms)
        if (prism)
            util::mesh::imprint(mesh, *prism, params);
}

// Belongs after imprintHoles, so that corners made by the cut get their attributes too.
void SetbackFace::applyAttributes(std::unique_ptr<util::Mesh>& mesh) const {
    if (mInterpolator && mesh)
        mInterpolator->apply(mesh);
}

} // namespace core::ops
