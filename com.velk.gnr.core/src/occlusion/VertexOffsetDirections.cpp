/*
 * Computes for each vertex a unit direction in which to move it so that the surface shifts
 * outwards, then repairs directions that point too far away from a neighbouring triangle. The
 * first pass sums angle-weighted face normals per vertex, pools the sums of coinciding vertices
 * and normalises them. The second pass needs the face normals and corner angles that the first one
 * wrote, for the same indices. It changes a direction only where this spoils no triangle that was
 * fine before.
 */
#include "occlusion/VertexOffsetDirections.h"

#include "util/Vector3.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

using V = util::Vector3f;

constexpr float TINY = 1e-25f;
// A shorter normal sum counts as cancelled out. For comparison, a cube corner with three right
// angles sums to about 1.57 * 1.73 = 2.72.
constexpr float TRUSTED_LENGTH = 0.01f;
constexpr float MIN_COSINE = 0.05f;
constexpr float PI_F = 3.1415927f;

V at(const std::vector<float>& v, std::size_t i) {
    return V{v[3 * i], v[3 * i + 1], v[3 * i + 2]};
}
void put(std::vector<float>& v, std::size_t i, const V& x) {
    v[3 * i] = x.x;
    v[3 * i + 1] = x.y;
    v[3 * i + 2] = x.z;
}
V add(const V& a, const V& b) {
    return V{a.x + b.x, a.y + b.y, a.z + b.z};
}
V sub(const V& a, const V& b) {
    return V{a.x - b.x, a.y - b.y, a.z - b.z};
}
V mul(float s, const V& a) {
    return V{s * a.x, s * a.y, s * a.z};
}
float dot(const V& a, const V& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float len(const V& a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// Unit vector p -> q; false (and (0, 1, 0)) for a degenerate edge.
bool edgeUnit(const V& p, const V& q, V& out) {
    const V d = sub(q, p);
    const float l = len(d);
    if (l > TINY) {
        out = V{d.x / l, d.y / l, d.z / l};
        return true;
    }
    out = V{0, 1, 0};
    return false;
}

} // namespace

// With groups {1, 2} and {3, 4}, joining 2 and 3 grows the first to {1, 2, 3}, then merges the
// second into it as {1, 2, 3, 4} and empties the second. The non-empty groups thus stay disjoint,
// which the pooling of sums relies on. Nothing is erased or appended during the loop, so the
// pointer to the first match stays valid.
void joinVertexGroups(std::uint32_t a, std::uint32_t b, std::vector<std::set<std::uint32_t>>& groups) {
    std::set<std::uint32_t>* first = nullptr;
    for (std::set<std::uint32_t>& g : groups) {
        if (g.empty() || (g.count(a) == 0 && g.count(b) == 0))
            continue;
        g.insert(a);
        g.insert(b);
        if (first != nullptr) {
            first->insert(g.begin(), g.end());
            g.clear();
        } else {
            first = &g;
        }
    }
    if (first == nullptr)
        groups.push_back(std::set<std::uint32_t>{a, b});
}

bool computeVertexOffsetDirections(const std::vector<float>& positions, const std::vector<std::uint32_t>& indices,
                                   std::vector<float>& directions, std::vector<float>& faceNormals,
                                   std::vector<float>& cornerAngles) {
    const std::size_t vertexCount = positions.size() / 3;
    directions.assign(3 * vertexCount, 0.0f);
    if (indices.size() < 3) {
        faceNormals.clear();
        cornerAngles.clear();
        return false;
    }
    const std::size_t triangleCount = indices.size() / 3;
    faceNormals.assign(3 * triangleCount, 0.0f);
    cornerAngles.assign(3 * triangleCount, 0.0f);
    std::vector<float> normals(3 * vertexCount, 0.0f);
    std::vector<float> fallbacks(3 * vertexCount, 0.0f);
    std::vector<std::set<std::uint32_t>> groups;

    const auto addTo = [](std::vector<float>& v, std::size_t i, const V& x) { put(v, i, add(at(v, i), x)); };
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const std::uint32_t i0 = indices[3 * t];
        const std::uint32_t i1 = indices[3 * t + 1];
        const std::uint32_t i2 = indices[3 * t + 2];
        const V p0 = at(positions, i0);
        const V p1 = at(positions, i1);
        const V p2 = at(positions, i2);
        V e01, e02, e12;
        const bool ok01 = edgeUnit(p0, p1, e01);
        const bool ok02 = edgeUnit(p0, p2, e02);
        const bool ok12 = edgeUnit(p1, p2, e12);
        // A zero-length edge shows that its two corners coincide; this is the only way coincidence
        // is found, positions are not compared otherwise. The triangle itself adds nothing and
        // keeps a zero normal and zero angles.
        if (!ok01 || !ok02 || !ok12) {
            if (!ok01)
                joinVertexGroups(i0, i1, groups);
            if (!ok02)
                joinVertexGroups(i0, i2, groups);
            if (!ok12)
                joinVertexGroups(i1, i2, groups);
            continue;
        }
        // Both edges of a2 end in p2, so their angle is the corner angle there without flipping
        // either. For (0, 0, 0), (1, 0, 0), (0, 1, 0) a0 is 90 degrees, a2 is 45, and the rest to
        // 180 leaves 45 for a1.
        const float a0 = util::angleBetween(e01, e02);
        const float a2 = util::angleBetween(e02, e12);
        const float a1 = PI_F - a0 - a2;
        cornerAngles[3 * t] = a0;
        cornerAngles[3 * t + 1] = a1;
        cornerAngles[3 * t + 2] = a2;
        // The fallback of a corner lies in the triangle's plane and points away from the triangle:
        // for the right angle at the origin between +x and +y it runs along (-1, -1, 0). Around an
        // inner vertex of a flat sheet these cancel, at the rim they add up to an outward vector.
        put(fallbacks, i0, sub(at(fallbacks, i0), mul(a0, add(e01, e02))));
        addTo(fallbacks, i1, mul(a1, sub(e01, e12)));
        addTo(fallbacks, i2, mul(a2, add(e02, e12)));
        V n{e01.y * e02.z - e01.z * e02.y, e01.z * e02.x - e01.x * e02.z, e01.x * e02.y - e01.y * e02.x};
        float nl;
        util::Vector3f::normalizeGetLength(n, nl);
        // Collinear corners have proper edges but no normal. Such a triangle still contributes its
        // fallbacks, and its face normal stays zero, by which the correction pass recognises it.
        if (nl > TINY) {
            put(faceNormals, t, n);
            addTo(normals, i0, mul(a0, n));
            addTo(normals, i1, mul(a1, n));
            addTo(normals, i2, mul(a2, n));
        }
    }
    for (const std::set<std::uint32_t>& g : groups) {
        // Merged groups are empty, and a triangle that repeats an index leaves a group of one;
        // neither has anything to pool.
        if (g.size() < 2)
            continue;
        const std::uint32_t f = *g.begin();
        for (auto it = std::next(g.begin()); it != g.end(); ++it) {
            addTo(normals, f, at(normals, *it));
            addTo(fallbacks, f, at(fallbacks, *it));
        }
        // Copying waits until the sum is complete, so every member gets the same totals and hence
        // the same direction.
        for (auto it = std::next(g.begin()); it != g.end(); ++it) {
            put(normals, *it, at(normals, f));
            put(fallbacks, *it, at(fallbacks, f));
        }
    }
    bool fellBack = false;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const V n = at(normals, v);
        const float l = len(n);
        // A NaN length fails this test and takes the fallback. So does a vertex that no triangle
        // uses, which makes the function return true as well.
        if (l > TINY && l >= TRUSTED_LENGTH) {
            put(directions, v, V{n.x / l, n.y / l, n.z / l});
        } else {
            V fb = at(fallbacks, v);
            float fl;
            util::Vector3f::normalizeGetLength(fb, fl);
            put(directions, v, fb);
            fellBack = true;
        }
    }
    return fellBack;
}

bool correctVertexOffsetDirections(const std::vector<float>& positions, const std::vector<std::uint32_t>& indices,
                                   const std::vector<float>& faceNormals, const std::vector<float>& cornerAngles,
                                   std::vector<float>& directions) {
    if (indices.size() < 3)
        return false;
    const std::size_t vertexCount = positions.size() / 3;
    const std::size_t triangleCount = indices.size() / 3;
    // Triangles with a face normal, per corner, in triangle order (as (triangle, corner) pairs).
    std::vector<std::vector<std::pair<std::uint32_t, std::uint8_t>>> around(vertexCount);
    for (std::size_t t = 0; t < triangleCount; ++t) {
        const V n = at(faceNormals, t);
        if (!(n.x != 0.0f || n.y != 0.0f || n.z != 0.0f)) // NaN compares unequal: kept
            continue;
        for (std::uint8_t c = 0; c < 3; ++c)
            around[indices[3 * t + c]].emplace_back(static_cast<std::uint32_t>(t), c);
    }
    bool changed = false;
    std::vector<float> cosines;
    for (std::size_t j = 0; j < vertexCount; ++j) {
        const auto& list = around[j];
        if (list.empty())
            continue;
        const V d = at(directions, j);
        cosines.resize(list.size());
        V s{0, 0, 0};
        bool violated = false;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const V n = at(faceNormals, list[k].first);
            cosines[k] = dot(d, n);
            // Gathers the normals the direction fails, weighted by their corner angle at this
            // vertex. Their sum is the way to bend.
            if (cosines[k] < MIN_COSINE) {
                violated = true;
                s = add(s, mul(cornerAngles[3 * list[k].first + list[k].second], n));
            }
        }
        if (!violated)
            continue;
        const float sl = len(s);
        // Failed normals that cancel each other give no way to bend, so the direction stays.
        if (!(sl > TINY))
            continue;
        const V sh{s.x / sl, s.y / sl, s.z / sl};
        float step = 0.0f;
        bool giveUp = false;
        for (std::size_t k = 0; k < list.size() && !giveUp; ++k) {
            if (!(cosines[k] < MIN_COSINE))
                continue;
            // A negative value means that bending would turn the direction even further from this
            // failed normal, so the vertex is left alone.
            const float g = dot(sh, at(faceNormals, list[k].first));
            if (g < 0.0f)
                giveUp = true;
            else if (g >= TINY)
                step = std::max(step, (MIN_COSINE - cosines[k]) / g);
        }
        if (giveUp)
            continue;
        // The cap keeps the bend moderate, at the price that a cosine may stay below the limit:
        // from -0.6 with g = 0.5 the step would be 1.3, and 1 only reaches -0.1 before
        // normalising.
        const float u = std::min(step, 1.0f);
        V candidate = add(d, mul(u, sh));
        const float cl = len(candidate);
        if (!(cl > TINY))
            continue;
        candidate = V{candidate.x / cl, candidate.y / cl, candidate.z / cl};
        bool spoils = false;
        // Only triangles that met the limit before are checked; those that failed need not reach
        // it.
        for (std::size_t k = 0; k < list.size() && !spoils; ++k)
            spoils = cosines[k] >= MIN_COSINE && dot(candidate, at(faceNormals, list[k].first)) < MIN_COSINE;
        if (spoils)
            continue;
        put(directions, j, candidate);
        changed = true;
    }
    return changed;
}

} // namespace core
