#include "util/polygon/Polygon2d.h"

#include "util/polygon/Polygon2dMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace util {

using namespace polygon2d;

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
        const float overshoot = length >= HIT_TOLERANCE ? HIT_TOLERANCE / length : 0.0f;
        const float denominator = d.y * e.x - d.x * e.y;
        if (std::fabs(denominator) < ZERO_LENGTH)
            continue;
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
        if (isProper && s < bestProperS) {
            bestProperS = s;
            proper = {hit, int(i)};
        } else if (s < bestNearS) {
            bestNearS = s;
            near = {hit, int(i)};
        }
    }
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

Polygon2d::RayHit Polygon2d::castRayThroughVertex(std::size_t a, std::size_t b, bool facingOnly) const {
    const Vector2f& o = points[b];
    return castRayImpl(points, o, points[a] - o, facingOnly, a, b, true, 1.0f);
}

Polygon2d::RayHit Polygon2d::castRay(const Vector2f& origin, const Vector2f& direction) const {
    return castRayImpl(points, origin, direction, true, 0, 0, false, 0.0f);
}

void Polygon2d::removeCollinearVertices(double angleTolerance) {
    if (angleTolerance < 0.0)
        return;
    for (std::size_t i = 0; i < points.size() && points.size() > 3;) {
        const std::size_t n = points.size();
        const Vector2f& p = points[i];
        const Vector2f& prev = points[(i + n - 1) % n];
        const Vector2f& next = points[(i + 1) % n];
        bool remove = norm(prev - p) <= ZERO_LENGTH || norm(next - p) <= ZERO_LENGTH;
        if (!remove) {
            const double angle = cornerAngle(unitDouble(prev, p), unitDouble(next, p));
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
