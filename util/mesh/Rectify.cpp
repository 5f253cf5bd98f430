/*
 * Straightens a mesh whose edges run nearly parallel to two coordinate axes. The vertices are
 * projected along the axis closest to the dominant normal, and edges within the angle of a
 * remaining axis are classed by it. Connected edges of one class form a group that settles on one
 * shared coordinate, limited so that neighbouring edges do not fold over. Vertices then take their
 * groups' coordinates and are lifted back into their own planes. All decisions are made on the
 * projected copy, so moving one vertex does not influence another.
 */
#include "util/mesh/Rectify.h"

#include "util/MeshEdges.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/HoleRepair.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace util::mesh {

namespace {

constexpr std::uint8_t FIRST_AXIS = 0;  // runs along the first in-plane coordinate
constexpr std::uint8_t SECOND_AXIS = 1; // runs along the second
constexpr std::uint8_t NONE = 2;
constexpr double MIN_EDGE = 0.0008;
constexpr double FLOAT_MAX = 3.4028235e38;

// The edges at each vertex in edge order, in one array: vertex v's are [offsets[v], offsets[v + 1]).
class VertexEdges {
public:
    // Counts the edges per vertex one slot ahead, then sums the counts into start offsets. Edges
    // (0, 1) and (1, 2) on three vertices give counts {0, 1, 2, 1} and offsets {0, 1, 3, 4}, so
    // vertex 1 owns slots 1 and 2.
    VertexEdges(const std::vector<MeshEdges::Edge>& edges, std::size_t vertexCount) : mOffsets(vertexCount + 1, 0) {
        for (const MeshEdges::Edge& e : edges) {
            ++mOffsets[e.low + 1];
            ++mOffsets[e.high + 1];
        }
        for (std::size_t v = 0; v < vertexCount; ++v)
            mOffsets[v + 1] += mOffsets[v];
        mEdges.resize(mOffsets[vertexCount]);
        // Write cursors start at the offsets; filling in ascending edge number keeps each vertex's
        // list in edge order.
        std::vector<std::uint32_t> next(mOffsets.begin(), mOffsets.end() - 1);
        for (std::size_t e = 0; e < edges.size(); ++e) {
            mEdges[next[edges[e].low]++] = static_cast<std::uint32_t>(e);
            mEdges[next[edges[e].high]++] = static_cast<std::uint32_t>(e);
        }
    }

    // The span points into this object's array and is empty for a vertex without edges.
    std::span<const std::uint32_t> operator[](std::size_t v) const {
        return {mEdges.data() + mOffsets[v], mEdges.data() + mOffsets[v + 1]};
    }

private:
    std::vector<std::uint32_t> mOffsets;
    std::vector<std::uint32_t> mEdges;
};

double component(const Vector3f& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

void setComponent(Vector3f& v, int axis, double value) {
    const float f = static_cast<float>(value);
    if (axis == 0)
        v.x = f;
    else if (axis == 1)
        v.y = f;
    else
        v.z = f;
}

// The dominant normal: the single face's normal, else the normalised sum of all face normals
// ((0, 1, 0) when it vanishes).
std::array<double, 3> dominantNormal(const Mesh& mesh) {
    std::array<double, 3> n{0, 0, 0};
    for (const Mesh::Polygon& f : mesh.faces) {
        n[0] += f.normal.x;
        n[1] += f.normal.y;
        n[2] += f.normal.z;
    }
    if (mesh.faces.size() == 1)
        return n;
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 1e-25))
        return {0, 1, 0};
    return {n[0] / length, n[1] / length, n[2] / length};
}

} // namespace

void rectify(Mesh& mesh, float angleDegrees) {
    if (mesh.faces.empty() || !(angleDegrees > 0.0f))
        return;
    // The angle is capped at 45 degrees, where the ranges around the two axes meet.
    const float alpha = std::min(angleDegrees * 0.017453292f, 0.7853982f);
    const double s = std::sin(static_cast<double>(alpha));

    mesh::updateFaceNormals(mesh);
    const std::array<double, 3> n = dominantNormal(mesh);
    // Dropping the axis with the largest normal component gives the least distorted projection and
    // keeps the later division by that component well conditioned.
    int dropped = std::fabs(n[1]) > std::fabs(n[0]) ? 1 : 0;
    if (std::fabs(n[2]) > std::fabs(n[dropped]))
        dropped = 2;
    // The kept coordinates in 2D order: (y, z) for x, (z, x) for y, (x, y) for z.
    const std::array<int, 2> kept{(dropped + 1) % 3, (dropped + 2) % 3};

    const std::size_t vertexCount = mesh.vertices.size();
    std::vector<std::array<double, 2>> p(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v)
        p[v] = {component(mesh.vertices[v], kept[0]), component(mesh.vertices[v], kept[1])};

    const MeshEdges table(mesh);
    const std::vector<MeshEdges::Edge>& edges = table.getEdges();
    const std::size_t edgeCount = edges.size();
    const VertexEdges vertexEdges(edges, vertexCount);

    // Step 1: classes by direction; deviation is the cross-axis component per length.
    std::vector<std::uint8_t> initial(edgeCount, NONE);
    std::vector<double> deviation(edgeCount, 0.0);
    for (std::size_t e = 0; e < edgeCount; ++e) {
        const auto& a = p[edges[e].low];
        const auto& b = p[edges[e].high];
        const double dx = b[0] - a[0], dy = b[1] - a[1];
        const double length = std::sqrt(dx * dx + dy * dy);
        // Lengths are measured in the projection, so an edge running along the dropped axis has
        // none and stays without a class.
        if (!(length > 1e-25) || length < MIN_EDGE)
            continue;
        // The ratio is the sine of the angle to the axis. At 5 degrees s is about 0.087, so an
        // edge of (10, 0.5) with a ratio near 0.05 joins FIRST_AXIS.
        if (std::fabs(dx) / length <= s) {
            initial[e] = SECOND_AXIS;
            deviation[e] = std::fabs(dx) / length;
        } else if (std::fabs(dy) / length <= s) {
            initial[e] = FIRST_AXIS;
            deviation[e] = std::fabs(dy) / length;
        }
    }

    // Step 2: an edge loses its class to a straighter edge of its class that leaves one of its
    // ends towards its other end (the two fold over each other).
    std::vector<std::uint8_t> cls = initial;
    for (std::size_t e = 0; e < edgeCount; ++e) {
        if (initial[e] == NONE)
            continue;
        const int along = initial[e] == FIRST_AXIS ? 0 : 1;
        std::uint32_t first = edges[e].low, second = edges[e].high;
        // With the ends sorted along the axis, the other end lies in the positive direction from
        // first and in the negative one from second.
        if (p[second][along] < p[first][along])
            std::swap(first, second);
        for (int end = 0; end < 2 && cls[e] != NONE; ++end) {
            const std::uint32_t at = end == 0 ? first : second;
            const double direction = end == 0 ? 1.0 : -1.0;
            for (const std::uint32_t f : vertexEdges[at]) {
                if (f == e || initial[f] != initial[e])
                    continue;
                const std::uint32_t other = edges[f].low == at ? edges[f].high : edges[f].low;
                // Classes are compared through initial, not cls, so the outcome does not depend on
                // edge order. If e runs from 0 to 10 with deviation 0.05 and f from the same
                // vertex to 4 with 0.01, e loses its class; on equal deviations both keep theirs.
                if ((p[other][along] - p[at][along]) * direction > 0.0 && deviation[f] < deviation[e]) {
                    cls[e] = NONE;
                    break;
                }
            }
        }
    }

    // Step 3: groups of connected edges of one class and their common coordinate.
    constexpr std::uint32_t NO_GROUP = 0xffffffffu;
    std::vector<std::uint32_t> group(edgeCount, NO_GROUP);
    std::vector<double> values;
    std::vector<std::uint32_t> queue, groupVertices;
    std::vector<std::uint32_t> vertexMark(vertexCount, NO_GROUP);
    for (std::size_t start = 0; start < edgeCount; ++start) {
        if (cls[start] == NONE || group[start] != NO_GROUP)
            continue;
        const std::uint8_t c = cls[start];
        // Class FIRST_AXIS fixes the second coordinate, SECOND_AXIS the first.
        const int coordinate = c == FIRST_AXIS ? 1 : 0;
        // The group id is also the index of its coordinate in values, which gains one entry per
        // group.
        const auto id = static_cast<std::uint32_t>(values.size());
        queue.assign(1, static_cast<std::uint32_t>(start));
        group[start] = id;
        groupVertices.clear();
        double weighted = 0.0, total = 0.0;
        for (std::size_t q = 0; q < queue.size(); ++q) {
            const MeshEdges::Edge& edge = edges[queue[q]];
            const auto& a = p[edge.low];
            const auto& b = p[edge.high];
            const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
            // Midpoints are weighted by length, so long edges move least: length 8 at 1.0 and
            // length 2 at 2.0 average to 1.2.
            weighted += length * 0.5 * (a[coordinate] + b[coordinate]);
            total += length;
            for (const std::uint32_t v : {edge.low, edge.high}) {
                // Marks hold the group id, so they need no clearing between groups, and a vertex
                // can still belong to one group of each class.
                if (vertexMark[v] == id)
                    continue;
                vertexMark[v] = id;
                groupVertices.push_back(v);
                for (const std::uint32_t f : vertexEdges[v]) {
                    if (cls[f] == c && group[f] == NO_GROUP) {
                        group[f] = id;
                        queue.push_back(f);
                    }
                }
            }
        }
        // Edges leaving the group limit how far it may shift: it stays on its side of the midpoint
        // to their far ends. From a vertex at 1, a neighbour at 3 sets high to 2 and one at 0 sets
        // low to 0.5.
        double low = -FLOAT_MAX, high = FLOAT_MAX;
        for (const std::uint32_t v : groupVertices) {
            for (const std::uint32_t f : vertexEdges[v]) {
                if (cls[f] == c)
                    continue;
                const std::uint32_t other = edges[f].low == v ? edges[f].high : edges[f].low;
                const double here = p[v][coordinate], there = p[other][coordinate];
                const double middle = 0.5 * (here + there);
                if (there < here)
                    low = std::max(low, middle);
                else if (there > here)
                    high = std::min(high, middle);
            }
        }
        // total cannot be zero, since classed edges are at least MIN_EDGE long in the projection.
        const double mean = weighted / total;
        // A window too narrow for the margin on both sides would give std::clamp crossed bounds,
        // so its middle is taken instead.
        values.push_back(high <= low + 2.0 * MIN_EDGE ? 0.5 * (low + high)
                                                      : std::clamp(mean, low + MIN_EDGE, high - MIN_EDGE));
    }
    if (values.empty())
        return;

    // Steps 4 and 5: the last grouped edge of each class in a vertex's list sets its coordinate;
    // the dropped coordinate keeps the vertex in its plane.
    const double dot0 = n[dropped];
    for (std::size_t v = 0; v < vertexCount; ++v) {
        std::array<double, 2> q = p[v];
        bool moved = false;
        for (const std::uint32_t e : vertexEdges[v]) {
            if (group[e] == NO_GROUP)
                continue;
            // Edges of one class at a vertex belong to the same group, so their values agree. A
            // corner where both classes meet gets both coordinates.
            q[cls[e] == FIRST_AXIS ? 1 : 0] = values[group[e]];
            moved = true;
        }
        if (!moved)
            continue;
        Vector3f& vertex = mesh.vertices[v];
        // Has to be read before the vertex is overwritten. For n = (0.6, 0, 0.8), moving x from 1
        // to 1.4 at z = 2 gives (2.2 - 0.84) / 0.8, so z becomes 1.7 and the vertex stays in its
        // plane.
        const double planeValue = n[0] * vertex.x + n[1] * vertex.y + n[2] * vertex.z;
        const double rest = n[kept[0]] * q[0] + n[kept[1]] * q[1];
        setComponent(vertex, kept[0], q[0]);
        setComponent(vertex, kept[1], q[1]);
        setComponent(vertex, dropped, (planeValue - rest) / dot0);
    }

    // The normals still describe the old positions, so they are refreshed and the cache is reset
    // before the holes are repaired on the moved mesh.
    mesh::updateFaceNormals(mesh);
    mesh.resetCache();
    repairHoles(mesh, HoleRepairParams{});
}

} // namespace util::mesh
