/*
 * Answers geometric questions about one closed ring and edits it in place. Its state is the vector
 * points; edges are implied by index arithmetic modulo the size, so erasing or rotating entries
 * renumbers the edges an earlier ray hit refers to. Both ray entry points feed one shared cast
 * with their own origin, direction and smallest accepted s. makeGeneralPosition ties several
 * methods together: it alternates two position tests with rotate and jitter on a working copy and
 * stores the result once both tests pass.
 */
#include "util/polygon/Polygon2d.h"

#include "util/polygon/Polygon2dMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace util {

using namespace polygon2d;

// Sums the cross product of each vertex with its successor: the unit square (0,0), (1,0), (1,1),
// (0,1) gives 0 + 0 + 1 + 1 = 2.
double Polygon2d::getDoubleSignedArea() const {
    const std::size_t n = points.size();
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2f& p = points[i == 0 ? n - 1 : i - 1];
        const Vector2f& q = points[i];
        sum += double(p.x) * double(q.y) - double(q.x) * double(p.y);
    }
    return sum;
}

bool Polygon2d::isReflex(std::size_t i) const {
    const std::size_t n = points.size();
    if (n < 4)
        return false;
    return cross(points[i] - points[(i + n - 1) % n], points[(i + 1) % n] - points[i]) < 0.0f;
}

bool Polygon2d::containsPoint(const Vector2f& q) const {
    const std::size_t n = points.size();
    bool inside = false;
    for (std::size_t j = 0; j < n; ++j) {
        const Vector2f& pj = points[j];
        const Vector2f& pk = points[(j + 1) % n];
        // An edge includes its upper end but not its lower one, so a scan line through the vertex
        // between two rising edges is counted once. Horizontal edges match neither half, which
        // also keeps the divisor below from being zero.
        if ((q.y > pj.y && q.y <= pk.y) || (q.y > pk.y && q.y <= pj.y)) {
            if (q.x > pj.x + (q.y - pj.y) * (pk.x - pj.x) / (pk.y - pj.y))
                inside = !inside;
        }
    }
    return inside;
}

namespace {

// The ray cast shared by both entry points: o + s*d, skipping the edges at vertices a and b
// (skipA/skipB false for a free ray), keeping hits with s > minS.
Polygon2d::RayHit castRayImpl(const std::vector<Vector2f>& points, const Vector2f& o, const Vector2f& d,
                              bool facingOnly, std::size_t a, std::size_t b, bool skipVertices, float minS) {
    const std::size_t n = points.size();
    constexpr float FLOAT_MAX = std::numeric_limits<float>::max();
    float bestProperS = FLOAT_MAX;
    float bestNearS = FLOAT_MAX;
    Polygon2d::RayHit proper;
    Polygon2d::RayHit near;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t h = (i + 1) % n;
        if (skipVertices && (i == a || i == b || h == a || h == b))
            continue;
        const Vector2f& pi = points[i];
        const Vector2f e = points[h] - pi;
        const float length = norm(e);
        if (facingOnly) {
            // A zero-length edge faces nothing.
            if (!(length > 0.0f))
                continue;
            const Vector2f unit{e.x / length, e.y / length};
            if (!(cross(unit, o - pi) >= HIT_TOLERANCE))
                continue;
        }
        // Turns the length tolerance into a fraction of this edge: for length 2 it is 8e-4 / 2 =
        // 4e-4. Edges shorter than the tolerance get none, so the fraction stays at most 1.
        const float overshoot = length >= HIT_TOLERANCE ? HIT_TOLERANCE / length : 0.0f;
        const float denominator = d.y * e.x - d.x * e.y;
        if (std::fabs(denominator) < ZERO_LENGTH)
            continue;
        // Solves o + s*d = pi + t*e: t is the position along the edge, 0 to 1 from end to end, and
        // s below is the position along the ray in multiples of d.
        const float t = ((pi.y - o.y) * d.x - (pi.x - o.x) * d.y) / denominator;
        const bool isProper = t >= 0.0f && t <= 1.0f;
        const bool isNear = (t > -overshoot && t < 0.0f) || (t > 1.0f && t < 1.0f + overshoot);
        if (!isProper && !isNear)
            continue;
        const float sDenominator = d.x * e.y - d.y * e.x;
        if (std::fabs(sDenominator) < ZERO_LENGTH)
            continue;
        const float s = ((o.y - pi.y) * e.x - (o.x - pi.x) * e.y) / sDenominator;
        if (!(s > minS))
            continue;
        const Vector2f hit{o.x + s * d.x, o.y + s * d.y};
        // A proper hit no nearer than the best proper one can fall into the second branch, but its
        // s is then at least bestProperS, so it cannot win the final comparison.
        if (isProper && s < bestProperS) {
            bestProperS = s;
            proper = {hit, int(i)};
        } else if (s < bestNearS) {
            bestNearS = s;
            near = {hit, int(i)};
        }
    }
    // With no hit both distances are still FLOAT_MAX, and the equality returns the default result
    // with edge -1.
    if (bestProperS <= bestNearS)
        return proper;
    // A ray through the vertex shared by two edges may hit one just past its end and the other
    // just inside: the proper hit is the same point.
    if (proper.edge >= 0 && norm(proper.point - near.point) < SAME_POINT_TOLERANCE) {
        const std::size_t p = std::size_t(proper.edge);
        const std::size_t q = std::size_t(near.edge);
        if (p == (q + 1) % n || q == (p + 1) % n)
            return proper;
    }
    return near;
}

} // namespace

// The direction is the unnormalised step from b to a, so s = 1 lies at a and the limit 1 keeps
// hits beyond it: with b at (0, 0), a at (2, 0) and an edge crossing at x = 6, s is 3.
Polygon2d::RayHit Polygon2d::castRayThroughVertex(std::size_t a, std::size_t b, bool facingOnly) const {
    const Vector2f& o = points[b];
    return castRayImpl(points, o, points[a] - o, facingOnly, a, b, true, 1.0f);
}

Polygon2d::RayHit Polygon2d::castRay(const Vector2f& origin, const Vector2f& direction) const {
    return castRayImpl(points, origin, direction, true, 0, 0, false, 0.0f);
}

// Walks the ring once without advancing after a removal, so that the vertex moving into slot i is
// tested against its new neighbours. Vertices already passed are not tested again.
void Polygon2d::removeCollinearVertices(double angleTolerance) {
    if (angleTolerance < 0.0)
        return;
    for (std::size_t i = 0; i < points.size() && points.size() > 3;) {
        const std::size_t n = points.size();
        const Vector2f& p = points[i];
        const Vector2f& prev = points[(i + n - 1) % n];
        const Vector2f& next = points[(i + 1) % n];
        // Coincident neighbours are handled first because unitDouble would divide by a zero
        // length.
        bool remove = norm(prev - p) <= ZERO_LENGTH || norm(next - p) <= ZERO_LENGTH;
        if (!remove) {
            const double angle = cornerAngle(unitDouble(prev, p), unitDouble(next, p));
            // The angle lies between the directions to the two neighbours, so a straight corner
            // measures pi, while a spike that doubles back measures 0.
            remove = std::fabs(angle - PI_DOUBLE) <= angleTolerance;
        }
        if (remove)
            points.erase(points.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

void Polygon2d::removeNearLineVertices(double squaredTolerance) {
    if (squaredTolerance < 0.0)
        return;
    for (std::size_t i = 0; i < points.size() && points.size() > 3;) {
        const std::size_t n = points.size();
        const Vector2f& p = points[i];
        const Vector2f& prev = points[(i + n - 1) % n];
        const Vector2f& next = points[(i + 1) % n];
        const double lx = double(next.x) - double(prev.x);
        const double ly = double(next.y) - double(prev.y);
        const double squaredLength = lx * lx + ly * ly;
        bool remove = false;
        if (std::sqrt(squaredLength) > double(ZERO_LENGTH)) {
            // The cross product of the line's direction with the offset of p; divided by the
            // length it is the distance. With prev (0, 0), next (4, 0) and p (1, 1), c is 4 and 16
            // / 16 gives a squared distance of 1.
            const double c = lx * (double(p.y) - double(prev.y)) - ly * (double(p.x) - double(prev.x));
            remove = c * c / squaredLength <= squaredTolerance;
        }
        if (remove)
            points.erase(points.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

void Polygon2d::rotateToSegment(const Vector2f& a, const Vector2f& b) {
    const std::size_t n = points.size();
    if (n == 0)
        return;
    std::size_t best = 0;
    float bestCost = std::numeric_limits<float>::infinity();
    for (std::size_t j = 0; j < n; ++j) {
        const float cost = norm(points[j] - a) + norm(points[(j + 1) % n] - b);
        if (cost < bestCost) {
            bestCost = cost;
            best = j;
        }
    }
    std::rotate(points.begin(), points.begin() + std::ptrdiff_t(best), points.end());
}

double Polygon2d::getLongestEdgeLength() const {
    const std::size_t n = points.size();
    double longest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2f& p = points[i];
        const Vector2f& q = points[(i + 1) % n];
        const double dx = double(q.x) - double(p.x);
        const double dy = double(q.y) - double(p.y);
        longest = std::max(longest, std::sqrt(dx * dx + dy * dy));
    }
    return longest;
}

} // namespace util

namespace util {

namespace {

// The angle in degrees between two unit vectors, by the half-chord in double.
float angleDegrees(const Vector2f& a, const Vector2f& b) {
    const std::array<double, 2> u{a.x, a.y};
    const std::array<double, 2> v{b.x, b.y};
    return float(cornerAngle(u, v)) * 57.29578f;
}

} // namespace

// Weights the sum of each edge's ends by its cross product c, then divides by three times the sum
// of c, which is six times the signed area. For the unit square sx is 2 + 1 = 3 and sc is 2,
// giving x = 3 / 6 = 0.5.
Vector2f Polygon2d::getCentroid() const {
    const std::size_t n = points.size();
    if (n < 3)
        return {0.0f, 0.0f};
    double sx = 0.0;
    double sy = 0.0;
    double sc = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2f& p = points[i];
        const Vector2f& q = points[(i + 1) % n];
        const double c = double(p.x) * double(q.y) - double(q.x) * double(p.y);
        sx += (double(p.x) + double(q.x)) * c;
        sy += (double(p.y) + double(q.y)) * c;
        sc += c;
    }
    return {float(sx / (3.0 * sc)), float(sy / (3.0 * sc))};
}

// Writes p only when the moved point passes, so a false result leaves the caller's point as it
// was. The moved point needs its own test because the vertex mean of a concave ring can lie
// outside it.
bool Polygon2d::containsOrNudge(Vector2f& p, float f) const {
    if (containsPoint(p))
        return true;
    if (points.empty())
        return false;
    float cx = 0.0f;
    float cy = 0.0f;
    for (const Vector2f& v : points) {
        cx += v.x;
        cy += v.y;
    }
    cx /= float(points.size());
    cy /= float(points.size());
    const Vector2f candidate{cx + (p.x - cx) * (1.0f - f), cy + (p.y - cy) * (1.0f - f)};
    if (!containsPoint(candidate))
        return false;
    p = candidate;
    return true;
}

void Polygon2d::rotate(float angleDegrees) {
    if (angleDegrees == 0.0f)
        return;
    const double r = double(angleDegrees) * 0.01745329238474369;
    const double c = std::cos(r);
    const double s = std::sin(r);
    for (Vector2f& p : points) {
        const double x = p.x;
        const double y = p.y;
        p = Vector2f{float(x * c - y * s), float(x * s + y * c)};
    }
}

void Polygon2d::jitter(PolygonRandom& random, float x) {
    if (points.empty())
        return;
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    float cx = 0.0f;
    float cy = 0.0f;
    for (const Vector2f& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        cx += p.x;
        cy += p.y;
    }
    cx /= float(points.size());
    cy /= float(points.size());
    const float w = maxX - minX;
    const float h = maxY - minY;
    // Mean and extents are fixed before the first vertex moves, so no vertex is affected by those
    // already shifted. Two draws are taken even where an offset is zero, which ties the
    // generator's progress to the vertex count alone.
    for (Vector2f& p : points) {
        const float dx = cx - p.x;
        const float dy = cy - p.y;
        const float sx = std::fabs(dx) > ZERO_LENGTH ? dx / std::fabs(dx) : dx;
        const float sy = std::fabs(dy) > ZERO_LENGTH ? dy / std::fabs(dy) : dy;
        const float k1 = random.uniform();
        const float k2 = random.uniform();
        p.x += sx * k1 * x * w;
        p.y += sy * k2 * x * h;
    }
}

bool Polygon2d::hasDistinctCoordinates() const {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            if (std::fabs(points[i].x - points[j].x) < 0.001f || std::fabs(points[i].y - points[j].y) < 0.001f)
                return false;
        }
    }
    return true;
}

bool Polygon2d::hasNoParallelEdges() const {
    const std::size_t n = points.size();
    std::vector<Vector2f> directions(n);
    for (std::size_t i = 0; i < n; ++i)
        directions[i] = unit(points[(i + 1) % n] - points[i]);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const float phi = angleDegrees(directions[i], directions[j]);
            // Taking the smaller of phi and its supplement treats opposite directions as parallel
            // too: 179.95 degrees counts as 0.05.
            if (std::min(phi, 180.0f - phi) < 0.1f)
                return false;
        }
    }
    return true;
}

bool Polygon2d::isRectilinear() const {
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vector2f toNext = unit(points[(i + 1) % n] - points[i]);
        const Vector2f toPrevious = unit(points[(i + n - 1) % n] - points[i]);
        const float phi = angleDegrees(toNext, toPrevious);
        if (std::fabs(double(phi) - 90.0) > 0.10000000149011612)
            return false;
    }
    return true;
}

// Rotation can separate equal coordinates but leaves the angles between edges alone; jitter
// changes those angles but may bring coordinates together again. Hence each pass first treats
// collisions, then parallels, and rechecks collisions after jitter. The work happens on a copy, so
// after ten failed passes neither points nor angleDegrees has changed.
bool Polygon2d::makeGeneralPosition(float& angleDegrees) {
    if (hasDistinctCoordinates() && hasNoParallelEdges())
        return true;
    Polygon2d work(points);
    PolygonRandom random(1234);
    bool collide = !work.hasDistinctCoordinates();
    float angle = angleDegrees;
    for (int pass = 0; pass < 10; ++pass) {
        if (collide) {
            for (int attempt = 0; attempt < 100; ++attempt) {
                const double k = double(random.uniform());
                // Between 1e-5 and 0.1 degrees. Each attempt starts from the same work ring, so
                // failed turns do not add up.
                const float delta = float(k * 0.09999000149011612 + 1e-5);
                Polygon2d turned(work.points);
                turned.rotate(delta);
                if (turned.hasDistinctCoordinates()) {
                    work = std::move(turned);
                    angle += delta;
                    collide = false;
                    break;
                }
            }
        }
        if (!work.hasNoParallelEdges()) {
            bool found = false;
            for (int j = 0; j < 100; ++j) {
                const float t = float(j) / 101.0f;
                Polygon2d moved(work.points);
                // The displacement factor grows from 0.001 at j = 0 to about 0.078 at j = 99, so
                // small distortions are tried first.
                moved.jitter(random, (1.0f - t) * 0.001f + t * 0.08f);
                if (moved.hasNoParallelEdges()) {
                    work = std::move(moved);
                    found = true;
                    break;
                }
            }
            collide = !work.hasDistinctCoordinates();
            if (!found)
                continue;
        }
        if (!collide) {
            // The angle sums the accepted turns alone; turning back by it restores the orientation
            // but does not undo the jitter.
            points = std::move(work.points);
            angleDegrees = angle;
            return true;
        }
    }
    return false;
}

} // namespace util
