// Hole-table normalisation and hole repair: holes that touch, cross or leave their outer face,
// or overlap an earlier hole, go; holes wound like their outer face are turned.
#include "util/mesh/HoleRepair.h"
#include "util/BBoxOctree.h"
#include "util/PolygonPredicates.h"
#include "util/mesh/FaceCleanup.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace util {

namespace {

// The octree sizing rule, capped at depth 8 (answers do not depend on depth, memory does).
std::uint32_t cappedDepth(std::size_t n) {
    return std::min<std::uint32_t>(BBoxOctree<int, float>::depthFor(n), 8u);
}

// Boxes hold the three minima, then the three maxima. The comparisons are strict, so boxes that
// just touch (0 to 1 and 1 to 2) meet; a hole touching its outline must still reach the exact
// tests.
bool boxesMeet(const std::array<float, 6>& a, const std::array<float, 6>& b) {
    for (int k = 0; k < 3; ++k) {
        if (a[k] > b[3 + k] || b[k] > a[3 + k])
            return false;
    }
    return true;
}

// A vertex of the polygon lies inside the container (its own projection).
bool hasVertexInside(const std::vector<Vector3f>& vertices, std::span<const std::uint32_t> tested,
                     const Mesh::Polygon& container) {
    for (std::uint32_t v : tested) {
        if (isPointInPolygon(vertices, container, vertices.at(v)))
            return true;
    }
    return false;
}

} // namespace

// Groups are an outer face, its holes and HOLE_GROUP_END. Groups of the same outer face are
// joined, and repeated holes, indices from faceCount on and a face named as its own hole are
// dropped. With 10 faces, 2 5 5 END 2 6 END 12 7 END becomes 2 5 6 END. A null, too short or
// unterminated table gives an empty result. As out is cleared before the table is read, the table
// must not lie in out.
void readHoleTable(const std::uint32_t* table, std::size_t length, std::size_t faceCount,
                   std::vector<std::uint32_t>& out) {
    out.clear();
    if (table == nullptr || length < 2 || table[length - 1] != HOLE_GROUP_END)
        return;
    std::vector<std::uint32_t> order;
    std::map<std::uint32_t, std::vector<std::uint32_t>> holesOf;
    for (std::size_t i = 0; i < length;) {
        const std::uint32_t outer = table[i++];
        const bool keep = outer < faceCount;
        // The map sorts by face index, so order remembers the sequence in which the outer faces
        // first appeared.
        if (keep && holesOf.find(outer) == holesOf.end()) {
            order.push_back(outer);
            holesOf[outer];
        }
        for (; i < length && table[i] != HOLE_GROUP_END; ++i) {
            const std::uint32_t h = table[i];
            // The holes of a refused outer face are skipped one by one, so that i still arrives at
            // the end of their group.
            if (!keep || h >= faceCount || h == outer)
                continue;
            std::vector<std::uint32_t>& list = holesOf[outer];
            if (std::find(list.begin(), list.end(), h) == list.end())
                list.push_back(h);
        }
        ++i; // the group's end
    }
    for (std::uint32_t outer : order) {
        const std::vector<std::uint32_t>& list = holesOf[outer];
        // An outer face left without holes gets no group at all.
        if (list.empty())
            continue;
        out.push_back(outer);
        out.insert(out.end(), list.begin(), list.end());
        out.push_back(HOLE_GROUP_END);
    }
}

namespace mesh {

HoleRepairCounts repairHoles(Mesh& mesh, const HoleRepairParams& params) {
    HoleRepairCounts counts;
    std::vector<std::uint32_t>& holes = mesh.holes;
    std::vector<Mesh::Polygon>& faces = mesh.faces;
    const std::vector<Vector3f>& vertices = mesh.vertices;
    const bool normalise = params.normalise;
    if (holes.empty())
        return counts;
    if (normalise) {
        std::vector<std::uint32_t> table;
        readHoleTable(holes.data(), holes.size(), faces.size(), table);
        // Counts dropped entries as well as the heads and ends of joined groups: the 10 entries of
        // the example at readHoleTable shrink to 4, which makes 6.
        counts.illegalEntries = holes.size() - table.size();
        holes = std::move(table);
    } else {
        if (holes.back() != HOLE_GROUP_END)
            throw std::runtime_error("illegal hole index.");
        for (std::size_t i = 0; i < holes.size(); ++i) {
            // The first entry of a group must be a face index; the end mark is accepted only after
            // it. A group without holes therefore passes.
            const bool head = i == 0 || holes[i - 1] == HOLE_GROUP_END;
            if ((head || holes[i] != HOLE_GROUP_END) && holes[i] >= faces.size())
                throw std::runtime_error("illegal hole index.");
        }
    }

    const bool pairwise = testseams::pairwiseHoleRepair && testseams::pairwiseHoleRepair();
    // A cheap test for the whole mesh: a group of 21 holes needs more than 21 table entries, and
    // an outline of 101 different corners needs 101 vertices, so smaller meshes need not look at
    // the octrees per group.
    const bool accelerate = !pairwise && (vertices.size() >= 101 || holes.size() >= 21);
    const std::size_t removedBefore = counts.removedHoles;
    bool turned = false;
    for (std::size_t i = 0; i < holes.size();) {
        const std::uint32_t outerIndex = holes[i++];
        std::vector<std::uint32_t> group;
        for (; i < holes.size() && holes[i] != HOLE_GROUP_END; ++i)
            group.push_back(holes[i]);
        ++i;
        // The reference and the indices in the table hold throughout the loop because removed
        // holes are merely emptied; no face is erased before the loop ends.
        const Mesh::Polygon& outer = faces[outerIndex];
        const int axis = dominantAxis(outer.normal);
        const std::size_t k = group.size();
        // The octree check projects outline and holes along one axis, so a group with a hole
        // facing along another dominant axis stays with the pairwise check.
        if (accelerate && (k > 20 || (k >= 1 && outer.indices.size() > 100)) &&
            std::all_of(group.begin(), group.end(),
                        [&](std::uint32_t h) { return dominantAxis(faces[h].normal) == axis; })) {
            const std::size_t turnedBefore = counts.turnedHoles;
            repairFaceHoles(mesh, outerIndex, group, counts);
            turned |= counts.turnedHoles != turnedBefore;
            if (testseams::holeRepairUsedOctree)
                testseams::holeRepairUsedOctree();
            continue;
        }
        for (std::size_t j = 0; j < k; ++j) {
            const std::uint32_t h = group[j];
            Mesh::Polygon& hole = faces[h];
            if (hole.isEmpty())
                continue;
            // Four ways to be a bad hole: sharing a corner position with the outline, having an
            // outline corner inside, crossing an outline edge, or having a corner of its own
            // outside.
            bool remove = haveCoincidentVertices(vertices, outer, hole) ||
                          polygonHasVertexInside(vertices, faces, outerIndex, h) ||
                          haveCrossingEdges(vertices, outer, hole) ||
                          polygonHasVertexOutside(vertices, faces, h, outerIndex);
            // Comparing with earlier holes only tests each pair once and lets the earlier hole
            // win. If hole 2 overlaps hole 1 and hole 3 overlaps just hole 2, hole 2 goes and hole
            // 3 stays, since an emptied hole is skipped.
            for (std::size_t e = 0; e < j && !remove; ++e) {
                const std::uint32_t g = group[e];
                if (faces[g].isEmpty())
                    continue;
                // Asked in both directions, because one hole nested in the other crosses no edge.
                remove = polygonHasVertexInside(vertices, faces, h, g) ||
                         polygonHasVertexInside(vertices, faces, g, h) || haveCrossingEdges(vertices, faces[g], hole);
            }
            if (remove) {
                hole.clear();
                ++counts.removedHoles;
            } else if (dot(outer.normal, hole.normal) > 0.0f) {
                hole.reverse();
                ++counts.turnedHoles;
                turned = true;
            }
        }
    }
    // The emptied faces and the vertices they leave behind are dropped in one go, after the last
    // use of the old indices.
    if (counts.removedHoles != removedBefore) {
        mesh::removeEmptyFaces(mesh);
        mesh::removeUnusedVertices(mesh);
    }
    // Normalising replaced the table itself, so the cache is reset then even when no hole was
    // removed or turned.
    if (normalise || turned || counts.removedHoles != removedBefore)
        mesh.resetCache();
    return counts;
}

// Tests the holes in group order against two octrees: one with the outline's edges, one with the
// holes kept so far. The holes should share the outer face's dominant axis, as the boxes and
// crossings are computed along that axis; repairHoles checks this before it calls.
void repairFaceHoles(Mesh& mesh, std::uint32_t outerIndex, const std::vector<std::uint32_t>& groupHoles,
                     HoleRepairCounts& counts) {
    std::vector<Mesh::Polygon>& faces = mesh.faces;
    const std::vector<Vector3f>& vertices = mesh.vertices;
    if (outerIndex >= faces.size())
        throw std::runtime_error("illegal hole index.");
    const Mesh::Polygon& outer = faces[outerIndex];
    const int axis = dominantAxis(outer.normal);
    const std::array<float, 6> bounds = computeProjectedBox(vertices, outer.indices, axis);
    const std::array<float, 3> centre = {(bounds[0] + bounds[3]) * 0.5f, (bounds[1] + bounds[4]) * 0.5f,
                                         (bounds[2] + bounds[5]) * 0.5f};
    // Half the longest side, so the cube around the centre covers the whole outline: sides 4 and 2
    // give 2.
    const float half = std::max({bounds[3] - bounds[0], bounds[4] - bounds[1], bounds[5] - bounds[2]}) * 0.5f;
    BBoxOctree<std::uint32_t, float> holeTree(cappedDepth(groupHoles.size()), centre, half);
    BBoxOctree<std::pair<std::uint32_t, std::uint32_t>, float> edgeTree(cappedDepth(outer.indices.size()), centre,
                                                                        half);
    edgeTree.addPolygonEdges(vertices, outer.indices, axis);

    for (std::uint32_t h : groupHoles) {
        if (h >= faces.size())
            throw std::runtime_error("illegal hole index.");
        Mesh::Polygon& hole = faces[h];
        if (hole.isEmpty())
            continue;
        const std::array<float, 6> box = computeProjectedBox(vertices, hole.indices, axis);
        bool remove = false;
        const std::size_t m = hole.indices.size();
        for (std::size_t node : edgeTree.queryNodes(box)) {
            for (const auto& item : edgeTree.getNode(node).items) {
                // A node's items need not come near the hole, so the box test weeds them out
                // before the costly predicates. Once remove is set, the remaining items are passed
                // over.
                if (remove || !boxesMeet(item.box, box))
                    continue;
                // A polygon of two corners lets the face predicates work on a single edge; it
                // borrows the outline's normal.
                Mesh::Polygon edge(std::vector<std::uint32_t>{item.value.first, item.value.second}, outer.normal);
                remove = haveCoincidentVertices(vertices, edge, hole) || hasVertexInside(vertices, edge.indices, hole);
                for (std::size_t j = 0; j < m && !remove; ++j)
                    remove = edgesCross(vertices, item.value.first, item.value.second, hole.indices[j],
                                        hole.indices[(j + 1) % m], axis);
            }
        }
        // A hole lying wholly beside the outline meets none of its edges and gets past the loop
        // above; this test catches it.
        if (!remove)
            remove = polygonHasVertexOutside(vertices, faces, h, outerIndex);
        if (!remove) {
            // The tree holds kept holes only, so a removed hole cannot take a later one with it,
            // as in the pairwise check.
            for (std::size_t node : holeTree.queryNodes(box)) {
                for (const auto& item : holeTree.getNode(node).items) {
                    if (remove || !boxesMeet(item.box, box))
                        continue;
                    const std::uint32_t g = item.value;
                    remove = polygonHasVertexInside(vertices, faces, h, g) ||
                             polygonHasVertexInside(vertices, faces, g, h) ||
                             haveCrossingEdges(vertices, faces[g], hole);
                }
            }
        }
        if (remove) {
            hole.clear();
            ++counts.removedHoles;
            continue;
        }
        // Inserted after its own test, so a hole is never compared with itself.
        holeTree.ensureContains(box);
        holeTree.insert(box, h);
        if (dot(outer.normal, hole.normal) > 0.0f) {
            hole.reverse();
            ++counts.turnedHoles;
        }
    }
}

} // namespace mesh

} // namespace util
