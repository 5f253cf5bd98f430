/*
 * Joins faces across shared edges when their normals are close enough, in passes repeated until
 * one achieves nothing. Each pass gathers its candidate edges first, then splices face loops pair
 * by pair and finally rewrites the hole table. Phase 1 accepts only unions that visit no vertex
 * twice; phase 2 accepts the others and splits them into an outer loop and further loops. Face
 * indices stay valid throughout, because a face merged away is emptied in place and a redirect map
 * shared by all passes tells where it went; empty faces are removed only at the end.
 */
#include "util/mesh/MergeFaces.h"

#include "util/Matrix.h"
#include "util/PolygonMath.h"
#include "util/PolygonPredicates.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceLoops.h"
#include "util/mesh/SeparateHoleVertices.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace util {

namespace {

using Polygon = Mesh::Polygon;

// Empty both for a face that is no hole and for a hole whose outer face has vanished without a
// successor.
std::optional<std::uint32_t> resolvedOuter(const std::vector<Polygon>& faces, const MergeRedirectMap& redirect,
                                           const Mesh::HoleMap& holeMap, std::uint32_t hole) {
    const std::int64_t outer = holeMap.getOuter(hole);
    if (outer < 0)
        return std::nullopt;
    return resolveMergedFace(faces, redirect, static_cast<std::uint32_t>(outer));
}

bool isHole(const Mesh::HoleMap& holeMap, std::uint32_t face) {
    return holeMap.getOuter(face) >= 0;
}

// Gives the corner count when the vertex is absent, so the result must be checked before it is
// used as an index.
std::size_t cornerOf(const Polygon& face, std::uint32_t vertex) {
    return static_cast<std::size_t>(std::find(face.indices.begin(), face.indices.end(), vertex) - face.indices.begin());
}

// Whether the face visits a vertex twice; stamps holds one entry per vertex and is reused
// across calls (an entry equal to the call's epoch marks a vertex seen in this call).
bool hasRepeatedVertex(const Polygon& face, std::vector<std::uint32_t>& stamps, std::uint32_t& epoch) {
    // Raising the epoch invalidates all old stamps without clearing them. When the counter wraps
    // to 0, the value of unstamped entries, the stamps are cleared and counting restarts at 1;
    // otherwise unseen vertices would look repeated.
    if (++epoch == 0) {
        std::fill(stamps.begin(), stamps.end(), 0u);
        epoch = 1;
    }
    for (std::uint32_t v : face.indices) {
        if (v >= stamps.size())
            stamps.resize(std::size_t{v} + 1, 0u);
        if (stamps[v] == epoch)
            return true;
        stamps[v] = epoch;
    }
    return false;
}

// A negative value becomes a large unsigned number, yet adding it to the measure still subtracts,
// because unsigned arithmetic wraps: halfOf(-2) lowers the sum by 1.
std::uint64_t halfOf(std::int64_t value) {
    return static_cast<std::uint64_t>(value / 2);
}

// One pass of one phase over the mesh; returns the merge measure.
class MergePass {
public:
    MergePass(Mesh& mesh, MergeRedirectMap& redirect, float toleranceDegrees, bool compareAttributes,
              std::vector<bool>* selection, bool removeSpikes, int phase)
        : mMesh(mesh), mRedirect(redirect), mToleranceDegrees(toleranceDegrees),
          mTolerance(toleranceDegrees * DEG_TO_RAD_F), mCompareAttributes(compareAttributes), mSelection(selection),
          mRemoveSpikes(removeSpikes), mPhase(phase), mHoleMap(mesh.holes), mStamps(mesh.vertices.size(), 0u) {}

    // Edges and candidates describe the mesh as it was before the first join, so they go stale as
    // the pass proceeds. That is why mergeAlong checks for touched faces and why further joins
    // need a new pass with fresh edges.
    std::uint64_t run() {
        const MeshEdges edges(mMesh, mSelection, 1);
        const std::vector<std::uint32_t> candidates =
            collectMergeEdges(mMesh, edges, mHoleMap, mRedirect, mToleranceDegrees, mCompareAttributes);
        for (std::uint32_t e : candidates)
            mergeAlong(edges.getEdges()[e]);
        if (mMeasure != 0)
            rebuildHoleTable();
        return mMeasure;
    }

private:
    // A face stays empty once merged away, so every face on the chain can point straight at the
    // face reached: later look-ups take one step where they took the whole chain.
    std::optional<std::uint32_t> resolve(std::uint32_t face) {
        const std::optional<std::uint32_t> to = resolveMergedFace(mMesh.faces, mRedirect, face);
        if (!to)
            return to;
        const std::vector<Polygon>& faces = mMesh.faces;
        // With redirects 7 to 3 and 3 to 2, where face 2 is not empty, looking up 7 rewrites its
        // entry to 2 and moves on to 3, whose entry already names 2, which ends the loop.
        while (face != *to && face < faces.size() && faces[face].isEmpty()) {
            const auto next = mRedirect.find(face);
            if (next == mRedirect.end() || next->second == *to)
                break;
            face = std::exchange(next->second, *to);
        }
        return to;
    }

    void mergeAlong(const MeshEdges::Edge& edge) {
        const auto pair = getEdgeFacePair(mMesh.faces, edge, mHoleMap, mRedirect);
        if (!pair)
            return;
        auto [p, r] = *pair;
        // A slit edge of one face pairs the face with itself: nothing to join.
        if (p == r)
            return;
        // A face changed earlier in this pass no longer matches the gathered edges. Phase 2 leaves
        // it to the next pass; phase 1 goes on with the surviving faces, but tests the angle again
        // because a join recomputes the normal.
        if (mTouched.count(p) != 0 || mTouched.count(r) != 0) {
            if (mPhase == 2)
                return;
            const auto rp = resolve(p), rr = resolve(r);
            if (!rp || !rr || *rp == *rr)
                return;
            p = *rp;
            r = *rr;
            float angle = 0.0f;
            if (mToleranceDegrees < 180.0f &&
                !facesWithinMergeAngle(mMesh.faces, mRedirect, mHoleMap, p, r, mTolerance, angle))
                return;
        }
        // If just one of the two is a hole, it becomes p. The splice then shrinks the hole by the
        // face lying in it, and that face's area passes to the hole's outer face.
        if (isHole(mHoleMap, r) && !isHole(mHoleMap, p))
            std::swap(p, r);
        const bool holeP = isHole(mHoleMap, p), holeR = isHole(mHoleMap, r);
        std::vector<Polygon>& faces = mMesh.faces;
        // The union is built beside the two faces and only stored once it is kept, so a merge
        // that is undone copies nothing.
        const Polygon::SharedRun run = faces[p].findSharedRun(faces[r], edge.low);
        // The length counts shared vertices, so 1 or less means that no edge is shared.
        if (run.length <= 1)
            return;
        const auto sizeP = static_cast<std::int64_t>(faces[p].indices.size());
        const auto sizeR = static_cast<std::int64_t>(faces[r].indices.size());
        // Both loops are shared completely and nothing remains. A four-cornered hole filled by a
        // four-cornered face ends here: both are emptied and the measure grows by (4 + 4 - 0) / 2
        // = 4.
        if (run.length == faces[p].indices.size() && run.length == faces[r].indices.size()) {
            faces[p].clear();
        } else {
            Polygon joined = splicedSharedRun(faces[p], faces[r], run);
            computePolygonNormal(mMesh.vertices, &joined.indices, joined.normal);
            // A union whose normal turned against that of p is refused; neither face has been
            // changed yet.
            if (!joined.isEmpty() && Vector3f::dot(faces[p].normal, joined.normal) < 0.0f)
                return;
            // Two half rings that meet at two edges show this case: joining them across one edge
            // leaves the other edge in the loop twice, so both its vertices repeat.
            if (hasRepeatedVertex(joined, mStamps, mEpoch)) {
                if (mPhase == 1)
                    return;
                faces[p] = std::move(joined);
                faces[r].clear();
                splitMerged(p, r, holeP, holeR, sizeP + sizeR);
                return;
            }
            faces[p] = std::move(joined);
        }
        faces[r].clear();
        Polygon& merged = faces[p];
        // Two quads joined into a hexagon give (4 + 4 - 6) / 2 = 1, the one edge that disappeared.
        mMeasure += halfOf(sizeP + sizeR - static_cast<std::int64_t>(merged.indices.size()));
        mTouched.insert(p);
        mTouched.insert(r);
        const bool toOuter = holeP && !holeR;
        if (toOuter) {
            // The hole p only lost area here, so look-ups of r must lead to the face around the
            // hole and not to p.
            if (const auto outer = resolvedOuter(faces, mRedirect, mHoleMap, p))
                mRedirect[r] = *outer;
        } else if (!merged.isEmpty()) {
            mRedirect[r] = p;
        }
    }

    // Phase 2: the merged face p visits a vertex twice; it keeps its outer loop and the loops
    // split off become new faces.
    void splitMerged(std::uint32_t p, std::uint32_t r, bool holeP, bool holeR, std::int64_t savedSizes) {
        std::vector<Polygon>& faces = mMesh.faces;
        std::vector<Polygon> loops;
        extractAndRemoveHoles(mMesh.vertices, faces[p], loops, mRemoveSpikes);
        const auto firstNew = static_cast<std::uint32_t>(faces.size());
        // The new loops go to the end of the face list, where they would fall into the last
        // material range. If that range has another material than p, a new range starting at the
        // first loop is opened before they are added.
        if (!loops.empty() && !mMesh.faceMaterials.empty()) {
            const Material& own = mMesh.getFaceMaterial(p);
            if (!(mMesh.faceMaterials.back() == own)) {
                mMesh.faceMaterials.push_back(own);
                mMesh.faceMaterialStarts.push_back(firstNew);
            }
        }
        // Corners that survive in split-off loops are not counted as removed. Two half rings of 8
        // corners that become loops of 6 and 6 give (16 - 6) / 2 = 5, less 6 / 2 = 3, so 2 for the
        // two edges gone.
        std::int64_t measure = savedSizes - static_cast<std::int64_t>(faces[p].indices.size());
        mMeasure += halfOf(measure);
        std::vector<std::uint32_t> created;
        for (Polygon& loop : loops) {
            mMeasure -= halfOf(static_cast<std::int64_t>(loop.indices.size()));
            created.push_back(static_cast<std::uint32_t>(faces.size()));
            faces.push_back(std::move(loop));
        }
        if (holeP && holeR) {
            // The loops are islands inside the joined hole: earlier new holes of the outer face
            // that lie inside one of them become its holes.
            if (const auto outer = resolvedOuter(faces, mRedirect, mHoleMap, p)) {
                auto found = mNewHoles.find(*outer);
                if (found != mNewHoles.end()) {
                    std::vector<std::uint32_t>& list = found->second;
                    for (std::size_t k = 0; k < list.size();) {
                        const auto hole = resolve(list[k]);
                        std::optional<std::uint32_t> island;
                        if (hole) {
                            // One corner stands for the whole hole. The access needs no size check
                            // because resolve returns only faces that are not empty.
                            const Vector3f& corner = mMesh.vertices[faces[*hole].indices[0]];
                            for (std::uint32_t c : created) {
                                if (isPointInPolygon(mMesh.vertices, faces[c], corner)) {
                                    island = c;
                                    break;
                                }
                            }
                        }
                        if (!island) {
                            ++k;
                            continue;
                        }
                        // The loop moves to a new index and its old slot stays empty. Erasing the
                        // list entry brings the next one to position k, so k is not advanced.
                        const auto moved = static_cast<std::uint32_t>(faces.size());
                        Polygon movedHole = std::move(faces[*hole]);
                        faces[*hole].clear();
                        faces.push_back(std::move(movedHole));
                        list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                        appendToIndexMap(mNewHoles, *island, moved);
                    }
                }
            }
            mRedirect[r] = p;
        } else if (holeP) {
            // The face r cut the hole into parts, as a strip across it does: p keeps one part, the
            // other loops become further holes of the same outer face, and r itself is absorbed by
            // that face.
            const auto outer = resolvedOuter(faces, mRedirect, mHoleMap, p);
            if (outer) {
                for (std::uint32_t c : created)
                    appendToIndexMap(mNewHoles, *outer, c);
                mRedirect[r] = *outer;
            }
        } else {
            // Two ordinary faces closed around a gap, so the split-off loops are holes of the
            // merged face.
            for (std::uint32_t c : created)
                appendToIndexMap(mNewHoles, p, c);
            mRedirect[r] = p;
        }
        mTouched.insert(p);
        mTouched.insert(r);
    }

    // Translates the old hole lists, then in phase 2 the new ones, to the faces that survived.
    // Outer faces that were joined pool their holes under one key, and joined holes resolve to one
    // index, which the search before each insertion keeps from being listed twice. The result
    // replaces the mesh's hole table, from which the next pass builds its map.
    void rebuildHoleTable() {
        const std::vector<Polygon>& faces = mMesh.faces;
        FaceLoopMap table;
        for (const auto& [outer, list] : mHoleMap.holesByOuter) {
            const auto to = resolve(outer);
            if (!to)
                continue;
            for (std::uint32_t h : list) {
                const auto hole = resolve(h);
                if (!hole || *hole == *to)
                    continue;
                std::vector<std::uint32_t>& entries = table[*to];
                if (std::find(entries.begin(), entries.end(), *hole) == entries.end())
                    entries.push_back(*hole);
            }
        }
        if (mPhase == 2) {
            for (const auto& [outer, list] : mNewHoles) {
                const auto to = resolve(outer);
                if (!to)
                    continue;
                for (std::uint32_t h : list) {
                    if (faces[h].isEmpty())
                        continue;
                    // A hole's normal must point against that of its outer face. A loop facing the
                    // same way is emptied instead of being listed.
                    if (Vector3f::dot(faces[h].normal, faces[*to].normal) > 0.0f) {
                        mMesh.faces[h].clear();
                        continue;
                    }
                    std::vector<std::uint32_t>& entries = table[*to];
                    if (std::find(entries.begin(), entries.end(), h) == entries.end())
                        entries.push_back(h);
                }
            }
        }
        std::erase_if(table, [](const auto& entry) { return entry.second.empty(); });
        flattenFaceLoops(table, mMesh.holes);
    }

    Mesh& mMesh;
    // Owned by mergeFaces and kept across passes and phases, since faces emptied in an earlier
    // pass must still resolve.
    MergeRedirectMap& mRedirect;
    float mToleranceDegrees;
    // The same limit in radians, the unit in which facesWithinMergeAngle compares.
    float mTolerance;
    bool mCompareAttributes;
    std::vector<bool>* mSelection;
    bool mRemoveSpikes;
    int mPhase;
    Mesh::HoleMap mHoleMap;
    // Faces changed in this pass, both the survivor and the emptied one.
    std::unordered_set<std::uint32_t> mTouched;
    // Holes created by phase 2 splits in this pass, listed by outer face; mHoleMap does not know
    // them until the table is rebuilt.
    FaceLoopMap mNewHoles;
    std::vector<std::uint32_t> mStamps;
    std::uint32_t mEpoch = 0;
    std::uint64_t mMeasure = 0;
};

} // namespace

// A face that is not empty is returned as it is, without consulting the map. An index out of
// range, or a chain that ends at an empty face, gives no result.
std::optional<std::uint32_t> resolveMergedFace(const std::vector<Mesh::Polygon>& faces,
                                               const MergeRedirectMap& redirect, std::uint32_t face) {
    // Every redirect points at a face that was non-empty when it was made, so a chain is never
    // longer than the face count; the bound only guards against a broken map.
    for (std::size_t steps = 0; face < faces.size() && faces[face].isEmpty() && steps <= faces.size(); ++steps) {
        const auto next = redirect.find(face);
        if (next == redirect.end())
            break;
        face = next->second;
    }
    if (face >= faces.size() || faces[face].isEmpty())
        return std::nullopt;
    return face;
}

// With two faces on the edge they are the pair, unless both are holes of different outer faces.
// With more, only two holes of the same outer face qualify: for the list 4, 5, 8, 9 with just 8
// and 9 being holes of one face, the pair is (8, 9).
std::optional<std::pair<std::uint32_t, std::uint32_t>> getEdgeFacePair(const std::vector<Mesh::Polygon>& faces,
                                                                       const MeshEdges::Edge& edge,
                                                                       const Mesh::HoleMap& holeMap,
                                                                       const MergeRedirectMap& redirect) {
    const std::vector<std::uint32_t>& list = edge.faces;
    if (list.size() < 2)
        return std::nullopt;
    const auto outerOf = [&](std::uint32_t hole) { return resolvedOuter(faces, redirect, holeMap, hole); };
    if (list.size() == 2) {
        const std::uint32_t f0 = list[0], f1 = list[1];
        if (isHole(holeMap, f0) && isHole(holeMap, f1) && outerOf(f0) != outerOf(f1))
            return std::nullopt;
        return std::make_pair(f0, f1);
    }
    std::vector<std::uint32_t> holesOfEdge;
    for (std::uint32_t f : list) {
        if (isHole(holeMap, f))
            holesOfEdge.push_back(f);
    }
    if (holesOfEdge.size() != 2 || outerOf(holesOfEdge[0]) != outerOf(holesOfEdge[1]))
        return std::nullopt;
    return std::make_pair(holesOfEdge[0], holesOfEdge[1]);
}

// Two holes pass whatever the tolerance, even a negative one. A single hole is judged by its outer
// face's normal, because its own points the other way. The comparison is strict, so an angle equal
// to the tolerance fails, and so does NaN.
bool facesWithinMergeAngle(const std::vector<Mesh::Polygon>& faces, const MergeRedirectMap& redirect,
                           const Mesh::HoleMap& holeMap, std::uint32_t p, std::uint32_t r, float toleranceRadians,
                           float& angle) {
    angle = 0.0f;
    const bool holeP = isHole(holeMap, p), holeR = isHole(holeMap, r);
    if (holeP && holeR)
        return true;
    if (toleranceRadians < 0.0f)
        return false;
    if (holeP) {
        if (const auto outer = resolvedOuter(faces, redirect, holeMap, p))
            p = *outer;
    }
    if (holeR) {
        if (const auto outer = resolvedOuter(faces, redirect, holeMap, r))
            r = *outer;
    }
    angle = angleBetween(faces[p].normal, faces[r].normal);
    return angle < toleranceRadians;
}

std::vector<std::uint32_t> collectMergeEdges(const Mesh& mesh, const MeshEdges& edges, const Mesh::HoleMap& holeMap,
                                             const MergeRedirectMap& redirect, float toleranceDegrees,
                                             bool compareAttributes) {
    const std::vector<MeshEdges::Edge>& all = edges.getEdges();
    std::vector<std::uint32_t> out;
    // From 180 degrees on, neither angles nor corner attributes are looked at, and the edges keep
    // their original order.
    if (toleranceDegrees >= 180.0f) {
        for (std::size_t e = 0; e < all.size(); ++e) {
            if (getEdgeFacePair(mesh.faces, all[e], holeMap, redirect))
                out.push_back(static_cast<std::uint32_t>(e));
        }
        return out;
    }
    MergeEdgeAngles angles;
    const float tolerance = toleranceDegrees * DEG_TO_RAD_F;
    for (std::size_t e = 0; e < all.size(); ++e) {
        const auto pair = getEdgeFacePair(mesh.faces, all[e], holeMap, redirect);
        if (!pair)
            continue;
        float angle = 0.0f;
        if (!facesWithinMergeAngle(mesh.faces, redirect, holeMap, pair->first, pair->second, tolerance, angle))
            continue;
        if (compareAttributes) {
            const Polygon& p = mesh.faces[pair->first];
            const Polygon& r = mesh.faces[pair->second];
            bool equal = true;
            // The attributes must agree at both ends of the edge; an end missing from either face
            // counts as a mismatch.
            for (std::uint32_t v : {all[e].low, all[e].high}) {
                const std::size_t i = cornerOf(p, v), j = cornerOf(r, v);
                equal = equal && i < p.indices.size() && j < r.indices.size() &&
                        mesh.cornerAttributesMatch(pair->first, pair->second, i, j);
            }
            if (!equal)
                continue;
        }
        angles.emplace(angle, static_cast<std::uint32_t>(e));
    }
    return orderMergeEdges(angles);
}

// Flattest edges come first, but angles within about 0.00175 radians of a run's first angle count
// as equal and are ordered by edge index. Angles 0, 0.001 and 0.002 for edges 9, 4 and 1 give 4,
// 9, 1. Each run advances because its first angle lies below its own limit, which requires angles
// that are not NaN.
std::vector<std::uint32_t> orderMergeEdges(const MergeEdgeAngles& angles) {
    std::vector<std::uint32_t> out;
    out.reserve(angles.size());
    for (auto it = angles.begin(); it != angles.end();) {
        const float limit = it->first + 0.0017453292f;
        const std::size_t runStart = out.size();
        for (; it != angles.end() && it->first < limit; ++it)
            out.push_back(it->second);
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(runStart), out.end());
    }
    return out;
}

namespace mesh {

std::uint64_t mergeFaces(Mesh& mesh, float angleDegrees, bool compareAttributes, bool keepEmptyFaces,
                         std::vector<bool>* selection, bool removeSpikes) {
    auto& faces = mesh.faces;
    auto& holes = mesh.holes;
    // Both early returns leave the mesh untouched, including any empty faces and unused vertices.
    if (faces.size() < 2)
        return 0;
    // A negative angle rules out every pair except two holes, so without holes there is nothing to
    // do.
    if (angleDegrees < 0.0f && holes.empty())
        return 0;
    MergeRedirectMap redirect;
    std::uint64_t total = 0;
    for (int phase = 1; phase <= 2; ++phase) {
        for (;;) {
            MergePass pass(mesh, redirect, angleDegrees, compareAttributes, selection, removeSpikes, phase);
            const std::uint64_t measure = pass.run();
            // A pass without gain ends the phase. Phase 2 starts only when phase 1 can join no
            // more, and its results are not handed back to phase 1.
            if (measure == 0)
                break;
            total += measure;
        }
    }
    mesh.resetCache();
    // Removing faces renumbers them, which would break the indices held in the redirect map, so it
    // has to wait until the last pass is over.
    if (!keepEmptyFaces) {
        mesh::removeEmptyFaces(mesh);
        mesh::removeUnusedVertices(mesh, selection);
    }
    if (angleDegrees >= 0.0f)
        separateHoleVertices(mesh, selection);
    return total;
}

} // namespace mesh

} // namespace util
