/*
 * Cleans up a mesh's faces after edits: it drops repeated corners, splits faces that revisit a
 * vertex, empties misfitting holes and tiny faces, and compacts the face and vertex lists. Work
 * goes in two stages: a pass first empties a face in place, so that indices in the hole table and
 * material ranges still hold, and removeEmptyFaces later closes the gaps and renumbers both
 * tables. removeUnusedVertices then drops vertices that no face, edge or point refers to. Hole
 * tests run on rings projected to two dimensions along the dominant axis of the stored face
 * normals, so those normals must be current.
 */
#include "util/mesh/FaceCleanup.h"

#include "util/FaceView.h"
#include "util/PolygonMath.h"
#include "util/PolygonPredicates.h"
#include "util/base/BatchThreads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace util {

namespace {

// Face lists of this many blocks of FACE_BLOCK faces are worked in blocks on the shared batch
// threads by removeEmptyFaces and removeUnusedVertices.
constexpr std::size_t FACE_BLOCK = 4096;
// 16 blocks of 4096 make 65536 faces, the least for threads in removeUnusedVertices.
// removeEmptyFaces rounds its block count up and so reaches 16 blocks from 61441 faces on.
constexpr std::size_t PARALLEL_FACE_BLOCKS = 16;

// Position of a vertex in the plane that drops the dominant axis of the normal.
struct Point2 {
    // Held as doubles so that the products of coordinate differences in orient and isInside lose
    // little precision.
    double u;
    double v;
};

// Dropping the largest component keeps the projected ring from collapsing to a line: for a unit
// normal that component is at least about 0.577. Ties go to the later axis, so (1, 1, 0) gives 1,
// and a zero normal gives 2.
int largestAxis(const Vector3f& n) {
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay && ax > az)
        return 0;
    if (ay > az)
        return 1;
    return 2;
}

// The remaining axes are taken in cyclic order (yz, zx, xy), so a ring keeps its turning sense
// when the dropped normal component is positive and flips it when negative.
Point2 project(const Vector3f& p, int axis) {
    switch (axis) {
    case 0:
        return {p.y, p.z};
    case 1:
        return {p.z, p.x};
    default:
        return {p.x, p.y};
    }
}

std::vector<Point2> projectRing(const std::vector<Vector3f>& vertices, std::span<const std::uint32_t> ring, int axis) {
    std::vector<Point2> points;
    points.reserve(ring.size());
    // The checked access throws on a vertex index out of range, so the hole tests built on this
    // fail with an exception on a broken face.
    for (std::uint32_t v : ring)
        points.push_back(project(vertices.at(v), axis));
    return points;
}

// Even-odd rule: the edges (i, i - 1) that the horizontal through the point crosses to its left.
bool isInside(const Point2& p, const std::vector<Point2>& ring) {
    bool inside = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point2& a = ring[i];
        const Point2& b = ring[j];
        // The half-open comparison counts a ring corner lying exactly on the horizontal for just
        // one of two edges passing through it, and it skips horizontal edges, so the division
        // below has no zero divisor. In the square from (0, 0) to (2, 2) the point (1, 1) meets
        // edges at u = 0 and u = 2; only the first lies to its left, so inside flips once.
        if ((a.v > p.v) != (b.v > p.v)) {
            const double x = a.u + (p.v - a.v) * (b.u - a.u) / (b.v - a.v);
            if (p.u > x)
                inside = !inside;
        }
    }
    return inside;
}

// Twice the signed area of the triangle: positive with c to the left of a to b, zero on the line.
// (0, 0), (2, 0), (1, 1) gives 2.
double orient(const Point2& a, const Point2& b, const Point2& c) {
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// Whether an edge of one ring properly crosses an edge of the other.
bool ringsCross(const std::vector<Point2>& r, const std::vector<Point2>& s) {
    for (std::size_t i = 0; i < r.size(); ++i) {
        const Point2& a = r[i];
        const Point2& b = r[(i + 1) % r.size()];
        for (std::size_t j = 0; j < s.size(); ++j) {
            const Point2& c = s[j];
            const Point2& d = s[(j + 1) % s.size()];
            const double o1 = orient(a, b, c), o2 = orient(a, b, d);
            const double o3 = orient(c, d, a), o4 = orient(c, d, b);
            // Each edge must have the other's ends strictly on opposite sides. Rings that only
            // touch at a corner, share a vertex or run along each other yield a zero and do not
            // count as crossing.
            if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0)))
                return true;
        }
    }
    return false;
}

// Whether the hole no longer lies inside its outer face: a corner of the outer face inside the
// hole, a hole corner outside the outer face or, when asked, crossing edges.
bool holeMisfits(const std::vector<Vector3f>& vertices, const Mesh::Polygon& outer, const Mesh::Polygon& hole,
                 bool checkCrossing) {
    // Each containment test projects along the axis of the ring being tested against, so that ring
    // keeps its area even if the two stored normals differ.
    const int holeAxis = largestAxis(hole.normal);
    const int outerAxis = largestAxis(outer.normal);
    const std::vector<Point2> holeRing = projectRing(vertices, hole.indices, holeAxis);
    const std::vector<Point2> outerRing = projectRing(vertices, outer.indices, outerAxis);
    for (std::uint32_t v : outer.indices) {
        if (isInside(project(vertices.at(v), holeAxis), holeRing))
            return true;
    }
    for (std::uint32_t v : hole.indices) {
        if (!isInside(project(vertices.at(v), outerAxis), outerRing))
            return true;
    }
    // Two rings can cross without either having a corner inside the other, which the loops above
    // miss. The hole is projected again along the outer axis, since crossings mean something only
    // when both rings lie in the same plane.
    return checkCrossing && ringsCross(projectRing(vertices, hole.indices, outerAxis), outerRing);
}

// Keeps the corners of the polygon whose positions are listed, in every index list that runs
// parallel to the vertex indices.
void keepCorners(Mesh::Polygon& p, const std::vector<std::size_t>& kept) {
    const std::size_t n = p.indices.size();
    // A list whose length differs from the corner count, such as an empty one, does not run
    // parallel to the corners and stays as it is. The count is taken before any list is filtered,
    // so shortening one does not affect the test for the next.
    const auto filter = [&kept, n](CornerIndexList& list) {
        if (list.size() != n)
            return;
        CornerIndexList out;
        out.reserve(kept.size());
        for (std::size_t k : kept)
            out.push_back(list[k]);
        list.swap(out);
    };
    filter(p.normalIndices);
    for (auto& list : p.uvIndices)
        filter(list);
    filter(p.indices);
}

// Removes consecutive repeated corners, across the closing edge too; a face left with fewer
// than three distinct corners is emptied. True when anything changed.
bool removeRepeatedCorners(Mesh::Polygon& p) {
    const std::size_t n = p.indices.size();
    if (n == 0)
        return false;
    // Most faces have no repeated neighbours and three distinct corners: nothing to change.
    if (n >= 3) {
        // Checks without allocating. A corner that differs from both of the first two proves three
        // distinct vertices, as those two differ when nothing repeats.
        const std::uint32_t* c = p.indices.data();
        bool repeats = c[n - 1] == c[0];
        bool third = false;
        for (std::size_t k = 1; k < n && !repeats; ++k) {
            repeats = c[k] == c[k - 1];
            third = third || (c[k] != c[0] && c[k] != c[1]);
        }
        if (!repeats && third)
            return false;
    }
    // The first corner of every run of repeats, and the run's last corner.
    std::vector<std::size_t> kept;
    std::vector<std::size_t> runEnds;
    kept.reserve(n);
    // For corners 5 5 7 9 5, kept becomes 0, 2, 3, 4 and runEnds 1, 2, 3, 4; the loop after it
    // drops the last entry of both because the closing 5 joins the first run, leaving 5 7 9.
    for (std::size_t k = 0; k < n; ++k) {
        if (kept.empty() || p.indices[kept.back()] != p.indices[k]) {
            if (!kept.empty())
                runEnds.push_back(k - 1);
            kept.push_back(k);
        }
    }
    runEnds.push_back(n - 1);
    // The closing run merges into the first one, whose own end is the corner where the merged run
    // leaves, so popping the last entry of both lists keeps them parallel.
    while (kept.size() > 1 && p.indices[kept.back()] == p.indices[kept.front()]) {
        kept.pop_back();
        runEnds.pop_back();
    }
    // Counts vertices rather than corners: 1 2 1 2 has no repeated neighbours but only two
    // vertices, encloses nothing and is emptied. Searching stops at three, which keeps this cheap
    // on large faces.
    std::vector<std::uint32_t> distinct;
    for (std::size_t k : kept) {
        if (distinct.size() < 3 && std::find(distinct.begin(), distinct.end(), p.indices[k]) == distinct.end())
            distinct.push_back(p.indices[k]);
    }
    if (distinct.size() < 3) {
        p.clear();
        return true;
    }
    if (kept.size() == n)
        return false;
    // Per-edge normals: a run keeps the normal of the edge that leaves it.
    std::vector<std::uint32_t> edgeNormals;
    // Must be read before keepCorners shortens normalIndices. In 5 5 7 9 the edge from 5 to 7
    // starts at corner 1, so the merged corner needs normal 1, while keepCorners would keep that
    // of corner 0, the edge without length.
    if (p.edgeNormals && p.normalIndices.size() == n) {
        for (std::size_t end : runEnds)
            edgeNormals.push_back(p.normalIndices[end]);
    }
    keepCorners(p, kept);
    if (!edgeNormals.empty())
        p.normalIndices = std::move(edgeNormals);
    return true;
}

// The loops of a face that visits a vertex more than once: each run from one repeated vertex up
// to the next with more than two corners.
std::vector<Mesh::Polygon> splitLoops(const Mesh::Polygon& p, const std::vector<Vector3f>& vertices, bool& repeats) {
    const std::size_t n = p.indices.size();
    std::map<std::uint32_t, std::size_t> uses;
    for (std::uint32_t v : p.indices)
        ++uses[v];
    std::vector<std::size_t> repeated;
    for (std::size_t k = 0; k < n; ++k) {
        if (uses[p.indices[k]] > 1)
            repeated.push_back(k);
    }
    repeats = !repeated.empty();
    std::vector<Mesh::Polygon> loops;
    for (std::size_t i = 0; i < repeated.size(); ++i) {
        const std::size_t from = repeated[i];
        const std::size_t to = repeated[(i + 1) % repeated.size()];
        // Adding n before the subtraction keeps the unsigned value from wrapping below zero for
        // the last stretch, which runs across the end of the corner list.
        const std::size_t length = (to + n - from) % n;
        if (length <= 2)
            continue;
        Mesh::Polygon loop;
        for (std::size_t j = 0; j < length; ++j)
            Mesh::Polygon::appendCorner(loop, p, (from + j) % n, false);
        loop.normal = p.normal;
        loop.edgeNormals = p.edgeNormals;
        // A loop may turn another way than the whole face did, so its normal is taken from its own
        // corners; cleanupFaceIndices uses it to choose the projection when handing out holes.
        computePolygonNormal(vertices, &loop.indices, loop.normal);
        loops.push_back(std::move(loop));
    }
    return loops;
}

} // namespace

bool Mesh::Polygon::removeDuplicateCorners() {
    return removeRepeatedCorners(*this);
}
// Runs the same clean-up as removeDuplicateCorners, including the emptying of faces with fewer
// than three distinct vertices.
bool Mesh::Polygon::removeRepeatedIndices() {
    return removeRepeatedCorners(*this);
}

// Gives each visit to a repeated vertex its own copy except the last, which keeps the original.
// With ten vertices, 4 7 4 8 becomes 10 7 4 8. The vertex list only grows, so indices held by
// other faces stay valid.
void Mesh::Polygon::detachRepeatedCorners(std::vector<Vector3f>& vertices) {
    std::map<std::uint32_t, std::size_t> visits;
    bool repeated = false;
    for (std::uint32_t v : indices)
        repeated |= ++visits[v] > 1;
    if (!repeated)
        return;
    for (std::uint32_t& v : indices) {
        std::size_t& left = visits[v];
        if (left <= 1)
            continue;
        --left;
        // Copied out first because the next line overwrites v, and the new index has to be read
        // from the size before the append.
        const Vector3f copy = vertices.at(v);
        v = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back(copy);
    }
}

// Empties bad holes but leaves the face list and the hole table alone, so face numbers stay valid;
// dropping the slots is left to removeEmptyFaces. An emptied outer face takes all its holes with
// it.
std::size_t mesh::removeInvalidHoles(std::vector<Mesh::Polygon>& faces, const std::vector<Vector3f>& vertices,
                                     const std::vector<std::uint32_t>& holes) {
    if (holes.empty())
        return 0;
    std::size_t emptied = 0;
    const Mesh::HoleMap holeMap(holes);
    for (const auto& [outer, holeList] : holeMap.holesByOuter) {
        if (outer >= faces.size())
            continue;
        for (std::uint32_t h : holeList) {
            if (h >= faces.size() || h == outer || faces[h].isEmpty())
                continue;
            // The crossing test built into holeMisfits is switched off here because
            // haveCrossingEdges does that part. The empty outer face is checked first, as it has
            // no ring to test against.
            if (faces[outer].isEmpty() || holeMisfits(vertices, faces[outer], faces[h], false) ||
                haveCrossingEdges(vertices, faces[outer], faces[h])) {
                faces[h].clear();
                ++emptied;
            }
        }
    }
    return emptied;
}

// Returns whether corners, loops or holes were changed; dropping faces that were already empty
// does not count. The order matters: repeated neighbours go first so they are not taken for loops,
// holes are then handed to the new loops, and only after that tested against their owners.
bool mesh::cleanupFaceIndices(Mesh& mesh, bool keepEmptyFaces, bool noSplitting,
                              std::vector<std::uint32_t>* removedFaces, bool skipHoleChecks) {
    bool changed = false;
    std::map<std::uint32_t, std::vector<std::uint32_t>> splitFaces;
    // Faces appended by a split are cleaned in the same pass.
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        // Faces are addressed by index throughout, since appending loops can move the list and
        // would leave a reference held across the append dangling.
        if (mesh.faces[f].isEmpty())
            continue;
        changed |= removeRepeatedCorners(mesh.faces[f]);
        if (noSplitting || mesh.faces[f].indices.size() <= 3)
            continue;
        bool repeats = false;
        std::vector<Mesh::Polygon> loops = splitLoops(mesh.faces[f], mesh.vertices, repeats);
        if (!repeats)
            continue;
        changed = true;
        // A single loop, the face without its spurs, takes over the slot, so its material range
        // and hole entries still apply.
        if (loops.size() == 1) {
            mesh.faces[f] = std::move(loops.front());
            continue;
        }
        // Looked up by position, so it is read before the loops are appended at the end, where the
        // last material range would claim them.
        const Material splitMaterial = mesh.getFaceMaterial(f);
        mesh.faces[f].clear();
        if (loops.empty())
            continue;
        const auto first = static_cast<std::uint32_t>(mesh.faces.size());
        // Remembers where the loops go: if face 2 of 10 splits in three, the entry is 2 to 10, 11,
        // 12. A face that leaves no loops gets no entry, and its emptied slot is dealt with by
        // removeEmptyFaces.
        if (!mesh.holes.empty()) {
            auto& added = splitFaces[static_cast<std::uint32_t>(f)];
            for (std::size_t k = 0; k < loops.size(); ++k)
                added.push_back(first + static_cast<std::uint32_t>(k));
        }
        // A range runs up to the next start, so appended faces fall into the last one. With starts
        // 0 and 6, a face 2 split into 10 and 11 needs a new range at 10 with the first material.
        // The starts are padded first so that both lists stay parallel.
        if (!mesh.faceMaterials.empty() && splitMaterial != mesh.faceMaterials.back()) {
            if (mesh.faceMaterialStarts.size() < mesh.faceMaterials.size())
                mesh.faceMaterialStarts.resize(mesh.faceMaterials.size(), 0);
            mesh.faceMaterials.push_back(splitMaterial);
            mesh.faceMaterialStarts.push_back(first);
        }
        for (Mesh::Polygon& loop : loops)
            mesh.faces.push_back(std::move(loop));
    }

    if (!splitFaces.empty()) {
        // A split outer face hands each hole to the loop that holds the hole's first corner (the
        // first loop when none does); a split hole is replaced by all its loops.
        const Mesh::HoleMap holeMap(mesh.holes);
        std::vector<std::uint32_t> table;
        std::map<std::uint32_t, std::vector<std::uint32_t>> groups;
        std::vector<std::uint32_t> order;
        // Collects holes by their new owner; order notes owners as they first appear, because the
        // map alone would list them by number.
        const auto addHole = [&groups, &order](std::uint32_t outer, std::uint32_t hole) {
            auto [it, inserted] = groups.try_emplace(outer);
            if (inserted)
                order.push_back(outer);
            it->second.push_back(hole);
        };
        for (const auto& [outer, holeList] : holeMap.holesByOuter) {
            std::vector<std::uint32_t> expanded;
            for (std::uint32_t h : holeList) {
                if (const auto it = splitFaces.find(h); it != splitFaces.end())
                    expanded.insert(expanded.end(), it->second.begin(), it->second.end());
                else
                    expanded.push_back(h);
            }
            const auto split = splitFaces.find(outer);
            for (std::uint32_t h : expanded) {
                std::uint32_t owner = outer;
                if (split != splitFaces.end()) {
                    // The first loop is the fallback, also for a hole that is already empty.
                    // Otherwise only the hole's first corner decides, projected along each loop's
                    // own axis; a hole that sticks out of the chosen loop is left to the checks
                    // further down.
                    owner = split->second.front();
                    if (h < mesh.faces.size() && !mesh.faces[h].isEmpty()) {
                        for (std::uint32_t candidate : split->second) {
                            const int axis = largestAxis(mesh.faces[candidate].normal);
                            const Point2 p = project(mesh.vertices.at(mesh.faces[h].indices.front()), axis);
                            if (isInside(p, projectRing(mesh.vertices, mesh.faces[candidate].indices, axis))) {
                                owner = candidate;
                                break;
                            }
                        }
                    }
                }
                addHole(owner, h);
            }
        }
        // Writes the flat table form: the outer face, its holes, then the end mark. Outer face 4
        // with holes 7 and 9 becomes 4, 7, 9, HOLE_GROUP_END.
        for (std::uint32_t outer : order) {
            table.push_back(outer);
            table.insert(table.end(), groups[outer].begin(), groups[outer].end());
            table.push_back(HOLE_GROUP_END);
        }
        mesh.holes = std::move(table);
    }

    if (!skipHoleChecks && !mesh.holes.empty()) {
        const Mesh::HoleMap holeMap(mesh.holes);
        for (const auto& [outer, holeList] : holeMap.holesByOuter) {
            if (outer >= mesh.faces.size())
                continue;
            const Mesh::Polygon& o = mesh.faces[outer];
            for (std::uint32_t h : holeList) {
                if (h >= mesh.faces.size() || mesh.faces[h].isEmpty())
                    continue;
                Mesh::Polygon& hole = mesh.faces[h];
                // An outer face emptied earlier in the pass condemns its holes, which would
                // otherwise turn into solid faces once their group is gone.
                const bool misfit = o.isEmpty() || holeMisfits(mesh.vertices, o, hole, true);
                if (misfit) {
                    hole.clear();
                    changed = true;
                }
            }
        }
    }

    // The numbers in removedFaces count the list after splitting, appended loops included. With
    // keepEmptyFaces the caller's list is not touched, not even cleared.
    if (!keepEmptyFaces) {
        if (removedFaces)
            removedFaces->clear();
        mesh::removeEmptyFaces(mesh, removedFaces);
    }
    mesh.resetCache();
    return changed;
}

// The comparison is strict, so a face of exactly the given area stays, as does one whose area is
// not a number. With keep the emptied faces and their vertices remain in place, and face numbers
// held by the caller stay valid.
std::size_t mesh::removeFacesBelowArea(Mesh& mesh, float area, bool keep) {
    std::size_t emptied = 0;
    for (Mesh::Polygon& f : mesh.faces) {
        if (f.isEmpty())
            continue;
        if (computePolygonArea(mesh.vertices, f.indices, f.normal) < area) {
            f.clear();
            ++emptied;
        }
    }
    if (emptied != 0 && !keep) {
        mesh::removeEmptyFaces(mesh);
        mesh::removeUnusedVertices(mesh);
        mesh.resetCache();
    }
    return emptied;
}

// Emptying the hole faces is enough to dissolve the table, since removeEmptyFaces drops groups
// left without holes. Other faces that were already empty go as well and are listed in
// removedFaces too. Without holes the function returns early and leaves that list as it was.
void mesh::deleteHoles(Mesh& mesh, std::vector<std::uint32_t>* removedFaces) {
    if (mesh.holes.empty())
        return;
    for (const HoleGroup& group : HoleGroups(mesh)) {
        for (std::uint32_t hole : group.holes) {
            if (hole < mesh.faces.size())
                mesh.faces[hole].clear();
        }
    }
    mesh::removeEmptyFaces(mesh, removedFaces);
    mesh::removeUnusedVertices(mesh);
}

std::size_t mesh::removeEmptyFaces(Mesh& mesh, std::vector<std::uint32_t>* removedFaces) {
    constexpr std::uint32_t GONE = HOLE_GROUP_END;
    if (removedFaces)
        removedFaces->clear();
    // Finding the first empty face costs one scan and no allocation, so calling this on a compact
    // mesh is cheap.
    std::size_t firstEmpty = 0;
    while (firstEmpty < mesh.faces.size() && !mesh.faces[firstEmpty].indices.empty())
        ++firstEmpty;
    if (firstEmpty == mesh.faces.size())
        return 0;
    // Maps old face numbers to new ones: with the second of four faces empty it holds 0, GONE, 1,
    // 2. The hole table and the material ranges below are both renumbered from it.
    std::vector<std::uint32_t> newIndex(mesh.faces.size(), GONE);
    std::size_t kept = 0;
    {
        // A large list is numbered in blocks on the shared batch threads: each block numbers
        // its kept faces from 0, then adds the count of the blocks before it.
        const std::size_t blocks = (mesh.faces.size() + FACE_BLOCK - 1) / FACE_BLOCK;
        const BatchThreads::Lease threads =
            blocks >= PARALLEL_FACE_BLOCKS ? BatchThreads::tryShared() : BatchThreads::Lease();
        if (threads) {
            std::vector<std::uint32_t> blockStart(blocks, 0);
            // Each block writes only its own stretch of newIndex and its own count, so the threads
            // need no lock.
            threads->run(blocks, 1, [&mesh, &newIndex, &blockStart](std::size_t first, std::size_t last, unsigned) {
                for (std::size_t b = first; b < last; ++b) {
                    std::uint32_t count = 0;
                    for (std::size_t f = b * FACE_BLOCK; f < std::min(mesh.faces.size(), (b + 1) * FACE_BLOCK); ++f) {
                        if (!mesh.faces[f].indices.empty())
                            newIndex[f] = count++;
                    }
                    blockStart[b] = count;
                }
            });
            // Turns counts into starts in one go: each slot receives the sum so far and its old
            // count is added to it. Counts 4096, 4000, 10 become starts 0, 4096, 8096, with kept
            // ending at 8106.
            for (std::uint32_t& start : blockStart)
                kept += std::exchange(start, static_cast<std::uint32_t>(kept));
            // A second run is needed because a block's start is known only after all earlier
            // blocks have been counted.
            threads->run(blocks, 1, [&mesh, &newIndex, &blockStart](std::size_t first, std::size_t last, unsigned) {
                for (std::size_t b = first; b < last; ++b) {
                    for (std::size_t f = b * FACE_BLOCK; f < std::min(mesh.faces.size(), (b + 1) * FACE_BLOCK); ++f) {
                        if (newIndex[f] != GONE)
                            newIndex[f] += blockStart[b];
                    }
                }
            });
        } else {
            for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
                if (!mesh.faces[f].indices.empty())
                    newIndex[f] = static_cast<std::uint32_t>(kept++);
            }
        }
    }
    if (removedFaces) {
        for (std::size_t f = 0; f < newIndex.size(); ++f) {
            if (newIndex[f] == GONE)
                removedFaces->push_back(static_cast<std::uint32_t>(f));
        }
    }
    const std::size_t removed = mesh.faces.size() - kept;
    if (removed == 0)
        return 0;
    if (removed > 15) {
        // Many gone: the kept faces move once, straight into storage of their number.
        std::vector<Mesh::Polygon> compact;
        compact.reserve(kept);
        BatchThreads::faultIn(compact.data(), kept * sizeof(Mesh::Polygon));
        for (Mesh::Polygon& face : mesh.faces) {
            if (!face.indices.empty())
                compact.push_back(std::move(face));
        }
        mesh.faces.swap(compact);
    } else {
        // New numbers do not exceed old ones, so going upwards a face lands only on a slot already
        // moved or empty. Skipping equal numbers avoids moving a face onto itself.
        for (std::size_t f = 0; f < newIndex.size(); ++f) {
            if (newIndex[f] != GONE && newIndex[f] != f)
                mesh.faces[newIndex[f]] = std::move(mesh.faces[f]);
        }
        mesh.faces.resize(kept);
    }

    // A removed outer face takes its group along (its holes stay as plain faces); a group left
    // without holes goes too.
    const auto renumber = [&newIndex](std::uint32_t f) { return f < newIndex.size() ? newIndex[f] : GONE; };
    std::vector<std::uint32_t> table;
    // With faces 5 and 7 gone, the group 4, 7, 9 becomes 4, 7: the old 7 is dropped and the old 9
    // is now 7. An index beyond the face list counts as gone too.
    for (const HoleGroup& holeGroup : HoleGroups(mesh)) {
        const std::uint32_t head = renumber(holeGroup.outer);
        std::vector<std::uint32_t> group;
        for (std::uint32_t hole : holeGroup.holes) {
            if (const std::uint32_t h = renumber(hole); h != GONE)
                group.push_back(h);
        }
        if (head == GONE || group.empty())
            continue;
        table.push_back(head);
        table.insert(table.end(), group.begin(), group.end());
        table.push_back(HOLE_GROUP_END);
    }
    mesh.holes = std::move(table);

    // A range starts at the first kept face at or after its old start.
    bool rebuild = false;
    // With starts 0, 3, 6 over eight faces and faces 3 to 5 removed, the starts become 0, 3, 3.
    // The comparison with the previous start sees its new value, so the equal pair reveals the
    // emptied middle range and asks for a rebuild.
    for (std::size_t r = 0; r < mesh.faceMaterialStarts.size(); ++r) {
        std::uint32_t& start = mesh.faceMaterialStarts[r];
        std::uint32_t before = 0;
        for (std::size_t f = 0; f < start && f < newIndex.size(); ++f) {
            if (newIndex[f] != GONE)
                ++before;
        }
        start = before;
        rebuild = rebuild || start >= kept || (r > 0 && start == mesh.faceMaterialStarts[r - 1]);
    }
    // Joining works by leaving out an entry, as the previous range then runs on to the next start.
    // If no faces are left, both lists end up empty and the mesh material keeps its value.
    if (rebuild) {
        // Empty ranges go, a range of the previous kept range's material joins it, and a single
        // survivor becomes the mesh material.
        const std::size_t count = std::min(mesh.faceMaterials.size(), mesh.faceMaterialStarts.size());
        std::vector<Material> materials;
        std::vector<std::uint32_t> starts;
        for (std::size_t r = 0; r < count && mesh.faceMaterialStarts[r] < kept; ++r) {
            const std::uint32_t end = r + 1 < count ? std::min<std::uint32_t>(mesh.faceMaterialStarts[r + 1], kept)
                                                    : static_cast<std::uint32_t>(kept);
            if (mesh.faceMaterialStarts[r] >= end)
                continue;
            if (!materials.empty() && mesh.faceMaterials[r] == materials.back())
                continue;
            materials.push_back(mesh.faceMaterials[r]);
            starts.push_back(mesh.faceMaterialStarts[r]);
        }
        if (materials.size() == 1) {
            mesh.material = materials.front();
            mesh.faceMaterials.clear();
            mesh.faceMaterialStarts.clear();
        } else {
            mesh.faceMaterials = std::move(materials);
            mesh.faceMaterialStarts = std::move(starts);
        }
    }
    mesh.resetCache();
    return removed;
}

// Edges and points keep their vertices alive just as faces do. The selection, if given, is
// compacted alongside so that its flags stay with their vertices, and it may be shorter than the
// vertex list.
std::size_t mesh::removeUnusedVertices(Mesh& mesh, std::vector<bool>* selection) {
    // The passes over a large face list run in blocks on the shared batch threads when they are
    // free: each face is read or renumbered alone, and a used mark is a relaxed byte store.
    const BatchThreads::Lease threads =
        mesh.faces.size() >= PARALLEL_FACE_BLOCKS * FACE_BLOCK ? BatchThreads::tryShared() : BatchThreads::Lease();
    const auto overFaces = [&mesh, &threads](const auto& work) {
        if (threads)
            threads->run(mesh.faces.size(), FACE_BLOCK,
                         [&work](std::size_t begin, std::size_t end, unsigned) { work(begin, end); });
        else
            work(0, mesh.faces.size());
    };
    // One byte per vertex, because vector<bool> packs bits and offers no separate object for the
    // atomic stores. Faces in different blocks share vertices, but all threads write the same 1,
    // so no ordering between them is needed.
    std::vector<std::uint8_t> used(mesh.vertices.size(), 0);
    overFaces([&mesh, &used](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f) {
            for (std::uint32_t v : mesh.faces[f].indices) {
                // Indices past the vertex list are ignored here and left unchanged when
                // renumbering.
                if (v < used.size())
                    std::atomic_ref<std::uint8_t>(used[v]).store(1, std::memory_order_relaxed);
            }
        }
    });
    for (const auto* list : {&mesh.edges, &mesh.points}) {
        for (const Mesh::Polygon& p : *list) {
            for (std::uint32_t v : p.indices) {
                if (v < used.size())
                    used[v] = 1;
            }
        }
    }
    std::size_t firstUnused = 0;
    while (firstUnused < used.size() && used[firstUnused])
        ++firstUnused;
    if (firstUnused == used.size())
        return 0;
    std::vector<std::uint32_t> newIndex(mesh.vertices.size(), 0);
    // Vertices before the first unused one keep their numbers. Entries of unused vertices stay 0,
    // which does no harm since no index refers to them.
    std::iota(newIndex.begin(), newIndex.begin() + static_cast<std::ptrdiff_t>(firstUnused), std::uint32_t{0});
    std::size_t next = firstUnused;
    for (std::size_t v = firstUnused; v < mesh.vertices.size(); ++v) {
        if (!used[v])
            continue;
        newIndex[v] = static_cast<std::uint32_t>(next);
        // The target is at or before the source, so nothing still to be read is overwritten. With
        // vertices 1 and 3 of five unused, 2 moves to 1 and 4 to 2, and next ends at 3.
        mesh.vertices[next] = mesh.vertices[v];
        if (selection && v < selection->size())
            (*selection)[next] = (*selection)[v];
        ++next;
    }
    const std::size_t removed = mesh.vertices.size() - next;
    if (removed == 0)
        return 0;
    mesh.vertices.resize(next);
    if (selection && selection->size() > next)
        selection->resize(next);
    // Runs once the map is complete; each face changes only its own indices, so blocks do not
    // interfere. Normal and UV indices are left alone because only the vertex list was compacted.
    overFaces([&mesh, &newIndex](std::size_t begin, std::size_t end) {
        for (std::size_t f = begin; f < end; ++f) {
            for (std::uint32_t& v : mesh.faces[f].indices) {
                if (v < newIndex.size())
                    v = newIndex[v];
            }
        }
    });
    for (auto* list : {&mesh.edges, &mesh.points}) {
        for (Mesh::Polygon& p : *list) {
            for (std::uint32_t& v : p.indices) {
                if (v < newIndex.size())
                    v = newIndex[v];
            }
        }
    }
    mesh.resetCache();
    return removed;
}

} // namespace util
