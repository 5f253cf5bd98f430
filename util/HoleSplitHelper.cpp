/*
 * Brings the hole table and the faces of a mesh back in order after a cut. rebuildHoleTable
 * regroups the pieces of one side, and mergeCutHoles replaces an outer face and the holes the cut
 * reached by new faces that take those holes into their outline. The new faces come from
 * OverlappingEdgesIterator, which sorts cut corners by their place on the cut line and walks from
 * one to the next. Vertices at or above firstNewVertex are taken as made by the cut. Replaced
 * faces are emptied, not erased, so face indices in tables and side lists stay valid.
 */
#include "util/HoleSplitHelper.h"

#include "util/FaceView.h"
#include "util/Log.h"
#include "util/PolygonPredicates.h"
#include "util/base/RuntimeErrorST.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

bool isOnCut(const std::vector<bool>& bits, std::uint32_t v) {
    // An index past the bits counts as off the cut.
    return v < bits.size() && bits[v];
}

float distance(const Vector3f& a, const Vector3f& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool touchesNewVertices(const Mesh::Polygon& p, std::uint32_t firstNewVertex) {
    return std::any_of(p.indices.begin(), p.indices.end(), [&](std::uint32_t v) { return v >= firstNewVertex; });
}

} // namespace

void getOnCutVertexBits(std::size_t oldVertexCount, std::size_t newVertexCount, const std::vector<float>& field,
                        std::optional<std::size_t> uvSet, const std::vector<Mesh::Polygon>& faces,
                        std::vector<bool>& bits) {
    // Brought to exactly the old count first, so that the last resize fills the new vertices
    // alone: 8 old and 10 new give true for 8 and 9. Without a UV set, entries the field does not
    // reach keep their earlier value.
    bits.resize(oldVertexCount, false);
    if (uvSet) {
        // A vertex that no corner reaches would otherwise keep a bit from an earlier call.
        std::fill(bits.begin(), bits.end(), false);
        for (const Mesh::Polygon& f : faces) {
            const CornerIndexList& uv = f.uvIndices.at(*uvSet);
            for (std::size_t i = 0; i < f.indices.size() && i < uv.size(); ++i) {
                const std::uint32_t v = f.indices[i];
                if (uv[i] < field.size() && v < bits.size())
                    bits[v] = field[uv[i]] == 0.0f;
            }
        }
    } else {
        for (std::size_t i = 0; i < field.size() && i < bits.size(); ++i)
            bits[i] = field[i] == 0.0f;
    }
    bits.resize(newVertexCount, true);
}

// --- OverlappingEdgesIterator ---

HoleSplitHelper::OverlappingEdgesIterator::OverlappingEdgesIterator(const std::vector<Vector3f>& vertices,
                                                                    const std::vector<bool>& onCut,
                                                                    std::uint32_t outerFace,
                                                                    const std::vector<std::uint32_t>& cutHoles,
                                                                    const std::vector<Mesh::Polygon>& faces)
    : mFaces(&faces) {
    // Set before the early return below, which leaves no cut points and so a count of 0.
    mCurrent = mCutPointDataMap.end();
    const Mesh::Polygon& outer = faces.at(outerFace);
    const std::vector<std::uint32_t> starts = findStartCorners(outer, onCut, false);
    if (starts.empty()) {
        logWarning(L"OverlappingEdgesIterator: did not find any startpoints!");
        return;
    }
    const std::size_t n = outer.indices.size();
    // The edge from corner s0 to the next one serves as the ruler: p0 is the origin and p1 gives
    // the positive direction.
    const std::uint32_t s0 = starts.front();
    const Vector3f p0 = vertices.at(outer.indices[s0]);
    const Vector3f p1 = vertices.at(outer.indices[(s0 + 1) % n]);
    const float length = distance(p1, p0);
    const auto keyOf = [&](std::uint32_t v) {
        const Vector3f& q = vertices.at(v);
        const float d0 = distance(q, p0);
        const float d1 = distance(q, p1);
        // Signed place on the line: with p0 at 0 and p1 at 2, a point at -3 has d0 = 3 and d1 = 5
        // and gets -3, while one at 5 has d1 = 3 and gets 5.
        return (d0 < d1 && length < d1) ? -d0 : d0;
    };
    // Keys of non-finite positions would break the map's ordering: such points are left out.
    const auto put = [&](float key, const CutPoint& point) {
        if (!std::isfinite(key))
            return;
        // A later point with an equal key replaces the earlier one, so the map's size, not the
        // number of calls, is the count to visit.
        mCutPointDataMap.insert_or_assign(key, point);
        mCutCorners[point.face].insert(point.corner);
    };
    for (std::uint32_t s : starts) {
        const std::uint32_t next = static_cast<std::uint32_t>((s + 1) % n);
        put(s == s0 ? 0.0f : keyOf(outer.indices[s]), {outerFace, s, true, false, false});
        put(s == s0 ? length : keyOf(outer.indices[next]), {outerFace, next, false, false, false});
    }
    for (std::uint32_t h : cutHoles) {
        const Mesh::Polygon& hole = faces.at(h);
        const std::size_t m = hole.indices.size();
        // Holes are searched in reverse, so that the forward walk along the hole starts at k and
        // ends at the corner before it.
        for (std::uint32_t k : findStartCorners(hole, onCut, true)) {
            const std::uint32_t before = static_cast<std::uint32_t>((k + m - 1) % m);
            put(keyOf(hole.indices[k]), {h, k, true, true, false});
            put(keyOf(hole.indices[before]), {h, before, false, true, false});
        }
    }
    mCurrent = mCutPointDataMap.begin();
}

void HoleSplitHelper::OverlappingEdgesIterator::appendCorner(Mesh::Polygon& target, std::uint64_t face,
                                                             std::uint64_t corner) const {
    Mesh::Polygon::appendCorner(target, (*mFaces)[face], corner, false);
}

// Follows one loop. With outer points at keys 0 (run start) and 10 and a hole's points at 3 (run
// start) and 7, it steps from 0 to 3, walks the hole to 7, steps to 10 and walks the outer
// boundary back to 0: one face, four points visited.
Mesh::Polygon HoleSplitHelper::OverlappingEdgesIterator::getNextFace() {
    mCurrent = std::find_if(mCutPointDataMap.begin(), mCutPointDataMap.end(),
                            [](const auto& entry) { return !entry.second.visited; });
    if (mCurrent == mCutPointDataMap.end())
        throw RuntimeErrorST("Hole-Cleanup : OverlappingEdgesIterator() : no intersections left!");
    Mesh::Polygon polygon;
    while (mCurrent != mCutPointDataMap.end()) {
        CutPoint& point = mCurrent->second;
        // Back at a visited point, the loop is closed.
        if (point.visited)
            return polygon;
        const std::uint64_t face = point.face;
        const std::uint64_t corner = point.corner;
        appendCorner(polygon, face, corner);
        point.visited = true;
        ++mVisitedCount;
        // True for the end of an outer run and the start of a hole run: from there the path leaves
        // the line and follows that face's own corners. The other points lead to the next key on
        // the line.
        if (point.isRunStart == point.isHole) {
            const std::size_t n = (*mFaces)[face].indices.size();
            const std::set<std::uint64_t>& stops = mCutCorners[face];
            std::uint64_t j = (corner + 1) % n;
            // Appends the corners in between; the stop at j is left to the next round, which
            // appends and marks it. The step limit ends the walk after one turn around the face.
            for (std::size_t steps = 0; steps < n && stops.count(j) == 0; ++steps, j = (j + 1) % n)
                appendCorner(polygon, face, j);
            const auto target = std::find_if(mCutPointDataMap.begin(), mCutPointDataMap.end(), [&](const auto& e) {
                return e.second.face == face && e.second.corner == j;
            });
            // When no entry holds corner j, mCurrent stays on the point just visited and the loop
            // ends there.
            if (target != mCutPointDataMap.end())
                mCurrent = target;
            // An outer walk that arrives at the lowest key has closed the loop.
            if (!point.isHole && mCurrent == mCutPointDataMap.begin())
                return polygon;
        } else {
            ++mCurrent;
        }
    }
    logWarning(L"util::HoleSplitHelper::OverlappingEdgesIterator::getNextFace: mCutPointDataMap.end() reached, "
               L"unexpected!");
    return polygon;
}

// --- HoleSplitHelper ---

HoleSplitHelper::HoleSplitHelper(const std::vector<std::uint32_t>& holeTable) : mHoleTable(holeTable) {
    // Outer faces enter the set as well as holes: {4, 7, HOLE_GROUP_END} gives {4, 7}.
    for (std::uint32_t f : mHoleTable) {
        if (f != HOLE_GROUP_END)
            mHoleFaces.insert(f);
    }
}

// With corners 1 and 2 of five on the cut, the forward search gives 1 and the reverse search 2.
// Corner i itself is not tested, and a face with no corner on the cut, or with all of them on it,
// gives an empty list.
std::vector<std::uint32_t> HoleSplitHelper::findStartCorners(const Mesh::Polygon& face, const std::vector<bool>& onCut,
                                                             bool reverse) {
    std::vector<std::uint32_t> starts;
    const std::size_t n = face.indices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = reverse ? (i + n - 1) % n : (i + 1) % n;
        const std::size_t k = reverse ? (j + n - 1) % n : (j + 1) % n;
        if (isOnCut(onCut, face.indices[j]) && !isOnCut(onCut, face.indices[k]))
            starts.push_back(static_cast<std::uint32_t>(i));
    }
    return starts;
}

void HoleSplitHelper::rebuildHoleTable(const std::vector<Vector3f>& vertices, const std::vector<Mesh::Polygon>& faces,
                                       const std::map<std::uint32_t, std::vector<std::uint32_t>>& sideMap,
                                       std::vector<std::uint32_t>& table) const {
    table.clear();
    for (const HoleGroup& group : HoleGroups(mHoleTable)) {
        const auto found = sideMap.find(group.outer);
        // An outer face without a piece on this side takes its whole group out of the table.
        if (found == sideMap.end() || found->second.empty())
            continue;
        const std::vector<std::uint32_t>& pieces = found->second;
        for (std::uint32_t piece : pieces) {
            // Written before its holes are known and taken back if none follows. If outer face 4
            // became 10 and 11 and hole 7 lies in 11, 10 is popped and the result is 11, 7,
            // HOLE_GROUP_END.
            table.push_back(piece);
            const std::size_t mark = table.size();
            for (std::uint32_t h : group.holes) {
                const auto hole = sideMap.find(h);
                if (hole == sideMap.end())
                    continue;
                for (std::uint32_t q : hole->second) {
                    // A single piece takes the holes without a test, since there is no other to
                    // choose.
                    if (pieces.size() == 1 || polygonHasVertexInside(vertices, faces, q, piece))
                        table.push_back(q);
                }
            }
            if (table.size() == mark)
                table.pop_back();
            else
                table.push_back(HOLE_GROUP_END);
        }
    }
}

void HoleSplitHelper::mergeCutHoles(const std::vector<Vector3f>& vertices, std::uint32_t firstNewVertex,
                                    const std::vector<bool>& onCut, std::vector<Mesh::Polygon>& faces,
                                    std::vector<std::uint32_t>& sideFaces, std::vector<std::uint32_t>& table) const {
    // Collected apart, because table is still being read while its groups are merged.
    std::vector<std::uint32_t> fresh;
    for (const HoleGroup& group : HoleGroups(table))
        mergeCutHoleGroup(vertices, firstNewVertex, onCut, group.outer, group.holes, faces, sideFaces, fresh);
    table.swap(fresh);
}

void HoleSplitHelper::mergeCutHoleGroup(const std::vector<Vector3f>& vertices, std::uint32_t firstNewVertex,
                                        const std::vector<bool>& onCut, std::uint32_t outerFace,
                                        std::span<const std::uint32_t> holes, std::vector<Mesh::Polygon>& faces,
                                        std::vector<std::uint32_t>& sideFaces, std::vector<std::uint32_t>& out) const {
    const auto unchanged = [&] {
        out.push_back(outerFace);
        out.insert(out.end(), holes.begin(), holes.end());
        out.push_back(HOLE_GROUP_END);
    };
    // An outer face without a new vertex keeps its outline, so its group is copied as it is.
    if (!touchesNewVertices(faces.at(outerFace), firstNewVertex)) {
        unchanged();
        return;
    }
    std::vector<std::uint32_t> cutHoles, keptHoles;
    // Holes the cut reached become part of the outline; the others stay holes and are handed out
    // again below.
    for (std::uint32_t h : holes)
        (touchesNewVertices(faces.at(h), firstNewVertex) ? cutHoles : keptHoles).push_back(h);
    if (cutHoles.empty()) {
        unchanged();
        return;
    }
    std::vector<Mesh::Polygon> collected;
    {
        // The iterator refers to faces, so its scope ends before faces are cleared and appended.
        OverlappingEdgesIterator it(vertices, onCut, outerFace, cutHoles, faces);
        // Ends because each call marks at least one more point as visited.
        while (it.getVisitedCount() != it.getCutPointCount())
            collected.push_back(it.getNextFace());
    }
    // A last loop of two corners or fewer encloses no area.
    if (!collected.empty() && collected.back().indices.size() <= 2)
        collected.pop_back();
    faces[outerFace].clear();
    for (std::uint32_t h : cutHoles)
        faces[h].clear();
    // New faces go to the end: with 12 faces and 2 collected, they get the indices 12 and 13.
    const auto first = static_cast<std::uint32_t>(faces.size());
    faces.insert(faces.end(), collected.begin(), collected.end());
    const auto own = std::find(sideFaces.begin(), sideFaces.end(), outerFace);
    if (own != sideFaces.end())
        sideFaces.erase(own);
    for (std::uint32_t k = first; k < faces.size(); ++k)
        sideFaces.push_back(k);
    // As in rebuildHoleTable, a piece that receives no kept hole leaves no entry. Here the inside
    // test runs even for a single piece.
    for (std::uint32_t k = first; k < faces.size(); ++k) {
        out.push_back(k);
        const std::size_t mark = out.size();
        for (std::uint32_t kept : keptHoles) {
            if (polygonHasVertexInside(vertices, faces, kept, k))
                out.push_back(kept);
        }
        if (out.size() == mark)
            out.pop_back();
        else
            out.push_back(HOLE_GROUP_END);
    }
}

} // namespace util
