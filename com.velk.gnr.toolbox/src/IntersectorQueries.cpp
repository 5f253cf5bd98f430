/*
 * Answers frustum, snap, ray distance and lasso questions about one entry. The TriIntersector
 * methods at the end take the data lock, run processCommands(), look the entry up and hand it to
 * the free functions above, in that order, and they use the entry pointer only while the lock is
 * held. The frustum tests project vertices and compare them with the clip cube, using the box
 * first to avoid work on the parts. Snapping keeps two sets of positions: projected ones to decide
 * what is near the pick, and world ones to rank depth and fill the result.
 */
#include "IntersectorQueries.h"

#include "IntersectionRaster.h"
#include "RayMeshHit.h"

#include "util/TriangleMesh.h"
#include "util/mesh/TriangleBoxOverlap.h"
#include "util/polygon/TriangleLocation.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace toolbox {

namespace {

// The clip cube spans -1 to 1 on each axis, given here as a centre and half sizes.
const Vector3f CUBE_CENTRE{0, 0, 0};
const Vector3f CUBE_HALF{1, 1, 1};

bool triangleMeetsClipCube(const Vector3f& a, const Vector3f& b, const Vector3f& c) {
    return util::mesh::triangleBoxOverlap(a, b, c, CUBE_CENTRE, CUBE_HALF);
}

// The mesh's vertices through m; a vertex with |w| too small keeps its world position (box
// corners) or becomes (0, 0, 0).
void projectAll(const util::TriangleMesh& mesh, const Matrixf& m, bool keepWorld, std::vector<float>& out) {
    const std::vector<float>& v = mesh.vertices;
    out.assign(v.size(), 0.0f);
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        // projectPoint leaves p untouched when |w| is too small, so the value set here is the
        // fallback that ends up in out.
        Vector3f p = keepWorld ? Vector3f{v[i], v[i + 1], v[i + 2]} : Vector3f{0, 0, 0};
        projectPoint(m, {v[i], v[i + 1], v[i + 2]}, p);
        out[i] = p.x;
        out[i + 1] = p.y;
        out[i + 2] = p.z;
    }
}

bool anyTriangleMeetsClipCube(const std::vector<float>& projected, const std::vector<std::uint32_t>& triangles) {
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        if (triangleMeetsClipCube(vertexAt(projected, triangles[i]), vertexAt(projected, triangles[i + 1]),
                                  vertexAt(projected, triangles[i + 2])))
            return true;
    }
    return false;
}

// M x T for a part with a transform, M otherwise.
Matrixf partMatrix(const TriIntersector::Part& part, const Matrixf& m) {
    if (!part.transform)
        return m;
    Matrixf out;
    // The part's transform applies first and m second, which takes mesh vertices to clip space
    // with a single division.
    Matrixf::multiply(out, m, *part.transform);
    return out;
}

// True for an entry without parts, as all_of is on an empty range.
bool allPartsPlaced(const TriIntersector::Entry& entry) {
    return std::all_of(entry.parts.begin(), entry.parts.end(), [](const auto& part) { return part->finiteTransform; });
}

// Signed, and scaled by the length of d, so depths compare only for the same ray. With o at the
// origin and d = (0, 0, 2), the point (1, 5, 3) has depth 6; its sideways offset does not count.
float depthOf(const Vector3f& x, const Vector3f& o, const Vector3f& d) {
    return Vector3f::dot(x - o, d);
}

} // namespace

bool boxOverlapsFrustum(const util::TriangleMesh* box, const Matrixf& m) {
    if (box == nullptr)
        return true;
    std::vector<float> projected;
    projectAll(*box, m, true, projected);
    return anyTriangleMeetsClipCube(projected, box->indices);
}

bool entryIntersectsFrustum(const TriIntersector::Entry& entry, const Matrixf& m) {
    // Part vertices that fail to project become (0, 0, 0), which is inside the cube, so a
    // transform that is not finite has to be refused before the triangle test.
    if (!allPartsPlaced(entry))
        return false;
    if (!boxOverlapsFrustum(entry.box.get(), m))
        return false;
    // One buffer serves all parts; projectAll resizes and refills it for each.
    std::vector<float> projected;
    for (const auto& part : entry.parts) {
        projectAll(*part->mesh, partMatrix(*part, m), false, projected);
        if (anyTriangleMeetsClipCube(projected, part->mesh->indices))
            return true;
    }
    return false;
}

bool entryInsideFrustum(const TriIntersector::Entry& entry, const Matrixf& m) {
    // A vertex that does not project keeps the previous point: without this, an entry whose
    // transform is not finite would sit at the start point, the centre of every clip cube.
    if (!allPartsPlaced(entry))
        return false;
    if (entry.box) {
        const std::vector<float>& v = entry.box->vertices;
        std::size_t inside = 0;
        const std::size_t corners = v.size() / 3;
        for (std::size_t i = 0; i < corners; ++i) {
            const Vector3f world = vertexAt(v, static_cast<std::uint32_t>(i));
            Vector3f p = world;
            projectPoint(m, world, p);
            inside += insideClipCube(p);
        }
        // The cube is convex, so a box with all its corners inside has its contents inside too,
        // and the parts need no test. A mixed count, say 5 of 8, goes on to the vertices, because
        // the box can stick out where the mesh does not.
        if (inside == corners)
            return true;
        if (inside == 0)
            return false;
    }
    for (const auto& part : entry.parts) {
        const Matrixf pm = partMatrix(*part, m);
        const std::vector<float>& v = part->mesh->vertices;
        // Starts afresh for each part, so a vertex that does not project cannot inherit a point
        // from the part before.
        Vector3f p{0, 0, 0};
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            projectPoint(pm, {v[i], v[i + 1], v[i + 2]}, p);
            if (!insideClipCube(p))
                return false;
        }
    }
    return true;
}

bool segmentMeetsClipCube(const Vector3f& a, const Vector3f& b) {
    const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    // With r = -a, the segment a + t d reaches the planes -1 and 1 at t = (r - 1) / d and (r + 1)
    // / d.
    const float r[3] = {-a.x, -a.y, -a.z};
    float tEnter = -LARGEST_FLOAT;
    float tExit = LARGEST_FLOAT;
    bool flat[3] = {false, false, false};
    for (int axis = 0; axis < 3; ++axis) {
        // An axis with almost no movement would divide by a value near zero, so it is left for the
        // second loop.
        if (!(std::fabs(d[axis]) >= 1e-4f)) {
            flat[axis] = true;
            continue;
        }
        // The sign of d picks which plane is met first. For a.x = -3 and d.x = 4, r is 3, so the
        // line enters at (3 - 1) / 4 = 0.5, where x = -1, and leaves at 1, where x = 1.
        const float s = d[axis] > 0 ? 1.0f : -1.0f;
        tEnter = std::max(tEnter, (r[axis] - s) / d[axis]);
        tExit = std::min(tExit, (r[axis] + s) / d[axis]);
        if (tExit < tEnter)
            return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        // r - t d is the negated position at t, so its absolute value is the distance from the
        // cube's centre plane. A flat axis has to stay within 1 at both the entry and the exit.
        if (flat[axis] && (std::fabs(r[axis] - tEnter * d[axis]) > 1.0f || std::fabs(r[axis] - tExit * d[axis]) > 1.0f))
            return false;
    }
    // So far this was the infinite line; its interval must also meet the segment's 0 to 1. An
    // interval of 0.5 to 1.5 does, one of 2 to 3 does not, and the last term covers a segment
    // wholly inside the cube.
    return (tEnter >= 0 && tEnter <= 1) || (tExit >= 0 && tExit <= 1) || (tEnter < 0 && tExit > 1);
}

Vector3f nearestPointToRay(const Vector3f& p1, const Vector3f& p2, const Vector3f& o, const Vector3f& d) {
    const Vector3f e = p2 - p1;
    const Vector3f r = p1 - o;
    const float a = Vector3f::dot(d, d);
    const float b = Vector3f::dot(d, e);
    const float c = Vector3f::dot(e, e);
    // Shrinks to zero when the directions are parallel or the segment has no length; s then stays
    // 0 instead of being divided by it.
    const float den = a * c - b * b;
    float s = 0;
    if (den >= 1e-5f)
        s = std::clamp((Vector3f::dot(d, r) * b - Vector3f::dot(r, e) * a) / den, 0.0f, 1.0f);
    return {p1.x + s * e.x, p1.y + s * e.y, p1.z + s * e.z};
}

SnapResult snapPart(const TriIntersector::Part& part, const Matrixf& pick, const Vector3f& o, const Vector3f& d) {
    const util::TriangleMesh& mesh = *part.mesh;
    const std::size_t count = mesh.vertices.size() / 3;
    std::vector<Vector3f> world(count);
    std::vector<Vector3f> projected(count);
    Vector3f lo{LARGEST_FLOAT, LARGEST_FLOAT, LARGEST_FLOAT};
    Vector3f hi{-LARGEST_FLOAT, -LARGEST_FLOAT, -LARGEST_FLOAT};
    for (std::size_t i = 0; i < count; ++i) {
        const Vector3f v = vertexAt(mesh.vertices, static_cast<std::uint32_t>(i));
        // Set before projecting, so that a vertex whose w is too small keeps its mesh position.
        world[i] = v;
        if (part.transform)
            projectPoint(*part.transform, v, world[i]);
        projected[i] = {0, 0, 0};
        projectPoint(pick, world[i], projected[i]);
        const Vector3f& p = projected[i];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // With all vertices beyond the same face of the cube nothing can snap. A part without vertices
    // also leaves here, since its bounds are still inverted.
    if (hi.x < -1 || hi.y < -1 || hi.z < -1 || lo.x > 1 || lo.y > 1 || lo.z > 1)
        return {};

    std::unordered_set<std::uint64_t> edges;
    const auto key = [](std::uint32_t a, std::uint32_t b) {
        // The smaller index goes in the upper half, so 7-2 and 2-7 share a key whichever way a
        // triangle runs along the edge.
        return (std::uint64_t{std::min(a, b)} << 32) | std::max(a, b);
    };
    // Without an edge list the set stays empty and no edge of the part can snap; only vertices and
    // faces remain.
    if (mesh.edges) {
        const std::vector<std::uint32_t>& e = *mesh.edges;
        edges.reserve(e.size() / 2);
        for (std::size_t i = 0; i + 1 < e.size(); i += 2)
            edges.insert(key(e[i], e[i + 1]));
    }

    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    SnapResult result;
    // best is the depth other triangles must beat, while candidateDepth ranks the vertices and
    // edges within the triangle bestTri. hitTri is the latest triangle the ray hit, nearest or
    // not, and decides the sign of the kind.
    float best = LARGEST_FLOAT;
    float candidateDepth = 0;
    std::size_t bestTri = NONE;
    std::size_t hitTri = NONE;
    const auto& t = mesh.indices;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const std::size_t tri = i / 3;
        const std::uint32_t idx[3] = {t[i], t[i + 1], t[i + 2]};
        const Vector3f& a = world[idx[0]];
        const Vector3f& b = world[idx[1]];
        const Vector3f& c = world[idx[2]];

        // The face the ray hits.
        float rt, u, v;
        if (util::intersectLineTriangle(o, d, a, b, c, rt, u, v)) {
            hitTri = tri;
            // u and v weigh b and c, and a takes the remainder, so the weights add up to 1.
            const float w = 1.0f - u - v;
            const Vector3f h{w * a.x + u * b.x + v * c.x, w * a.y + u * b.y + v * c.y, w * a.z + u * b.z + v * c.z};
            const float depth = depthOf(h, o, d);
            if (depth < best) {
                result = {3, h, a, b, c};
                // Any vertex of this triangle inside the cube replaces the face point.
                candidateDepth = LARGEST_FLOAT;
                bestTri = tri;
                best = depth;
            }
        }
        // Its vertices inside the clip cube.
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t vi = idx[k];
            if (!insideClipCube(projected[vi]))
                continue;
            const float depth = depthOf(world[vi], o, d);
            // A vertex wins by beating best, or by belonging to the leading triangle and beating
            // its candidate. After a face hit at depth 10, a vertex of that triangle at 12 still
            // replaces the face point, and another at 11 then replaces the first; best stays at 10
            // for later triangles.
            if (depth < best || (bestTri == tri && depth < candidateDepth)) {
                // The corners are rotated to begin at the snapped vertex. The kind is positive
                // when the ray hit this same triangle and negative otherwise.
                result = {static_cast<Intersector::SnapKind>(hitTri == tri ? 1 : -1), world[vi], world[vi],
                          world[idx[(k + 1) % 3]], world[idx[(k + 2) % 3]]};
                candidateDepth = depth;
                if (depth < best) {
                    bestTri = tri;
                    best = depth;
                }
            } else if (depth == best) {
                bestTri = tri;
            }
        }
        // Its edges of the source mesh crossing the clip cube.
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t e0 = idx[k];
            const std::uint32_t e1 = idx[(k + 1) % 3];
            const std::uint32_t third = idx[(k + 2) % 3];
            if (edges.count(key(e0, e1)) == 0 || !segmentMeetsClipCube(projected[e0], projected[e1]))
                continue;
            // Within the leading triangle a vertex snap outranks an edge, even a nearer one.
            if (bestTri == tri && (result.kind == 1 || result.kind == -1))
                continue;
            const Vector3f q = nearestPointToRay(world[e0], world[e1], o, d);
            const float depth = depthOf(q, o, d);
            if (depth < best || (bestTri == tri && depth < candidateDepth)) {
                result = {static_cast<Intersector::SnapKind>(hitTri == tri ? 2 : -2), q, world[e0], world[e1],
                          world[third]};
                candidateDepth = depth;
                if (depth < best) {
                    // An edge that wins outright leaves no leading triangle, so later candidates
                    // have to beat best itself until a face or vertex takes the lead again.
                    bestTri = NONE;
                    best = depth;
                }
            }
        }
    }
    return result;
}

SnapResult snapEntry(const TriIntersector::Entry& entry, const Matrixf& pick, const Vector3f& o, const Vector3f& d) {
    if (!boxOverlapsFrustum(entry.box.get(), pick))
        return {};
    SnapResult kept;
    float keptDepth = 0;
    for (const auto& part : entry.parts) {
        const SnapResult r = snapPart(*part, pick, o, d);
        if (r.kind == 0)
            continue;
        // Parts compete on the depth of the point returned, not on snapPart's best: a part whose
        // vertex at 12 replaced a face at 10 ranks as 12.
        const float depth = depthOf(r.point, o, d);
        // The first snap is taken whatever its depth, so the initial keptDepth of 0 is not
        // compared.
        if (kept.kind == 0 || depth < keptDepth) {
            kept = r;
            keptDepth = depth;
        }
    }
    return kept;
}

bool TriIntersector::intersects(std::uint64_t handle, const float* matrix, bool fullyInside) {
    std::lock_guard lock(mDataMutex);
    processCommands();
    const Entry* entry = entryOf(handle);
    if (entry == nullptr)
        return false;
    const Matrixf m = toMatrix(matrix);
    return fullyInside ? entryInsideFrustum(*entry, m) : entryIntersectsFrustum(*entry, m);
}

Intersector::SnapKind TriIntersector::snap(std::uint64_t handle, const float* matrix, const float* origin,
                                           const float* direction, float* point, float* corner1, float* corner2,
                                           float* corner3) {
    std::lock_guard lock(mDataMutex);
    processCommands();
    const Entry* entry = entryOf(handle);
    if (entry == nullptr)
        return 0;
    const SnapResult r = snapEntry(*entry, toMatrix(matrix), {origin[0], origin[1], origin[2]},
                                   {direction[0], direction[1], direction[2]});
    // Without a snap the four output arrays are left as they were; otherwise each receives three
    // floats.
    if (r.kind == 0)
        return 0;
    const auto write = [](float* out, const Vector3f& v) {
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
    };
    write(point, r.point);
    write(corner1, r.corner1);
    write(corner2, r.corner2);
    write(corner3, r.corner3);
    return r.kind;
}

// For an unknown handle neither output is written. On a miss distance becomes LARGEST_FLOAT and
// normal keeps its old contents, so the return value has to be checked before normal is read.
bool TriIntersector::getDistanceToHandle(std::uint64_t handle, const float* origin, const float* direction,
                                         float* distance, float* normal) {
    std::lock_guard lock(mDataMutex);
    processCommands();
    const Entry* entry = entryOf(handle);
    if (entry == nullptr)
        return false;
    const Vector3f o{origin[0], origin[1], origin[2]};
    const Vector3f d{direction[0], direction[1], direction[2]};
    *distance = LARGEST_FLOAT;
    bool hit = false;
    Vector3f bestNormal{0, 0, 0};
    std::vector<float> scratch;
    for (const auto& part : entry->parts) {
        float t = LARGEST_FLOAT;
        Vector3f n;
        if (!rayMeshNearestHit(*part->mesh, part->transform ? &*part->transform : nullptr, o, d, t, &n, scratch))
            continue;
        // The strict comparison keeps the earlier part when two are hit at the same distance.
        if (t < *distance) {
            *distance = t;
            bestNormal = n;
            hit = true;
        }
    }
    if (hit) {
        normal[0] = bestNormal.x;
        normal[1] = bestNormal.y;
        normal[2] = bestNormal.z;
    }
    return hit;
}

bool TriIntersector::lassoIntersects(std::uint64_t handle, const float* matrix, const std::int32_t* viewport,
                                     const std::int32_t* mask, std::int32_t maskWidth, std::int32_t maskHeight,
                                     std::int32_t maskX, std::int32_t maskY) {
    std::lock_guard lock(mDataMutex);
    processCommands();
    const Entry* entry = entryOf(handle);
    // toPixel reads the viewport without a check, so null is refused here; a null mask is handled
    // by isSet.
    if (entry == nullptr || viewport == nullptr || !allPartsPlaced(*entry))
        return false;
    const IntersectionRaster raster(matrix, viewport, mask, maskWidth, maskHeight, maskX, maskY);
    return raster.encloses(*entry);
}

} // namespace toolbox
