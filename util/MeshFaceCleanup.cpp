/*
 * Repairs mesh faces: drops repeated corners, cuts a face that revisits a vertex into loops,
 * empties holes that no longer fit their outer face and, separately, faces below a given area.
 * cleanupFaceIndices works in a fixed order: corners and splits, then the hole table, then hole
 * fit, and compaction last. Until then a discarded face is only emptied in its slot and new faces
 * are appended, so the face numbers in the hole table, material starts and split records stay
 * valid. The containment tests work in 2D, on rings flattened along the dominant axis of a normal.
 */
#include "util/Mesh.h"

#include "util/PolygonMath.h"
#include "util/PolygonPredicates.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace util {

namespace {

// Position of a vertex in the plane that drops the dominant axis of the normal.
struct Point2 {
    double u;
    double v;
};

int largestAxis(const Vector3f& n) {
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax > ay && ax > az)
        return 0;
    if (ay > az)
        return 1;
    return 2;
}

// The pairs follow the cyclic order yz, zx, xy, so a ring winds the same way in 2D as seen from
// the positive side of the dropped axis; swapping one pair would mirror that case.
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

std::vector<Point2> projectRing(const std::vector<Vector3f>& vertices, const std::vector<std::uint32_t>& ring,
                                int axis) {
    std::vector<Point2> points;
    points.reserve(ring.size());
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
        // Half-open test: an end exactly at the point's height counts as below, so a ring passing
        // through that height at a corner is counted once. A level edge never passes, which keeps
        // the divisor below from being zero.
        if ((a.v > p.v) != (b.v > p.v)) {
            const double x = a.u + (p.v - a.v) * (b.u - a.u) / (b.v - a.v);
            // For the square from (0, 0) to (2, 2), the point (1, 1) lies right of the edge at u =
            // 0 only: one flip, inside. The point (3, 1) lies right of both upright edges: two
            // flips, outside.
            if (p.u > x)
                inside = !inside;
        }
    }
    return inside;
}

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
            // Both pairs need strictly opposite signs, so rings that merely touch at a corner or
            // share part of an edge do not cross.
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
    // The hole is flattened again along the outer face's axis, because holeRing may lie in another
    // plane and crossings make sense only with both rings in one.
    return checkCrossing && ringsCross(projectRing(vertices, hole.indices, outerAxis), outerRing);
}

// Keeps the corners of the polygon whose positions are listed, in every index list that runs
// parallel to the vertex indices.
void keepCorners(Mesh::Polygon& p, const std::vector<std::size_t>& kept) {
    const std::size_t n = p.indices.size();
    // A list whose length differs from the old corner count, such as an empty UV set, is not
    // parallel to the corners and stays as it is.
    const auto filter = [&kept, n](std::vector<std::uint32_t>& list) {
        if (list.size() != n)
            return;
        std::vector<std::uint32_t> out;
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
        const std::uint32_t* c = p.indices.data();
        bool repeats = c[n - 1] == c[0];
        bool third = false;
        for (std::size_t k = 1; k < n && !repeats; ++k) {
            repeats = c[k] == c[k - 1];
            // Without neighbouring repeats the first two corners differ, so a corner unlike both
            // is a third distinct one. A ring like 1 2 1 2 has none and goes on to be emptied
            // below.
            third = third || (c[k] != c[0] && c[k] != c[1]);
        }
        if (!repeats && third)
            return false;
    }
    // The first corner of every run of repeats, and the run's last corner.
    std::vector<std::size_t> kept;
    std::vector<std::size_t> runEnds;
    kept.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (kept.empty() || p.indices[kept.back()] != p.indices[k]) {
            if (!kept.empty())
                runEnds.push_back(k - 1);
            kept.push_back(k);
        }
    }
    // The last run has no successor to record its end. For 5 5 7 8 8 5, kept is now 0 2 3 5 and
    // runEnds 1 2 4 5; the loop below drops the last entry of both, which leaves the ring 5 7 8.
    runEnds.push_back(n - 1);
    // The closing run merges into the first one, whose own end stays, since that is where the edge
    // to the next vertex leaves.
    while (kept.size() > 1 && p.indices[kept.back()] == p.indices[kept.front()]) {
        kept.pop_back();
        runEnds.pop_back();
    }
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
    // Gathered before keepCorners overwrites normalIndices. With corners 5 5 7 8, entry 0 belongs
    // to the zero-length edge from 5 to 5 and entry 1 to the edge from 5 to 7, so entry 1 must
    // survive.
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
    // For 1 2 3 4 2 5 the repeated positions are 1 and 4. The runs 2 3 4 and, wrapping round, 2 5
    // 1 become the loops.
    for (std::size_t i = 0; i < repeated.size(); ++i) {
        const std::size_t from = repeated[i];
        const std::size_t to = repeated[(i + 1) % repeated.size()];
        // Adding n before subtracting keeps the unsigned value from wrapping below zero. A run of
        // one or two corners encloses no area and is dropped, as 2 3 is in 1 2 3 2 4 5.
        const std::size_t length = (to + n - from) % n;
        if (length <= 2)
            continue;
        Mesh::Polygon loop;
        // Only the first corner of a run is a repeated one, so the finished loop visits each
        // vertex once and never needs another split.
        for (std::size_t j = 0; j < length; ++j)
            Mesh::Polygon::appendCorner(loop, p, (from + j) % n, false);
        loop.normal = p.normal;
        loop.edgeNormals = p.edgeNormals;
        computePolygonNormal(vertices, &loop.indices, loop.normal);
        loops.push_back(std::move(loop));
    }
    return loops;
}

} // namespace

bool Mesh::Polygon::removeDuplicateCorners() { return removeRepeatedCorners(*this); }
bool Mesh::Polygon::removeRepeatedIndices() { return removeRepeatedCorners(*this); }

// Gives all but the last visit of a repeated vertex its own copy at the end of the vertex list;
// the corner count and positions do not change. With 10 vertices, 4 7 4 9 becomes 10 7 4 9.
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
        const Vector3f copy = vertices.at(v);
        v = static_cast<std::uint32_t>(vertices.size());
        vertices.push_back(copy);
    }
}

// Rejected holes are emptied in place, and neither the face list nor the hole table is shortened,
// so face numbers stay valid for the caller. The result counts the holes emptied.
std::size_t Mesh::removeInvalidHoles(std::vector<Polygon>& faces, const std::vector<Vector3f>& vertices,
                                     const std::vector<std::uint32_t>& holes) {
    if (holes.empty())
        return 0;
    std::size_t emptied = 0;
    const HoleMap holeMap(holes);
    for (const auto& [outer, holeList] : holeMap.holesByOuter) {
        if (outer >= faces.size())
            continue;
        for (std::uint32_t h : holeList) {
            if (h >= faces.size() || h == outer || faces[h].isEmpty())
                continue;
            if (faces[outer].isEmpty() || holeMisfits(vertices, faces[outer], faces[h], false) ||
                haveCrossingEdges(vertices, faces[outer], faces[h])) {
                faces[h].clear();
                ++emptied;
            }
        }
    }
    return emptied;
}

std::size_t Mesh::getFaceVertexCountWithHoles(std::uint32_t face) const {
    std::size_t count = faces.at(face).indices.size();
    const std::size_t holeCount = getFaceHolesCount(face);
    for (std::size_t k = 0; k < holeCount; ++k) {
        const std::uint32_t hole = getFaceHoleIndex(face, k);
        if (hole >= faces.size())
            throw std::runtime_error("illegal hole index.");
        count += faces[hole].indices.size();
    }
    return count;
}

// faceMap[i] names the source face behind result face i. With source starts 0 4 9 and a map of 0 1
// 6 7 2, the ranges met are 0 0 1 1 0, so the result gets materials starting at 0, 2 and 4,
// provided neighbouring ones differ in value.
void Mesh::rebuildFaceMaterials(const Mesh& source, Mesh& result, const std::vector<std::uint32_t>& faceMap) {
    const std::size_t rangeCount = source.faceMaterials.size();
    if (rangeCount == 0)
        return;
    const auto rangeOf = [&source, rangeCount](std::uint32_t face) {
        std::size_t r = 0;
        for (std::size_t i = 1; i < rangeCount && i < source.faceMaterialStarts.size(); ++i) {
            if (source.faceMaterialStarts[i] > face)
                break;
            r = i;
        }
        return r;
    };
    std::vector<Material> materials;
    std::vector<std::uint32_t> starts;
    std::size_t lastRange = 0;
    for (std::size_t i = 0; i < faceMap.size() && i < result.faces.size(); ++i) {
        const std::size_t r = rangeOf(faceMap[i]);
        const Material& m = source.faceMaterials[r];
        if (!materials.empty() && (r == lastRange || m.getOwnValues() == materials.back().getOwnValues()))
            continue;
        materials.push_back(m);
        starts.push_back(static_cast<std::uint32_t>(i));
        lastRange = r;
    }
    if (materials.size() == 1) {
        result.material = materials.front();
        result.faceMaterials.clear();
        result.faceMaterialStarts.clear();
    } else if (!materials.empty()) {
        result.faceMaterials = std::move(materials);
        result.faceMaterialStarts = std::move(starts);
    }
}

bool Mesh::cleanupFaceIndices(bool keepEmptyFaces, bool noSplitting, std::vector<std::uint32_t>* removedFaces,
                              bool skipHoleChecks) {
    bool changed = false;
    std::map<std::uint32_t, std::vector<std::uint32_t>> splitFaces;
    // Faces appended by a split are cleaned in the same pass.
    for (std::size_t f = 0; f < faces.size(); ++f) {
        if (faces[f].isEmpty())
            continue;
        changed |= removeRepeatedCorners(faces[f]);
        if (noSplitting || faces[f].indices.size() <= 3)
            continue;
        bool repeats = false;
        std::vector<Polygon> loops = splitLoops(faces[f], vertices, repeats);
        if (!repeats)
            continue;
        changed = true;
        if (loops.size() == 1) {
            // A single loop stays in its slot, so its hole entries and material range still apply.
            faces[f] = std::move(loops.front());
            continue;
        }
        // Copied before the material table grows, since push_back may move its elements.
        const Material splitMaterial = getFaceMaterial(f);
        faces[f].clear();
        if (loops.empty())
            continue;
        const auto first = static_cast<std::uint32_t>(faces.size());
        if (!holes.empty()) {
            // Maps the emptied face to its loops' future slots: face 2 split in two, with 10 faces
            // so far, records 10 and 11.
            auto& added = splitFaces[static_cast<std::uint32_t>(f)];
            for (std::size_t k = 0; k < loops.size(); ++k)
                added.push_back(first + static_cast<std::uint32_t>(k));
        }
        // Appended faces fall into the last material range, so a new range is opened only when the
        // split face had another material.
        if (!faceMaterials.empty() && splitMaterial != faceMaterials.back()) {
            if (faceMaterialStarts.size() < faceMaterials.size())
                faceMaterialStarts.resize(faceMaterials.size(), 0);
            faceMaterials.push_back(splitMaterial);
            faceMaterialStarts.push_back(first);
        }
        for (Polygon& loop : loops)
            faces.push_back(std::move(loop));
    }

    if (!splitFaces.empty()) {
        // A split outer face hands each hole to the loop that holds the hole's first corner (the
        // first loop when none does); a split hole is replaced by all its loops.
        const HoleMap holeMap(holes);
        std::vector<std::uint32_t> table;
        std::map<std::uint32_t, std::vector<std::uint32_t>> groups;
        std::vector<std::uint32_t> order;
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
                    owner = split->second.front();
                    if (h < faces.size() && !faces[h].isEmpty()) {
                        for (std::uint32_t candidate : split->second) {
                            // The corner is flattened along each candidate's own axis, as the
                            // loops' normals are computed separately and may differ.
                            const int axis = largestAxis(faces[candidate].normal);
                            const Point2 p = project(vertices.at(faces[h].indices.front()), axis);
                            if (isInside(p, projectRing(vertices, faces[candidate].indices, axis))) {
                                owner = candidate;
                                break;
                            }
                        }
                    }
                }
                addHole(owner, h);
            }
        }
        for (std::uint32_t outer : order) {
            table.push_back(outer);
            table.insert(table.end(), groups[outer].begin(), groups[outer].end());
            table.push_back(HOLE_GROUP_END);
        }
        holes = std::move(table);
    }

    // Runs after the table rewrite, so holes are tested against the loops that now own them.
    if (!skipHoleChecks && !holes.empty()) {
        const HoleMap holeMap(holes);
        for (const auto& [outer, holeList] : holeMap.holesByOuter) {
            if (outer >= faces.size())
                continue;
            const Polygon& o = faces[outer];
            for (std::uint32_t h : holeList) {
                if (h >= faces.size() || faces[h].isEmpty())
                    continue;
                Polygon& hole = faces[h];
                const bool misfit = o.isEmpty() || holeMisfits(vertices, o, hole, true);
                if (misfit) {
                    hole.clear();
                    changed = true;
                }
            }
        }
    }

    // Comes after all hole work, which relies on face positions. With keepEmptyFaces the caller's
    // removedFaces is not touched at all.
    if (!keepEmptyFaces) {
        if (removedFaces)
            removedFaces->clear();
        removeEmptyFaces(removedFaces);
    }
    resetCache();
    return changed;
}

// The limit is exclusive: a face with exactly the given area stays. With keep, emptied faces hold
// their slots, so face numbers do not shift.
std::size_t Mesh::removeFacesBelowArea(float area, bool keep) {
    std::size_t emptied = 0;
    for (Polygon& f : faces) {
        if (f.isEmpty())
            continue;
        if (computePolygonArea(vertices, f.indices, f.normal) < area) {
            f.clear();
            ++emptied;
        }
    }
    if (emptied != 0 && !keep) {
        removeEmptyFaces();
        removeUnusedVertices();
        resetCache();
    }
    return emptied;
}

} // namespace util
