#include "util/OBB.h"

#include <algorithm>

namespace util {

namespace {

using Vec = OBB<double>::Vec;

constexpr double TOLERANCE = 1e-4;
constexpr double MIN_SQUARED = 1e-12;
constexpr int MAX_ITERATIONS = 50;

Vec sub(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec add(const Vec& a, const Vec& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec scale(const Vec& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A simplex of up to three points; the newest point is always last.
struct Simplex {
    Vec points[3];
    int size = 0;
};

// The running best candidate of one simplex update.
struct Best {
    Simplex simplex;
    Vec closest{};
    double squared = 0.0;

    void offer(const Vec& point, double sq, std::initializer_list<Vec> pts) {
        if (!(sq < squared))
            return;
        squared = sq;
        closest = point;
        simplex.size = 0;
        for (const Vec& p : pts)
            simplex.points[simplex.size++] = p;
    }
};

// Closest point of segment (p, w) to the origin when the projection falls strictly inside it.
bool segmentProjection(const Vec& p, const Vec& w, Vec& out) {
    const Vec d = sub(w, p);
    const double len2 = dot(d, d);
    if (len2 < MIN_SQUARED)
        return false;
    const double t = -dot(p, d) / len2;
    if (!(t > 0.0 && t < 1.0))
        return false;
    out = add(p, scale(d, t));
    return true;
}

// Closest point of triangle (p, q, w) to the origin when the projection lies strictly inside.
bool triangleProjection(const Vec& p, const Vec& q, const Vec& w, Vec& out) {
    const Vec a = sub(p, w);
    const Vec b = sub(q, w);
    const Vec n = cross(a, b);
    const double n2 = dot(n, n);
    if (n2 < MIN_SQUARED)
        return false;
    // Barycentric coordinates of the origin's projection: areas of the sub-triangles against n.
    const double lp = dot(cross(q, w), n) / n2;
    const double lq = dot(cross(w, p), n) / n2;
    const double lw = 1.0 - lp - lq;
    if (!(lp > 0.0 && lq > 0.0 && lw > 0.0))
        return false;
    out = add(add(scale(p, lp), scale(q, lq)), scale(w, lw));
    return true;
}

// Whether the origin lies strictly inside the tetrahedron (p, q, r, w).
bool tetrahedronContainsOrigin(const Vec& p, const Vec& q, const Vec& r, const Vec& w) {
    const Vec a = sub(p, w);
    const Vec b = sub(q, w);
    const Vec c = sub(r, w);
    const double det = dot(a, cross(b, c));
    if (!(std::fabs(det) >= MIN_SQUARED))
        return false;
    // Origin = w + la a + lb b + lc c.
    const Vec o = scale(w, -1.0);
    const double la = dot(o, cross(b, c)) / det;
    const double lb = dot(a, cross(o, c)) / det;
    const double lc = dot(a, cross(b, o)) / det;
    const double lw = 1.0 - la - lb - lc;
    return la > 0.0 && lb > 0.0 && lc > 0.0 && lw > 0.0;
}

// Replaces the simplex by the nearest candidate formed with w; true when the origin lies inside
// the tetrahedron of the simplex and w.
bool updateSimplex(Simplex& s, const Vec& w, Vec& closest) {
    Best best;
    best.squared = dot(w, w);
    best.closest = w;
    best.simplex.points[0] = w;
    best.simplex.size = 1;
    Vec x;
    if (s.size == 1) {
        const Vec p = s.points[0];
        if (segmentProjection(p, w, x))
            best.offer(x, dot(x, x), {p, w});
    } else if (s.size == 2) {
        const Vec p = s.points[0];
        const Vec q = s.points[1];
        bool inner = false;
        if (segmentProjection(p, w, x)) {
            inner = true;
            best.offer(x, dot(x, x), {p, w});
        }
        if (segmentProjection(q, w, x)) {
            inner = true;
            best.offer(x, dot(x, x), {q, w});
        }
        if (inner && triangleProjection(p, q, w, x))
            best.offer(x, dot(x, x), {p, q, w});
    } else if (s.size == 3) {
        const Vec p = s.points[0];
        const Vec q = s.points[1];
        const Vec r = s.points[2];
        const bool onR = segmentProjection(r, w, x);
        if (onR)
            best.offer(x, dot(x, x), {r, w});
        const bool onQ = segmentProjection(q, w, x);
        if (onQ)
            best.offer(x, dot(x, x), {q, w});
        const bool onP = segmentProjection(p, w, x);
        if (onP)
            best.offer(x, dot(x, x), {p, w});
        bool anyTriangle = false;
        if ((onP || onQ) && triangleProjection(p, q, w, x)) {
            anyTriangle = true;
            best.offer(x, dot(x, x), {p, q, w});
        }
        if ((onP || onR) && triangleProjection(p, r, w, x)) {
            anyTriangle = true;
            best.offer(x, dot(x, x), {p, r, w});
        }
        if ((onQ || onR) && triangleProjection(q, r, w, x)) {
            anyTriangle = true;
            best.offer(x, dot(x, x), {q, r, w});
        }
        if (anyTriangle && tetrahedronContainsOrigin(p, q, r, w)) {
            closest = {0.0, 0.0, 0.0};
            return true;
        }
    }
    s = best.simplex;
    closest = best.closest;
    return false;
}

} // namespace

double obbDistance(const OBB<double>& a, const OBB<double>& b) {
    Vec v = sub(a.getCenter(), b.getCenter());
    double dist = std::sqrt(dot(v, v));
    if (dist > TOLERANCE) {
        Simplex simplex;
        double lowerBound = 0.0;
        for (int i = 0;;) {
            if (i > MAX_ITERATIONS - 1)
                return -1.0;
            const Vec w = sub(a.support(scale(v, -1.0)), b.support(v));
            lowerBound = std::max(lowerBound, dot(w, v) / dist);
            if (dist - lowerBound <= TOLERANCE)
                break;
            if (updateSimplex(simplex, w, v))
                dist = 0.0;
            else
                dist = std::sqrt(dot(v, v));
            ++i;
            if (dist <= TOLERANCE) {
                if (i < MAX_ITERATIONS)
                    break;
                return -1.0;
            }
        }
    }
    return dist < TOLERANCE ? 0.0 : dist;
}

} // namespace util
