/*
 * Builds a trim plane from a face and an edge, or as a transformed copy; both ways end by
 * classifying the edge from its final points.
 */
#include "util/TrimPlane.h"

#include "util/PolygonMath.h"

#include <cmath>

namespace util {

TrimPlane::TrimPlane(std::string name, const Vector3f& a, const Vector3f& b, const std::vector<Vector3f>& verts,
                     const Polygon& face)
    : Mesh(std::move(name), verts, face), pointA(a), pointB(b) {
    computePolygonNormal(vertices, &faces.front().indices, faces.front().normal);
    classifyEdge();
}

// Only isLimited is carried over: the direction flags start false, because classifyEdge would
// leave a stale one set.
TrimPlane::TrimPlane(const TrimPlane& source, const Matrixf& m) : Mesh(source, m), isLimited(source.isLimited) {
    Matrixf::transformPoint(m, source.pointA, pointA);
    Matrixf::transformPoint(m, source.pointB, pointB);
    classifyEdge();
}

std::unique_ptr<Mesh> TrimPlane::clone(const Matrixf& m) const {
    return std::make_unique<TrimPlane>(*this, m);
}

void TrimPlane::classifyEdge() {
    const float dy = std::fabs(pointA.y - pointB.y);
    if (dy < 1e-8) {
        isHorizontal = true;
        return;
    }
    const float dx = pointA.x - pointB.x;
    const float dz = pointA.z - pointB.z;
    const float h = std::sqrt(dx * dx + dz * dz);
    if (double(h) <= 1e-8) {
        isVertical = true;
        return;
    }
    // The level test above keeps dy from being zero here; dy = 1 and h = 1 give 45 degrees, so
    // vertical.
    const float degreesFromVertical = std::atan(h / dy) * 57.29578f;
    if (degreesFromVertical < 50.0f)
        isVertical = true;
    else
        isHorizontal = true;
}

} // namespace util
