/*
 * Measures faces and picks out faces and edges by position, reading the mesh and returning results
 * through reference parameters. The rectangle and extent functions map the vertices through a
 * matrix first, while the searches for a bottom face or edge compare the mesh's own y values.
 * These searches use tolerances, so that rounding noise does not decide between near-equal
 * candidates. resolveFaceEdgeIndex turns arbitrary face and edge numbers into valid ones and, when
 * the mesh has holes, leaves the numbering across rings to resolveHoleEdge.
 */
#include "util/mesh/FaceMeasures.h"

#include "util/Vector3.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace util {

namespace {

Vector3f mapPoint(const Matrixf& m, const Vector3f& p) {
    Vector3f r;
    Matrixf::transformPoint(m, p, r);
    return r;
}

// Wraps a possibly negative index into 0 ... n - 1 (n > 0).
std::int32_t wrap(std::int32_t i, std::int32_t n) {
    // For n = 4, -1 gives 4 - 1 = 3, and -4 gives 4 + 0 = 4, which the last % brings back to 0.
    if (i < 0)
        i = n + i % n;
    return i % n;
}

} // namespace

// Fits a rectangle around the mapped face with one side along the chosen edge. The edge's start is
// the local origin, xAxis runs along the edge and yAxis is normal x edge, lying in the face's
// plane. The edge number wraps round, so the face must have at least one corner. The returned
// point is maxCorner again. Holes are not measured.
Vector3f mesh::getEdgeAlignedFaceRect(const Mesh& mesh, std::uint32_t face, const Matrixf& m, std::uint32_t edge,
                                      Vector3f& xAxis, Vector3f& yAxis, float& width, float& height,
                                      Vector3f& minCorner, Vector3f& maxCorner) {
    const auto& corners = mesh.faces[face].indices;
    const std::size_t n = corners.size();
    std::size_t e = edge % n;
    Vector3f o = mapPoint(m, mesh.vertices[corners[e]]);
    Vector3f x = mapPoint(m, mesh.vertices[corners[(e + 1) % n]]) - o;
    float len = length(x);
    // An edge this short gives no dependable direction, so the next one is tried. With n - 1 steps
    // at most, no edge is tried twice.
    for (std::size_t steps = 0; len < 8e-4f && steps + 1 < n; ++steps) {
        e = (e + 1) % n;
        o = mapPoint(m, mesh.vertices[corners[e]]);
        x = mapPoint(m, mesh.vertices[corners[(e + 1) % n]]) - o;
        len = length(x);
    }

    // Normals don't transform like points when the matrix scales unevenly. The cofactor matrix
    // keeps them perpendicular to the mapped face but changes their length, hence the
    // normalization.
    Matrixf c;
    Matrixf::cofactors(m, c);
    Vector3f normal;
    Matrixf::transformVector(c, mesh.faces[face].normal, normal);
    float normalLength;
    Vector3f::normalizeGetLength(normal, normalLength);
    Vector3f::cross(yAxis, normal, x);
    float yLength;
    Vector3f::normalizeGetLength(yAxis, yLength);
    xAxis = Vector3f{x.x / len, x.y / len, x.z / len};

    // The edge itself spans s from 0 to len at t = 0, so its start needs no measuring. For corners
    // (0, 0), (4, 0), (5, 3), (-1, 3) and edge 0, s runs from -1 to 5 and t from 0 to 3: width 6,
    // height 3.
    float sMin = 0, sMax = len, tMin = 0, tMax = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k == e)
            continue;
        const Vector3f w = mapPoint(m, mesh.vertices[corners[k]]) - o;
        const float s = Vector3f::dot(xAxis, w);
        const float t = Vector3f::dot(yAxis, w);
        sMin = std::min(sMin, s);
        sMax = std::max(sMax, s);
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    width = sMax - sMin;
    height = tMax - tMin;
    minCorner = Vector3f{o.x + sMin * xAxis.x + tMin * yAxis.x, o.y + sMin * xAxis.y + tMin * yAxis.y,
                         o.z + sMin * xAxis.z + tMin * yAxis.z};
    maxCorner = Vector3f{o.x + sMax * xAxis.x + tMax * yAxis.x, o.y + sMax * xAxis.y + tMax * yAxis.y,
                         o.z + sMax * xAxis.z + tMax * yAxis.z};
    return maxCorner;
}

// Projects the face and its holes onto d. The offset is taken from the face's first corner and is
// never positive: projections 2, 5, 1 give extent 4 and offset -1. As d is not normalized here,
// both results scale with its length. The face needs at least one corner.
void mesh::getFaceExtent(const Mesh& mesh, std::uint32_t face, const Matrixf& m, const Vector3f& d, float& offset,
                         float& extent) {
    const float first = Vector3f::dot(mapPoint(m, mesh.vertices[mesh.faces[face].indices.front()]), d);
    float lo = first, hi = first;
    const auto widen = [&](std::uint32_t f) {
        for (const std::uint32_t v : mesh.faces[f].indices) {
            const float value = Vector3f::dot(mapPoint(m, mesh.vertices[v]), d);
            lo = std::min(lo, value);
            hi = std::max(hi, value);
        }
    };
    widen(face);
    const std::size_t holeCount = mesh.getFaceHolesCount(face);
    for (std::size_t k = 0; k < holeCount; ++k)
        widen(mesh.getFaceHoleIndex(face, k));
    extent = hi - lo;
    offset = lo - first;
}

// Among the faces touching the lowest y, returns the first whose normal is nearly as vertical as
// the best one, pointing up or down. If the lowest vertex belongs to no face, there may be no
// candidates, and the result is 0, as it is for a mesh without vertices.
std::uint32_t mesh::findBottomFace(const Mesh& mesh) {
    if (mesh.vertices.empty())
        return 0;
    float yLow = std::numeric_limits<float>::max();
    for (const Vector3f& v : mesh.vertices)
        yLow = std::min(yLow, v.y);
    // A thousandth of the height, so yLow = -50 allows 0.05; the floor of 1e-8 keeps the tolerance
    // above zero when yLow is 0.
    const float tolerance = std::max(1e-8f, std::fabs(yLow * 0.001f));

    std::vector<std::uint32_t> candidates;
    float best = 0;
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& corners = mesh.faces[f].indices;
        if (std::any_of(corners.begin(), corners.end(),
                        [&](std::uint32_t v) { return mesh.vertices[v].y <= yLow + tolerance; })) {
            candidates.push_back(f);
            best = std::max(best, std::fabs(mesh.faces[f].normal.y));
        }
    }
    for (const std::uint32_t f : candidates) {
        // The margin of 0.01 lets a lower face index win over a marginally more vertical normal.
        // It needs the final best value, hence the second loop.
        if (best - std::fabs(mesh.faces[f].normal.y) < 0.01f)
            return f;
    }
    return 0;
}

// Edge k runs from corner k to corner k + 1. Edges with both ends at the face's lowest y come
// first, and only without any are those with one low end considered. The height is that of this
// face, not of the whole mesh. A face without corners leaves edge unchanged.
void mesh::findBottomEdge(const Mesh& mesh, std::uint32_t face, std::uint32_t& edge) {
    const auto& corners = mesh.faces[face].indices;
    const std::size_t n = corners.size();
    if (n == 0)
        return;
    float yLow = std::numeric_limits<float>::max();
    for (const std::uint32_t v : corners)
        yLow = std::min(yLow, mesh.vertices[v].y);
    const float tolerance = std::max(1e-8f, std::fabs(yLow * 0.001f));
    const auto low = [&](std::size_t k) { return std::fabs(mesh.vertices[corners[k]].y - yLow) <= tolerance; };

    std::vector<std::uint32_t> bottom, touching;
    for (std::uint32_t k = 0; k < n; ++k) {
        const int lowEnds = int(low(k)) + int(low((k + 1) % n));
        if (lowEnds == 2)
            bottom.push_back(k);
        else if (lowEnds == 1)
            touching.push_back(k);
    }
    if (!bottom.empty()) {
        edge = bottom.front();
        float best = 0;
        for (const std::uint32_t k : bottom) {
            const Vector3f d = mesh.vertices[corners[(k + 1) % n]] - mesh.vertices[corners[k]];
            const float squared = Vector3f::dot(d, d);
            // Compares squared lengths and asks for 0.1% more, so of nearly equal edges the
            // earlier stays: 4.003 does not replace 4.
            if (squared > best + best * 0.001f) {
                edge = k;
                best = squared;
            }
        }
    } else if (!touching.empty()) {
        float best = 3.4028235e38f;
        for (const std::uint32_t k : touching) {
            // One end is at the bottom, so the larger y is the height of the other end, and edges
            // reaching less far up are preferred.
            const float h = std::max(mesh.vertices[corners[k]].y, mesh.vertices[corners[(k + 1) % n]].y);
            if (h < best + best * 0.001f) {
                edge = k;
                best = h;
            }
        }
    }
}

// Collects the edges that meet the mesh's lowest corners and thins them out in turn: least slope,
// most vertical face normal, greatest length, then lowest face and edge index. Slope comes first,
// so a level edge of length 1 beats a longer one that rises. Face and edge are both 0 when nothing
// qualifies.
void mesh::findLowestEdge(const Mesh& mesh, std::uint32_t& face, std::uint32_t& edge) {
    face = 0;
    edge = 0;
    if (mesh.vertices.empty())
        return;
    float yLow = std::numeric_limits<float>::max();
    for (const Vector3f& v : mesh.vertices)
        yLow = std::min(yLow, v.y);

    struct Record {
        std::uint32_t face;
        std::uint32_t edge;
        float length;
        float angle;
        float ny;
    };
    std::vector<Record> records;
    float minAngle = std::numeric_limits<float>::max();
    const auto record = [&](std::uint32_t f, std::uint32_t e, const Vector3f& from, const Vector3f& to) {
        Vector3f d = to - from;
        Vector3f h{d.x, 0, d.z};
        float len, horizontal;
        const float full = length(d);
        // Very short edges have no reliable direction, and near-vertical ones no horizontal part
        // to measure the slope against.
        if (full < 8e-4f || length(h) < 8e-4f)
            return;
        Vector3f::normalizeGetLength(d, len);
        Vector3f::normalizeGetLength(h, horizontal);
        const float angle = angleBetween(d, h);
        records.push_back(Record{f, e, full, angle, std::fabs(mesh.faces[f].normal.y)});
        minAngle = std::min(minAngle, angle);
    };
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f) {
        const auto& corners = mesh.faces[f].indices;
        const std::uint32_t n = static_cast<std::uint32_t>(corners.size());
        for (std::uint32_t j = 0; j < n; ++j) {
            if (!(std::fabs(double(mesh.vertices[corners[j]].y) - double(yLow)) < 1e-5))
                continue;
            // A low corner records the edges on both sides of it. An edge with two low ends is
            // therefore recorded twice, which changes nothing, as both records name the same face
            // and edge.
            const std::uint32_t previous = (j + n - 1) % n;
            record(f, previous, mesh.vertices[corners[previous]], mesh.vertices[corners[j]]);
            record(f, j, mesh.vertices[corners[j]], mesh.vertices[corners[(j + 1) % n]]);
        }
    }
    if (records.empty())
        return;

    const auto keep = [&records](auto predicate) {
        records.erase(std::remove_if(records.begin(), records.end(), [&](const Record& r) { return !predicate(r); }),
                      records.end());
    };
    // The limit is 0.001 degrees in radians. The maxima below are taken after this filter, so an
    // edge that was dropped for its slope cannot raise the bar for the rest.
    keep([&](const Record& r) { return r.angle - minAngle <= 1.7453292e-5f; });
    float maxNy = 0;
    for (const Record& r : records)
        maxNy = std::max(maxNy, r.ny);
    keep([&](const Record& r) { return maxNy - r.ny <= 0.01f; });
    float maxLength = 0;
    for (const Record& r : records)
        maxLength = std::max(maxLength, r.length);
    keep([&](const Record& r) { return r.length >= maxLength - maxLength * 0.001f; });

    const Record* best = &records.front();
    for (const Record& r : records) {
        if (r.face < best->face || (r.face == best->face && r.edge < best->edge))
            best = &r;
    }
    face = best->face;
    edge = best->edge;
}

// Face counts outer faces only, and both numbers wrap: with three outer faces, -1 means the third.
// On success face becomes a real index into the mesh's faces, possibly that of a hole. On failure
// the arguments keep their values.
bool mesh::resolveFaceEdgeIndex(const Mesh& mesh, std::int32_t& upAxis, std::int32_t& face, std::int32_t& edge) {
    const Mesh::HoleMap holeMap(mesh.holes);
    std::int32_t outerCount = 0;
    for (std::uint32_t f = 0; f < mesh.faces.size(); ++f)
        outerCount += holeMap.outerByHole.count(f) == 0 ? 1 : 0;
    if (outerCount <= 0)
        return false;
    std::int32_t f = wrap(face, outerCount);
    std::int32_t e = edge;
    if (!mesh.holes.empty()) {
        // Passing f twice works because the rank is taken by value and the output is written last.
        // Without holes a rank already is the face index.
        if (!mesh::resolveHoleEdge(mesh, holeMap, f, f, e))
            return false;
    }
    const std::int32_t cornerCount = static_cast<std::int32_t>(mesh.faces[f].indices.size());
    if (cornerCount == 0)
        return false;
    e = wrap(e, cornerCount);
    face = f;
    edge = e;
    // An edge on a hole flips the sign of upAxis.
    if (holeMap.outerByHole.count(static_cast<std::uint32_t>(f)) != 0)
        upAxis = -upAxis;
    return true;
}

// Numbers the edges through the outer ring first and then through its holes in table order. With 4
// outer corners and two holes of 3, edge 8 is edge 1 of the second hole, and edge -1 wraps to 9,
// its edge 2. Face and edge are written only on success.
bool mesh::resolveHoleEdge(const Mesh& mesh, const Mesh::HoleMap& holeMap, std::int32_t faceRank, std::int32_t& face,
                           std::int32_t& edge) {
    std::int32_t outer = -1;
    for (std::uint32_t f = 0, rank = 0; f < mesh.faces.size(); ++f) {
        if (holeMap.outerByHole.count(f) != 0)
            continue;
        // Holes don't count: if face 1 is a hole of face 0, rank 1 is face 2.
        if (static_cast<std::int32_t>(rank++) == faceRank) {
            outer = static_cast<std::int32_t>(f);
            break;
        }
    }
    if (outer < 0)
        return false;
    const std::vector<std::uint32_t>* holeFaces = holeMap.getHoles(static_cast<std::uint32_t>(outer));
    const std::int32_t own = static_cast<std::int32_t>(mesh.faces[outer].indices.size());
    std::int32_t total = own;
    if (holeFaces != nullptr) {
        for (const std::uint32_t h : *holeFaces)
            total += h < mesh.faces.size() ? static_cast<std::int32_t>(mesh.faces[h].indices.size()) : 0;
    }
    if (total == 0)
        return false;
    std::int32_t e = wrap(edge, total);
    std::int32_t f = outer;
    if (e >= own && holeFaces != nullptr) {
        std::int32_t start = own;
        for (const std::uint32_t h : *holeFaces) {
            // A hole index outside the mesh counts as 0 corners here just as in total; the two
            // must agree, or the wrapped edge could run past the last hole.
            const std::int32_t count =
                h < mesh.faces.size() ? static_cast<std::int32_t>(mesh.faces[h].indices.size()) : 0;
            if (e < start + count) {
                f = static_cast<std::int32_t>(h);
                e -= start;
                break;
            }
            start += count;
        }
    }
    face = f;
    edge = e;
    return true;
}

} // namespace util
