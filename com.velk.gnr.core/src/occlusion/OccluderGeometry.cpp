/*
 * Places occluder meshes in the query's frame and decides by float triangle tests whether they
 * count for a query. A caller first fills a vertex buffer with placeOccluderMesh, then hands it to
 * placedMeshCounts together with the mesh's own indices, which stay valid because the vertex order
 * is kept. Inside and overlaps combine a pairwise triangle intersection with point-in-mesh tests;
 * touches flattens near triangles onto the query triangle's plane. Both routes end in the same
 * coplanar overlap test when triangles share a plane. The one state kept between calls is the
 * bounds cache inside a mesh, guarded by that mesh's mutex.
 */
#include "occlusion/OccluderGeometry.h"

#include "util/PointInsideTriangleMesh.h"
#include "util/TriangleMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace core {

namespace {

using P = OccluderPoint;

constexpr float ZERO_DISTANCE = 1e-7f;

P sub(const P& a, const P& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
float dot(const P& a, const P& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
P cross(const P& a, const P& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Nothing checks the index here: it must be below the vertex count, a third of the list's size.
P vertexAt(const std::vector<float>& v, std::uint32_t i) {
    const float* p = v.data() + 3 * std::size_t(i);
    return {p[0], p[1], p[2]};
}

OccluderTriangle triangleAt(const std::vector<float>& v, const std::vector<std::uint32_t>& idx, std::size_t t) {
    return {vertexAt(v, idx[3 * t]), vertexAt(v, idx[3 * t + 1]), vertexAt(v, idx[3 * t + 2])};
}

// The two coordinates the coplanar test keeps.
struct Projection {
    int i0;
    int i1;
};

// Drops the axis on which the normal is longest, so a triangle in the plane keeps its largest
// projected area and does not collapse to a line. The normal (0, 0, 1) drops z and keeps {0, 1}; a
// tie such as (1, 1, 0) drops y.
Projection projectionFor(const P& n) {
    const float a0 = std::fabs(n[0]);
    const float a1 = std::fabs(n[1]);
    const float a2 = std::fabs(n[2]);
    if (a0 > a1)
        return a0 > a2 ? Projection{1, 2} : Projection{0, 1};
    return a2 > a1 ? Projection{0, 1} : Projection{0, 2};
}

// Whether edge (v0, v0 + (ax, ay)) crosses edge (u0, u1), ends included.
bool edgeEdge(const Projection& pr, float ax, float ay, const P& v0, const P& u0, const P& u1) {
    const float bx = u0[pr.i0] - u1[pr.i0];
    const float by = u0[pr.i1] - u1[pr.i1];
    const float cx = v0[pr.i0] - u0[pr.i0];
    const float cy = v0[pr.i1] - u0[pr.i1];
    // d / f and e / f are the crossing's positions along the first and second edge, and both must
    // lie in 0..1. Comparing with f, once per sign, avoids the division. For (0,0)-(2,0) against
    // (1,-1)-(1,1), f is 4 and d and e are 2, so they cross at both midpoints. Parallel edges give
    // f = 0 and count as no crossing, even when they lie on one line.
    const float f = ay * bx - ax * by;
    const float d = by * cx - bx * cy;
    if ((f > 0 && d >= 0 && d <= f) || (f < 0 && d <= 0 && d >= f)) {
        const float e = ax * cy - ay * cx;
        if (f > 0)
            return e >= 0 && e <= f;
        return e <= 0 && e >= f;
    }
    return false;
}

bool edgeAgainstTriangle(const Projection& pr, const P& v0, const P& v1, const OccluderTriangle& u) {
    const float ax = v1[pr.i0] - v0[pr.i0];
    const float ay = v1[pr.i1] - v0[pr.i1];
    return edgeEdge(pr, ax, ay, v0, u[0], u[1]) || edgeEdge(pr, ax, ay, v0, u[1], u[2]) ||
           edgeEdge(pr, ax, ay, v0, u[2], u[0]);
}

// The point is inside when it lies on the same side of all three edges, whichever way the triangle
// winds. For (0,0), (4,0), (0,4) and the point (1,1) the sides are -4, -8 and -4, so both products
// are positive. A point exactly on an edge line gives 0 and is not inside;
// coplanarTrianglesOverlap tries the edges first.
bool pointInTriangle(const Projection& pr, const P& v, const OccluderTriangle& u) {
    const auto side = [&](const P& p, const P& q) {
        const float a = q[pr.i1] - p[pr.i1];
        const float b = -(q[pr.i0] - p[pr.i0]);
        const float c = -a * p[pr.i0] - b * p[pr.i1];
        return a * v[pr.i0] + b * v[pr.i1] + c;
    };
    const float d0 = side(u[0], u[1]);
    const float d1 = side(u[1], u[2]);
    const float d2 = side(u[2], u[0]);
    return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

// The interval coefficients of one triangle on the common line; false when the triangle lies in
// the other's plane.
bool computeIntervals(float vv0, float vv1, float vv2, float d0, float d1, float d2, float d0d1, float d0d2, float& a,
                      float& b, float& c, float& x0, float& x1) {
    // The base vertex a is one whose two edges reach the other plane, usually the one alone on its
    // side. The crossings are a + b / x0 and a + c / x1, with the divisions left to the caller.
    // Values 0, 4, 2 with distances 1, 1, -1 take the third vertex: a = 2, b = 2, c = -2, x0 = x1
    // = -2, so the interval is 1..3. The later branches handle vertices lying on the plane and
    // keep x0 and x1 from being 0.
    if (d0d1 > 0.0f) {
        a = vv2, b = (vv0 - vv2) * d2, c = (vv1 - vv2) * d2, x0 = d2 - d0, x1 = d2 - d1;
    } else if (d0d2 > 0.0f) {
        a = vv1, b = (vv0 - vv1) * d1, c = (vv2 - vv1) * d1, x0 = d1 - d0, x1 = d1 - d2;
    } else if (d1 * d2 > 0.0f || d0 != 0.0f) {
        a = vv0, b = (vv1 - vv0) * d0, c = (vv2 - vv0) * d0, x0 = d0 - d1, x1 = d0 - d2;
    } else if (d1 != 0.0f) {
        a = vv1, b = (vv0 - vv1) * d1, c = (vv2 - vv1) * d1, x0 = d1 - d0, x1 = d1 - d2;
    } else if (d2 != 0.0f) {
        a = vv2, b = (vv0 - vv2) * d2, c = (vv1 - vv2) * d2, x0 = d2 - d0, x1 = d2 - d1;
    } else {
        return false;
    }
    return true;
}

// The callers' normals are not normalised, so the threshold scales with the triangle: a normal of
// length 0.0001 makes real distances below 0.001 count as zero.
float zeroed(float d) {
    return std::fabs(d) < ZERO_DISTANCE ? 0.0f : d;
}

} // namespace

// The box is computed once per mesh, so vertices changed after the first call do not show unless
// the cache is reset. The lock lets several threads ask for the same mesh. A mesh without vertices
// yields the inverted starting box.
OccluderBox getTriangleMeshBounds(util::TriangleMesh& mesh) {
    std::lock_guard lock(mesh.mutex);
    if (!mesh.cache) {
        constexpr float HUGE_F = 3.4028235e38f;
        OccluderBox box = {HUGE_F, HUGE_F, HUGE_F, -HUGE_F, -HUGE_F, -HUGE_F};
        const std::vector<float>& v = mesh.vertices;
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            for (int a = 0; a < 3; ++a) {
                box[a] = std::min(box[a], v[i + a]);
                box[3 + a] = std::max(box[3 + a], v[i + a]);
            }
        }
        mesh.cache = std::make_unique<std::byte[]>(sizeof(OccluderBox));
        std::memcpy(mesh.cache.get(), box.data(), sizeof(OccluderBox));
    }
    OccluderBox out;
    std::memcpy(out.data(), mesh.cache.get(), sizeof(OccluderBox));
    return out;
}

// Both triangles must lie in a plane with normal n, which needs no unit length. If no edges cross,
// they are either apart or one holds the other, so one vertex of each is enough to test.
bool coplanarTrianglesOverlap(const OccluderPoint& n, const OccluderTriangle& a, const OccluderTriangle& b) {
    const Projection pr = projectionFor(n);
    if (edgeAgainstTriangle(pr, a[0], a[1], b) || edgeAgainstTriangle(pr, a[1], a[2], b) ||
        edgeAgainstTriangle(pr, a[2], a[0], b))
        return true;
    return pointInTriangle(pr, a[0], b) || pointInTriangle(pr, b[0], a);
}

bool trianglesIntersect(const OccluderTriangle& a, const OccluderTriangle& b) {
    const P na = cross(sub(a[1], a[0]), sub(a[2], a[0]));
    const float da = -dot(na, a[0]);
    const float du0 = zeroed(dot(na, b[0]) + da);
    const float du1 = zeroed(dot(na, b[1]) + da);
    const float du2 = zeroed(dot(na, b[2]) + da);
    const float du0du1 = du0 * du1;
    const float du0du2 = du0 * du2;
    // Two positive products mean that b lies strictly on one side of a's plane. Distances 0.5,
    // 0.2, 0.1 end here, while 0.5, 0.2, 0 go on because a vertex lies on the plane.
    if (du0du1 > 0.0f && du0du2 > 0.0f)
        return false;

    const P nb = cross(sub(b[1], b[0]), sub(b[2], b[0]));
    const float db = -dot(nb, b[0]);
    const float dv0 = zeroed(dot(nb, a[0]) + db);
    const float dv1 = zeroed(dot(nb, a[1]) + db);
    const float dv2 = zeroed(dot(nb, a[2]) + db);
    const float dv0dv1 = dv0 * dv1;
    const float dv0dv2 = dv0 * dv2;
    if (dv0dv1 > 0.0f && dv0dv2 > 0.0f)
        return false;

    // The planes meet in a line along d. Its largest component picks the coordinate used as
    // position on the line, which keeps the order of points without a full projection.
    const P d = cross(na, nb);
    int index = 0;
    float max = std::fabs(d[0]);
    if (std::fabs(d[1]) > max)
        max = std::fabs(d[1]), index = 1;
    if (std::fabs(d[2]) > max)
        index = 2;

    float ra, rb, rc, x0, x1;
    if (!computeIntervals(a[0][index], a[1][index], a[2][index], dv0, dv1, dv2, dv0dv1, dv0dv2, ra, rb, rc, x0, x1))
        return coplanarTrianglesOverlap(na, a, b);
    float sd, se, sf, y0, y1;
    if (!computeIntervals(b[0][index], b[1][index], b[2][index], du0, du1, du2, du0du1, du0du2, sd, se, sf, y0, y1))
        return coplanarTrianglesOverlap(na, a, b);

    // Both intervals are multiplied by x0 * x1 * y0 * y1, which clears the divisions and keeps
    // them comparable. A negative product turns both round, and the swaps below put their ends
    // back in order.
    const float xx = x0 * x1;
    const float yy = y0 * y1;
    const float xxyy = xx * yy;
    float tmp = ra * xxyy;
    float i1a = tmp + rb * x1 * yy;
    float i1b = tmp + rc * x0 * yy;
    tmp = sd * xxyy;
    float i2a = tmp + se * xx * y1;
    float i2b = tmp + sf * xx * y0;
    if (i1a > i1b)
        std::swap(i1a, i1b);
    if (i2a > i2b)
        std::swap(i2a, i2b);
    // Intervals that share just an end point count as intersecting.
    return !(i1b < i2a || i2b < i1a);
}

// Tries the triangles pair by pair up to the first hit, so a miss costs the product of both
// counts; callers should cull by box first.
bool anyTriangleIntersects(const util::TriangleMesh& query, const std::vector<float>& placed,
                           const std::vector<std::uint32_t>& indices) {
    const std::size_t queryCount = query.indices.size() / 3;
    const std::size_t placedCount = indices.size() / 3;
    for (std::size_t q = 0; q < queryCount; ++q) {
        const OccluderTriangle qt = triangleAt(query.vertices, query.indices, q);
        for (std::size_t p = 0; p < placedCount; ++p) {
            if (trianglesIntersect(qt, triangleAt(placed, indices, p)))
                return true;
        }
    }
    return false;
}

bool touchesWithin(const util::TriangleMesh& query, const std::vector<float>& placed,
                   const std::vector<std::uint32_t>& indices, double tolerance) {
    // The comparison below is strict: tolerance 0.01 accepts distances under 0.02, and tolerance 0
    // accepts none.
    const float limit = static_cast<float>(2.0 * tolerance);
    if (query.indices.empty())
        return false;
    const std::size_t queryCount = query.indices.size() / 3;
    const std::size_t placedCount = indices.size() / 3;
    for (std::size_t q = 0; q < queryCount; ++q) {
        const OccluderTriangle qt = triangleAt(query.vertices, query.indices, q);
        P n = cross(sub(qt[1], qt[0]), sub(qt[2], qt[0]));
        const float len = std::sqrt(dot(n, n));
        // The unit normal makes the distances true lengths that can be held against the limit. A
        // triangle with almost no area has no usable normal and takes the y axis, which avoids
        // dividing by zero.
        if (len > 1e-25f)
            n = {n[0] / len, n[1] / len, n[2] / len};
        else
            n = {0.0f, 1.0f, 0.0f};
        const float d = -dot(n, qt[0]);
        for (std::size_t p = 0; p < placedCount; ++p) {
            OccluderTriangle pt = triangleAt(placed, indices, p);
            float dist[3];
            bool near = true;
            for (int k = 0; k < 3 && near; ++k) {
                dist[k] = dot(n, pt[k]) + d;
                near = std::fabs(dist[k]) < limit;
            }
            if (!near)
                continue;
            // All three distances are filled here, since the loop above stops early only for a
            // triangle that is too far. Moving each vertex back along the normal puts it in the
            // query's plane, as the overlap test needs.
            for (int k = 0; k < 3; ++k) {
                for (int a = 0; a < 3; ++a)
                    pt[k][a] -= dist[k] * n[a];
            }
            if (coplanarTrianglesOverlap(n, qt, pt))
                return true;
        }
    }
    return false;
}

bool placedMeshCounts(OccluderMeshTest test, const util::TriangleMesh& query, bool queryClosed,
                      const std::vector<float>& placed, const std::vector<std::uint32_t>& indices, double tolerance) {
    const bool queryHasTriangles = query.indices.size() >= 3;
    const std::size_t queryVertexCount = query.getVertexCount();
    const auto inside = [&](const float* p) { return util::isPointInsideTriangleMesh(p, placed, indices); };
    switch (test) {
    case OccluderMeshTest::Inside:
        // When no surfaces cross, a connected query lies wholly inside or wholly outside, so its
        // first vertex decides.
        if (queryHasTriangles)
            return !anyTriangleIntersects(query, placed, indices) && inside(query.vertices.data());
        // Without triangles every vertex has to be inside; a query without vertices passes.
        for (std::size_t v = 0; v < queryVertexCount; ++v) {
            if (!inside(query.vertices.data() + 3 * v))
                return false;
        }
        return true;
    case OccluderMeshTest::Overlaps: {
        bool counts = false;
        if (!queryHasTriangles) {
            for (std::size_t v = 0; v < queryVertexCount && !counts; ++v)
                counts = inside(query.vertices.data() + 3 * v);
        } else {
            // The vertex test catches a query held entirely by the placed mesh, where no triangles
            // cross.
            counts = anyTriangleIntersects(query, placed, indices) ||
                     (queryVertexCount > 0 && inside(query.vertices.data()));
        }
        // The opposite case, the placed mesh held by the query, needs a closed query because an
        // open one has no interior.
        if (!counts && queryClosed && !placed.empty())
            counts = util::isPointInsideTriangleMesh(placed.data(), query.vertices, query.indices);
        return counts;
    }
    case OccluderMeshTest::Touches:
        return touchesWithin(query, placed, indices, tolerance);
    }
    return false;
}

void placeOccluderMesh(std::vector<float>& out, const util::TriangleMesh& mesh, const OffsetDirections* directions,
                       const util::Matrixf& m, const util::Matrixf& r, double offset) {
    const std::vector<float>& v = mesh.vertices;
    const std::size_t count = mesh.getVertexCount();
    out.resize(3 * count);
    const auto& e = m.m;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = v[3 * i];
        const float y = v[3 * i + 1];
        const float z = v[3 * i + 2];
        out[3 * i] = x * e[0] + y * e[4] + z * e[8] + e[12];
        out[3 * i + 1] = x * e[1] + y * e[5] + z * e[9] + e[13];
        out[3 * i + 2] = x * e[2] + y * e[6] + z * e[10] + e[14];
    }
    if (offset == 0.0 || directions == nullptr)
        return;
    // The directions are turned by r, which carries no scale, so the offset is measured in the
    // target frame and not in mesh units.
    const float d = static_cast<float>(offset) * 1.7320508f;
    const auto& q = r.m;
    const std::vector<float>& dir = *directions;
    // Stops at the shorter of the two lists; vertices without a direction stay where the transform
    // put them.
    for (std::size_t i = 0; i < count && 3 * i + 2 < dir.size(); ++i) {
        const float x = dir[3 * i];
        const float y = dir[3 * i + 1];
        const float z = dir[3 * i + 2];
        out[3 * i] += d * (x * q[0] + y * q[4] + z * q[8]);
        out[3 * i + 1] += d * (x * q[1] + y * q[5] + z * q[9]);
        out[3 * i + 2] += d * (x * q[2] + y * q[6] + z * q[10]);
    }
}

// Each column is the image of one mesh axis, so its length is the scale along that axis: (0, 3, 4)
// gives 5. A mirroring does not show, as lengths have no sign.
std::array<float, 3> matrixColumnLengths(const util::Matrixf& m) {
    std::array<float, 3> out;
    for (int c = 0; c < 3; ++c) {
        const float* col = m.m.data() + 4 * c;
        out[c] = std::sqrt(col[0] * col[0] + col[1] * col[1] + col[2] * col[2]);
    }
    return out;
}

// The first three columns must have a non-zero length, since each is divided by its own. Mirroring
// and any skew between the axes stay in the result; the translation is cleared because directions
// are turned, not moved.
util::Matrixf rotationWithoutScale(const util::Matrixf& m) {
    const std::array<float, 3> len = matrixColumnLengths(m);
    util::Matrixf r;
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 3; ++k)
            r.m[4 * c + k] = m.m[4 * c + k] / len[c];
        r.m[4 * c + 3] = 0.0f;
    }
    r.m[12] = r.m[13] = r.m[14] = 0.0f;
    r.m[15] = 1.0f;
    return r;
}

} // namespace core
