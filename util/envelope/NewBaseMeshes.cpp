// The top outline of a cut slab split into the base polygons of the slabs above it.
#include "util/envelope/EnvelopeSteps.h"

#include "util/Log.h"
#include "util/PolygonMath.h"
#include "util/mesh/FaceNormals.h"

#include <cmath>
#include <deque>
#include <map>
#include <numeric>
#include <sstream>

namespace util {

namespace {

// Splits the outline formed by the top edges of a slab's side faces wherever it pinches or touches
// itself, and makes a single-face mesh of each loop that is left. extractNewBaseMeshes gathers one
// point and one edge id per quad, then works through a queue of loops. Coinciding corners are
// split in place; other contacts are found by findLoopTouch and divided by splitLoopAt. Loops hold
// indices into one shared point list, and the id at position p belongs to the edge from corner p
// to corner p + 1. Both kinds of split have to keep that pairing.
constexpr float POINT_TOLERANCE = 8e-4f;
constexpr float TOUCH_TOLERANCE = 0.0064f;

float distanceSquared(const Vector3f& a, const Vector3f& b) {
    const Vector3f d = a - b;
    return dot(d, d);
}

// Corner k of the new face is vertex k of the mesh, in loop order, so the id list kept beside the
// loop also matches the face's edges.
std::unique_ptr<Mesh> makeBaseMesh(const std::vector<Vector3f>& points, const std::vector<std::uint32_t>& loop) {
    std::vector<Vector3f> vertices;
    vertices.reserve(loop.size());
    for (std::uint32_t i : loop)
        vertices.push_back(points[i]);
    std::vector<std::uint32_t> face(loop.size());
    std::iota(face.begin(), face.end(), 0u);
    auto mesh = std::make_unique<Mesh>("baseMesh", vertices, std::vector<Mesh::Polygon>{Mesh::Polygon(face)});
    mesh::updateFaceNormals(*mesh);
    return mesh;
}

} // namespace

// Reports the closest contact between a corner and an edge it does not belong to. Crossings of two
// edges come first; near touches are looked for only when there are none. The outputs are
// positions in the loop, not point indices, and stay unwritten when the result is false.
bool findLoopTouch(const std::vector<Vector3f>& points, const std::vector<std::uint32_t>& loop, std::size_t& edgeOut,
                   std::size_t& vertexOut) {
    const std::size_t m = loop.size();
    if (m < 3)
        return false;
    // Keyed by distance, so begin() is the tightest contact. Two contacts at exactly the same
    // distance share a key, and the later one replaces the earlier.
    std::map<float, std::pair<std::size_t, std::size_t>> candidates;
    const auto at = [&](std::size_t position) -> const Vector3f& { return points[loop[position % m]]; };
    if (m != 3) {
        for (std::size_t i = 0; i < m; ++i) {
            const Vector3f& a = at(i);
            const Vector3f& b = at(i + 1);
            const float lengthI = std::sqrt(distanceSquared(a, b));
            // Offsets 2 to m - 2 leave out edge i and its two neighbours, which meet it at a
            // corner anyway. With m = 6 and i = 0 this tests edges 2, 3 and 4.
            for (std::size_t k = 2; k <= m - 2; ++k) {
                const std::size_t j = (i + k) % m;
                const Vector3f& c = at(j);
                const Vector3f& e = at(j + 1);
                Vector3f x;
                float t = 0.0f;
                if (!intersectLines(a, b, c, e - c, 1, x, t))
                    continue;
                if (!(t >= 0.0f && t < lengthI))
                    continue;
                const float lengthJ2 = distanceSquared(c, e);
                // For a point on the line through c and e, being nearer to both ends than the edge
                // is long means lying between them.
                if (!(distanceSquared(x, c) < lengthJ2 && distanceSquared(x, e) < lengthJ2))
                    continue;
                const float toA = std::sqrt(distanceSquared(x, a)), toB = std::sqrt(distanceSquared(x, b));
                // A crossing is recorded as a corner touching an edge: the end of a-b nearer to x
                // is the corner and c-e the edge, then the same the other way round. Ends 0.3 and
                // 0.01 away from x give the key 0.01.
                if (toA < toB)
                    candidates[toA] = {j, i};
                else
                    candidates[toB] = {j, (i + 1) % m};
                const float toC = std::sqrt(distanceSquared(x, c)), toE = std::sqrt(distanceSquared(x, e));
                if (toC < toE)
                    candidates[toC] = {i, j};
                else
                    candidates[toE] = {i, (j + 1) % m};
            }
        }
    }
    if (candidates.empty()) {
        for (std::size_t j = 0; j < m; ++j) {
            const Vector3f& a = at(j);
            const Vector3f& b = at(j + 1);
            const float edgeLength = std::sqrt(distanceSquared(a, b));
            if (edgeLength <= 0.0f)
                continue;
            // Starting at offset 2 skips both ends of edge j, which would otherwise win with a
            // distance of zero.
            for (std::size_t k = 2; k <= m - 1; ++k) {
                const std::size_t v = (j + k) % m;
                const Vector3f& p = at(v);
                // The length of the cross product divided by the edge length is the distance from
                // p to the edge's line. The two end distances then rule out corners that lie
                // beyond the edge.
                const float d = length(cross(p - a, b - a)) / edgeLength;
                if (d < TOUCH_TOLERANCE && std::sqrt(distanceSquared(p, a)) < edgeLength &&
                    std::sqrt(distanceSquared(p, b)) < edgeLength)
                    candidates[d] = {j, v};
            }
        }
    }
    if (candidates.empty())
        return false;
    edgeOut = candidates.begin()->second.first;
    vertexOut = candidates.begin()->second.second;
    return true;
}

// Corner v cuts edge e into two edges, and both carry ids[e]. With six corners, e = 1 and v = 4, A
// gets corners 4, 2, 3 with ids 1, 2, 3, and B gets corners 4, 5, 0, 1 with ids 4, 5, 0, 1. v must
// not be an end of edge e; findLoopTouch returns no such pair.
void splitLoopAt(const std::vector<std::uint32_t>& loop, const std::vector<std::uint32_t>& ids, std::size_t e,
                 std::size_t v, std::vector<std::uint32_t>& loopA, std::vector<std::uint32_t>& loopB,
                 std::vector<std::uint32_t>& idsA, std::vector<std::uint32_t>& idsB) {
    const std::size_t m = loop.size();
    loopA.clear();
    loopB.clear();
    idsA.clear();
    idsB.clear();
    // A: the touch point, then from the touched edge's end round to the vertex before it.
    loopA.push_back(loop[v]);
    for (std::size_t p = (e + 1) % m; p != v; p = (p + 1) % m)
        loopA.push_back(loop[p]);
    // The ids of A start at e because its first edge is the far part of the touched edge. The test
    // sits at the end of the body so that the id of the closing edge back to v is still taken.
    for (std::size_t p = e;; p = (p + 1) % m) {
        idsA.push_back(ids[p]);
        if (p == (v + m - 1) % m)
            break;
    }
    // B: from the touch point round to the touched edge's start.
    for (std::size_t p = v;; p = (p + 1) % m) {
        loopB.push_back(loop[p]);
        idsB.push_back(ids[p]);
        if (p == e)
            break;
    }
}

// Face i has to belong to edgeIds[i]. The results are parallel lists: edgeIdLists[k] names the
// edges of baseMeshes[k], and splitPoints[k] is where the edge splitEdgeIds[k] was met.
void extractNewBaseMeshes(const Mesh& sideMesh, const std::vector<std::uint32_t>& edgeIds,
                          std::vector<std::unique_ptr<Mesh>>& baseMeshes,
                          std::vector<std::vector<std::uint32_t>>& edgeIdLists,
                          std::vector<std::uint32_t>& splitEdgeIds, std::vector<Vector3f>& splitPoints) {
    baseMeshes.clear();
    edgeIdLists.clear();
    splitEdgeIds.clear();
    splitPoints.clear();
    std::vector<Vector3f> points;
    std::vector<std::uint32_t> ids;
    const std::size_t count = std::min(edgeIds.size(), sideMesh.faces.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Mesh::Polygon& face = sideMesh.faces[i];
        const std::size_t corners = face.indices.size();
        // A triangle has run to a point and has no top edge, so its edge id ends here and the
        // quads on either side become neighbours in the outline.
        if (corners == 3)
            continue;
        if (corners != 4) {
            std::wostringstream line;
            line << L" extractNewBaseMeshes(): something went wrong! face " << i << L" has " << corners
                 << L" vertices.";
            logDebug(line.str());
            points.clear();
            ids.clear();
            continue;
        }
        // Corner 3 is where the top edge of the face starts. Its end is taken from the next quad,
        // which relies on the top corners having been closed beforehand.
        points.push_back(sideMesh.vertices[face.indices[3]]);
        ids.push_back(edgeIds[i]);
    }
    if (points.size() < 3)
        return;
    std::vector<std::uint32_t> all(points.size());
    std::iota(all.begin(), all.end(), 0u);
    if (points.size() < 4) {
        baseMeshes.push_back(makeBaseMesh(points, all));
        edgeIdLists.push_back(ids);
        return;
    }

    std::deque<std::vector<std::uint32_t>> loops{std::move(all)};
    std::deque<std::vector<std::uint32_t>> loopIds{std::move(ids)};
    // Every split shortens both loops, so the queue empties; the bound guards against a fault.
    std::size_t budget = 16 * points.size() + 64;
    while (!loops.empty() && budget-- > 0) {
        std::vector<std::uint32_t> w = std::move(loops.front());
        std::vector<std::uint32_t> h = std::move(loopIds.front());
        loops.pop_front();
        loopIds.pop_front();
        const std::size_t m = w.size();
        // Splits can leave loops of one or two corners, which enclose no area. Dropping them also
        // drops their edge ids.
        if (m <= 2)
            continue;
        bool pinched = false;
        for (std::size_t j = 0; j < m && !pinched; ++j) {
            for (std::size_t i = j + 1; i < m; ++i) {
                // Giving both corners the same index lets the search below find the pair by
                // comparing indices alone.
                if (distanceSquared(points[w[j]], points[w[i]]) < POINT_TOLERANCE * POINT_TOLERANCE) {
                    w[i] = w[j];
                    pinched = true;
                    break;
                }
            }
        }
        if (pinched) {
            std::size_t k = 0, p = 0;
            bool found = false;
            for (k = 0; k < m && !found; ++k) {
                for (p = k + 1; p < m; ++p) {
                    if (w[p] == w[k]) {
                        found = true;
                        break;
                    }
                }
                if (found)
                    break;
            }
            // The pinch point goes once into each part. With six corners, k = 1 and p = 4, a takes
            // positions 0, 4, 5 and b takes 1, 2, 3; the edge from 3 to 4 now closes b and keeps
            // its id. Two neighbouring corners that coincide give a b with one corner, which is
            // dropped on its turn.
            std::vector<std::uint32_t> a(w.begin(), w.begin() + k), aIds(h.begin(), h.begin() + k);
            a.insert(a.end(), w.begin() + p, w.end());
            aIds.insert(aIds.end(), h.begin() + p, h.end());
            std::vector<std::uint32_t> b(w.begin() + k, w.begin() + p), bIds(h.begin() + k, h.begin() + p);
            splitEdgeIds.push_back(h[p]);
            splitPoints.push_back(points[w[k]]);
            loops.push_back(std::move(a));
            loopIds.push_back(std::move(aIds));
            loops.push_back(std::move(b));
            loopIds.push_back(std::move(bIds));
            continue;
        }
        std::size_t e = 0, v = 0;
        // Only loops without a pinch get here. Both halves go back into the queue, since either
        // may still touch itself elsewhere.
        if (m >= 4 && findLoopTouch(points, w, e, v)) {
            splitEdgeIds.push_back(h[e]);
            splitPoints.push_back(points[w[v]]);
            std::vector<std::uint32_t> a, b, aIds, bIds;
            splitLoopAt(w, h, e, v, a, b, aIds, bIds);
            loops.push_back(std::move(a));
            loopIds.push_back(std::move(aIds));
            loops.push_back(std::move(b));
            loopIds.push_back(std::move(bIds));
            continue;
        }
        baseMeshes.push_back(makeBaseMesh(points, w));
        edgeIdLists.push_back(std::move(h));
    }
}

} // namespace util
