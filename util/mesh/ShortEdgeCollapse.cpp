/*
 * Shortens a mesh by merging the ends of short edges, choosing the surviving end by the summed
 * squared distances to the planes around both. Edges are numbered once from the connectivity map,
 * and that number ties together the key list, the use counts, the heap and the per-vertex edge
 * lists. The collapse loop works on those lists alone and records in a redirect table where each
 * vertex went. Faces are rewritten afterwards in one pass, followed by the repair of holes, faces
 * and vertices.
 */
#include "util/mesh/ShortEdgeCollapse.h"

#include "util/EdgeMap.h"
#include "util/Mesh.h"
#include "util/PolygonMath.h"
#include "util/mesh/FaceCleanup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace util {

namespace {

// Accumulated planes ax + by + cz + d = 0 as a², b², c², ab, ac, bc, ad, bd, cd, d².
using Quadric = std::array<double, 10>;

// Adds the weighted square of the plane's distance function. For the plane x = 2 (a = 1, d = -2)
// the terms are a² = 1, ad = -2 and d² = 4, so quadricError at x = 5 gives 25 - 20 + 4 = 9, the
// squared distance of 3.
void addPlane(Quadric& q, double a, double b, double c, double d, double weight) {
    const Quadric p = {a * a, b * b, c * c, a * b, a * c, b * c, a * d, b * d, c * d, d * d};
    for (std::size_t i = 0; i < q.size(); ++i)
        q[i] += p[i] * weight;
}

// Derives d so that the plane contains p. The normal has to be of unit length for the error to be
// a squared distance.
void addPlaneThrough(Quadric& q, const Vector3d& n, const Vector3d& p, double weight) {
    addPlane(q, n.x, n.y, n.z, -(n.x * p.x + n.y * p.y + n.z * p.z), weight);
}

// xᵀAx + 2bᵀx + c.
double quadricError(const Quadric& q, const Vector3f& position) {
    const double x = position.x, y = position.y, z = position.z;
    return q[0] * x * x + q[1] * y * y + q[2] * z * z + 2.0 * (q[3] * x * y + q[4] * x * z + q[5] * y * z) +
           2.0 * (q[6] * x + q[7] * y + q[8] * z) + q[9];
}

Vector3d toDouble(const Vector3f& v) {
    return {v.x, v.y, v.z};
}

std::uint32_t lowOf(std::uint64_t key) {
    return static_cast<std::uint32_t>(key & 0xFFFFFFFFu);
}
std::uint32_t highOf(std::uint64_t key) {
    return static_cast<std::uint32_t>(key >> 32);
}

// Left squared, to be compared with the squared limit without taking a root.
float squaredLength(const std::vector<Vector3f>& vertices, std::uint32_t a, std::uint32_t b) {
    const float dx = vertices[a].x - vertices[b].x;
    const float dy = vertices[a].y - vertices[b].y;
    const float dz = vertices[a].z - vertices[b].z;
    return dx * dx + dy * dy + dz * dz;
}

// Binary min-heap of edges by squared length with each edge's heap position, so an edge whose
// length changes moves in place. Equal lengths order by edge index.
class EdgeHeap {
public:
    // A position of -1 means the edge is not in the heap. Edge numbers must be below edgeCount,
    // since they index both arrays directly.
    explicit EdgeHeap(std::size_t edgeCount) : mPosition(edgeCount, -1), mLength(edgeCount, 0) {}

    bool empty() const { return mHeap.empty(); }
    bool contains(std::uint32_t edge) const { return mPosition[edge] >= 0; }

    // Inserts the edge or changes its length. The new length is stored before sifting because
    // less() reads it, and sifting in both directions covers a length that grew as well as one
    // that shrank.
    void set(std::uint32_t edge, float length) {
        mLength[edge] = length;
        if (!contains(edge)) {
            mHeap.push_back(edge);
            mPosition[edge] = static_cast<std::int64_t>(mHeap.size() - 1);
        }
        const auto at = static_cast<std::size_t>(mPosition[edge]);
        siftDown(siftUp(at));
    }

    void remove(std::uint32_t edge) {
        if (!contains(edge))
            return;
        const auto at = static_cast<std::size_t>(mPosition[edge]);
        // The last entry fills the gap. It may be smaller than its new parent or larger than its
        // new children, hence the sift both ways. If the removed edge was itself last, there is
        // nothing to sift.
        swapAt(at, mHeap.size() - 1);
        mHeap.pop_back();
        // Must follow the swap, which writes a position for this edge again.
        mPosition[edge] = -1;
        if (at < mHeap.size())
            siftDown(siftUp(at));
    }

    // The heap must not be empty, as front() has no value then.
    std::uint32_t pop() {
        const std::uint32_t top = mHeap.front();
        remove(top);
        return top;
    }

private:
    // Takes heap positions, not edge numbers.
    bool less(std::size_t a, std::size_t b) const {
        const float la = mLength[mHeap[a]], lb = mLength[mHeap[b]];
        return la < lb || (la == lb && mHeap[a] < mHeap[b]);
    }
    void swapAt(std::size_t a, std::size_t b) {
        std::swap(mHeap[a], mHeap[b]);
        mPosition[mHeap[a]] = static_cast<std::int64_t>(a);
        mPosition[mHeap[b]] = static_cast<std::int64_t>(b);
    }
    std::size_t siftUp(std::size_t at) {
        while (at > 0) {
            // The entry at position 4 has its parent at 1 and its children at 9 and 10.
            const std::size_t parent = (at - 1) / 2;
            if (!less(at, parent))
                break;
            swapAt(at, parent);
            at = parent;
        }
        return at;
    }
    void siftDown(std::size_t at) {
        for (;;) {
            const std::size_t l = 2 * at + 1, r = l + 1;
            std::size_t best = at;
            if (l < mHeap.size() && less(l, best))
                best = l;
            if (r < mHeap.size() && less(r, best))
                best = r;
            if (best == at)
                return;
            swapAt(at, best);
            at = best;
        }
    }

    std::vector<std::uint32_t> mHeap;
    std::vector<std::int64_t> mPosition;
    std::vector<float> mLength;
};

} // namespace

bool Mesh::hasShortEdge(float length) const {
    // Squaring would lose the sign: a length of -2 would become a limit of 4.
    if (length < 0.0f)
        return false;
    // The sides that enter the heap of collapseShortEdges, tested as it tests them.
    const float limit = length * length;
    const std::size_t vertexCount = vertices.size();
    return std::any_of(faces.begin(), faces.end(), [&](const Polygon& p) {
        const std::size_t n = p.indices.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint64_t key = edgeKey(p.indices[k], p.indices[k + 1 == n ? 0 : k + 1]);
            if (lowOf(key) != highOf(key) && highOf(key) < vertexCount &&
                squaredLength(vertices, lowOf(key), highOf(key)) <= limit)
                return true;
        }
        return false;
    });
}

namespace mesh {

using Polygon = Mesh::Polygon;

// Vertices keep their positions while edges collapse, so an edge's length changes only when one of
// its ends is replaced. A length of 0 still merges ends that coincide.
std::size_t collapseShortEdges(Mesh& mesh, float length) {
    auto& vertices = mesh.vertices;
    auto& faces = mesh.faces;
    auto& holes = mesh.holes;
    if (length < 0.0f || faces.empty())
        return 0;
    const std::shared_ptr<const EdgeMap> connectivity = mesh.getConnectivity();
    const float limit = length * length;
    const std::size_t vertexCount = vertices.size();

    // Key 0 marks a removed edge; self-edges (a face repeating a corner) take no part, since
    // collapsing a vertex onto itself would drop its other edges.
    std::vector<std::uint64_t> keys;
    // Runs parallel to keys. It is read only to find the open borders and is not updated by the
    // collapses.
    std::vector<std::int32_t> uses;
    keys.reserve(connectivity->size());
    uses.reserve(connectivity->size());
    for (const auto& [key, count] : *connectivity) {
        const bool valid = lowOf(key) != highOf(key) && highOf(key) < vertexCount;
        // Zero is free to serve as the marker because it would be the edge from vertex 0 to
        // itself, which is filtered out here.
        keys.push_back(valid ? key : 0);
        uses.push_back(count);
    }
    EdgeHeap heap(keys.size());
    for (std::uint32_t e = 0; e < keys.size(); ++e) {
        if (keys[e] == 0)
            continue;
        const float l2 = squaredLength(vertices, lowOf(keys[e]), highOf(keys[e]));
        // Longer edges stay out of the heap but keep their key, since a later collapse can replace
        // one of their ends and bring them under the limit.
        if (l2 <= limit)
            heap.set(e, l2);
    }
    if (heap.empty())
        return 0;

    std::vector<Quadric> quadrics(vertexCount, Quadric{});
    for (const Polygon& f : faces) {
        if (f.indices.empty() || f.indices.front() >= vertexCount)
            continue;
        Quadric q{};
        // The face's plane comes from its stored normal and first corner, and is added to the
        // quadric of each valid corner.
        addPlaneThrough(q, toDouble(f.normal), toDouble(vertices[f.indices.front()]), 1.0);
        for (std::uint32_t v : f.indices) {
            if (v >= vertexCount)
                continue;
            for (std::size_t i = 0; i < q.size(); ++i)
                quadrics[v][i] += q[i];
        }
    }

    // Open borders get two planes through the edge, weight 500, so their course is kept.
    constexpr double BORDER_WEIGHT = 500.0;
    std::vector<std::vector<std::uint32_t>> vertexEdges(vertexCount);
    for (std::uint32_t e = 0; e < keys.size(); ++e) {
        if (keys[e] == 0)
            continue;
        const std::uint32_t lo = lowOf(keys[e]), hi = highOf(keys[e]);
        vertexEdges[lo].push_back(e);
        vertexEdges[hi].push_back(e);
        if (uses[e] >= 2)
            continue;
        const Vector3d p = toDouble(vertices[lo]);
        const Vector3d delta{double(vertices[hi].x) - p.x, double(vertices[hi].y) - p.y, double(vertices[hi].z) - p.z};
        Vector3d n1;
        bool haveFirst = false;
        // Tries the axes until one is not parallel to the edge. An edge along x yields nothing
        // with the x axis; the y axis then gives a first normal along z, and the second cross
        // product one along y. Moving along the border therefore costs nothing, while leaving it
        // sideways costs 500 times the squared distance.
        for (const Vector3d& axis : {Vector3d{1, 0, 0}, Vector3d{0, 1, 0}, Vector3d{0, 0, 1}}) {
            Vector3d::cross(n1, delta, axis);
            double l;
            if (Vector3d::normalizeGetLength(n1, l)) {
                haveFirst = true;
                break;
            }
        }
        // An edge without a usable direction gets just this one plane through its point.
        Vector3d n2{0, 1, 0};
        if (haveFirst) {
            Vector3d::cross(n2, delta, n1);
            double l;
            Vector3d::normalizeGetLength(n2, l);
        }
        for (std::uint32_t v : {lo, hi}) {
            if (haveFirst)
                addPlaneThrough(quadrics[v], n1, p, BORDER_WEIGHT);
            addPlaneThrough(quadrics[v], n2, p, BORDER_WEIGHT);
        }
    }

    // A vertex that redirects to itself survives. Others name the vertex they were merged into,
    // which may itself be merged later, so chains can form.
    std::vector<std::uint32_t> redirect(vertexCount);
    for (std::uint32_t v = 0; v < vertexCount; ++v)
        redirect[v] = v;
    std::size_t collapsed = 0;
    while (!heap.empty()) {
        const std::uint32_t e = heap.pop();
        if (keys[e] == 0)
            continue;
        const std::uint32_t lo = lowOf(keys[e]), hi = highOf(keys[e]);
        Quadric sum = quadrics[lo];
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] += quadrics[hi][i];
        // The survivor is one of the two existing ends, not a computed best point. On equal errors
        // the high end stays.
        const bool keepHigh = quadricError(sum, vertices[hi]) <= quadricError(sum, vertices[lo]);
        const std::uint32_t u = keepHigh ? hi : lo;
        const std::uint32_t v = keepHigh ? lo : hi;
        // Cleared first, so that the loop below skips the collapsed edge itself.
        keys[e] = 0;
        for (std::uint32_t f : vertexEdges[v]) {
            if (keys[f] == 0)
                continue;
            const std::uint32_t w = lowOf(keys[f]) == v ? highOf(keys[f]) : lowOf(keys[f]);
            // Moves the edge from v to u. When 3 collapses onto 5, edge 3-8 becomes 5-8; if 5
            // already has an edge to 8, the moved one is dropped, so that one pair of vertices is
            // not queued twice.
            const std::uint64_t newKey = edgeKey(u, w);
            bool duplicate = w == u;
            for (std::uint32_t g : vertexEdges[u]) {
                if (keys[g] == newKey) {
                    duplicate = true;
                    break;
                }
            }
            if (duplicate) {
                keys[f] = 0;
                heap.remove(f);
                continue;
            }
            keys[f] = newKey;
            // With a new end the edge may enter the heap for the first time, move within it or
            // leave it.
            const float l2 = squaredLength(vertices, u, w);
            if (l2 <= limit)
                heap.set(f, l2);
            else
                heap.remove(f);
            vertexEdges[u].push_back(f);
        }
        vertexEdges[v].clear();
        redirect[v] = u;
        // The survivor inherits the planes of both ends, so later collapses are still measured
        // against the surface merged so far.
        quadrics[u] = sum;
        ++collapsed;
    }
    if (collapsed == 0)
        return 0;

    // Follows the chain to the survivor, then points each vertex passed directly at it. With 2 → 5
    // → 9 it returns 9 and leaves 2 → 9, which keeps later lookups short.
    const auto resolve = [&redirect](std::uint32_t v) {
        std::uint32_t r = v;
        while (redirect[r] != r)
            r = redirect[r];
        while (redirect[v] != r) {
            const std::uint32_t next = redirect[v];
            redirect[v] = r;
            v = next;
        }
        return r;
    };
    for (Polygon& f : faces) {
        if (f.isEmpty())
            continue;
        bool changed = false;
        for (std::uint32_t& v : f.indices) {
            if (v < vertexCount && resolve(v) != v) {
                v = resolve(v);
                changed = true;
            }
        }
        if (!changed)
            continue;
        // Both ends of a collapsed edge now carry the same index, so the repeated corner has to
        // go. A face left empty by this stays in the list until removeEmptyFaces, so face numbers
        // hold throughout the loop.
        f.removeDuplicateCorners();
        if (f.isEmpty())
            continue;
        f.detachRepeatedCorners(vertices);
        computePolygonNormal(vertices, &f.indices, f.normal);
    }
    mesh::removeInvalidHoles(faces, vertices, holes);
    mesh::removeEmptyFaces(mesh);
    // Merged vertices remain in the array up to this point because the keys, the quadrics and the
    // redirect table all address vertices by their number on entry.
    mesh::removeUnusedVertices(mesh);
    mesh.resetCache();
    return collapsed;
}

} // namespace mesh

} // namespace util
