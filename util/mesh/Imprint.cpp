/*
 * Cuts the faces of a mesh along the planes of a cutter's faces, drops the pieces inside the
 * cutter and puts the rest back as faces with a new hole table. imprint runs imprintFace on each
 * face that was there at the start, then merges, thins out and renumbers what the cuts left. Holes
 * are handled with their outer face: those the cutter touches are extruded to prisms that cut the
 * face too, the others are handed to the piece around them. The distance caches, one per cutter
 * face, and the collected hole lists are shared by these calls.
 */
#include "util/mesh/Imprint.h"

#include "util/MeshEdges.h"
#include "util/PointInsideTriangleMesh.h"
#include "util/PolygonPredicates.h"
#include "util/TriangleMesh.h"
#include "util/Triangulator.h"
#include "util/mesh/CutByField.h"
#include "util/mesh/FaceCleanup.h"
#include "util/mesh/FaceCut.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/PieceVertices.h"
#include "util/mesh/SingleFaceMeshes.h"
#include "util/mesh/StraightVertices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

namespace util::mesh {

namespace {

// A vertex this close to a cutter edge counts as lying on it.
constexpr float EDGE_TOLERANCE = 8e-4f;
// Three times EDGE_TOLERANCE: how far from a hole corner the vertex taking over its mark may lie.
constexpr double HOLE_CORNER_REACH = 0.0024;
constexpr float STRAIGHT_DEGREES = 2.0f;

// Three floats per vertex, so vertex 2 starts at element 6.
std::vector<float> flatPositions(const std::vector<Vector3f>& vertices) {
    std::vector<float> out;
    out.reserve(3 * vertices.size());
    for (const Vector3f& v : vertices) {
        out.push_back(v.x);
        out.push_back(v.y);
        out.push_back(v.z);
    }
    return out;
}

// The triangles of a closed mesh, indexing a copy of its vertices.
std::shared_ptr<TriangleMesh> closedTriangles(Triangulator& triangulator, const Mesh& mesh) {
    return triangulator.triangulateFace(mesh, flatPositions(mesh.vertices), 0);
}

// The mean of the corners, not of the area, so for a bent piece it can lie outside. Without
// corners the divisor 1 avoids 0 / 0 and the result is the origin, which callers must not take for
// a real point.
Vector3f cornerCentroid(const std::vector<Vector3f>& vertices, const Mesh::Polygon& piece) {
    double x = 0, y = 0, z = 0;
    for (std::uint32_t v : piece.indices) {
        x += vertices[v].x;
        y += vertices[v].y;
        z += vertices[v].z;
    }
    const double n = piece.indices.empty() ? 1.0 : double(piece.indices.size());
    return {float(x / n), float(y / n), float(z / n)};
}

double distance(const Vector3f& a, const Vector3f& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Unmarks the marked vertices lying on an edge of the cutter: they are real corners of the cut
// outline, not straight vertices.
void unmarkCutterEdgeVertices(const Mesh& cutter, const std::vector<Vector3f>& vertices, std::vector<bool>& marks) {
    // The marked vertices are collected once, so the loop over the edges need not walk the whole
    // vertex list each time.
    std::vector<std::uint32_t> marked;
    for (std::uint32_t v = 0; v < marks.size(); ++v) {
        if (marks[v])
            marked.push_back(v);
    }
    const MeshEdges edges(cutter);
    for (const MeshEdges::Edge& e : edges.getEdges()) {
        const Vector3f& u = cutter.vertices.at(e.low);
        const Vector3f& w = cutter.vertices.at(e.high);
        Vector3f d{w.x - u.x, w.y - u.y, w.z - u.z};
        float length = 0;
        Vector3f::normalizeGetLength(d, length);
        const Vector3f end{u.x + d.x * length, u.y + d.y * length, u.z + d.z * length};
        for (std::uint32_t v : marked) {
            if (!marks[v])
                continue;
            const Vector3f& p = vertices[v];
            const double qx = double(p.x) - u.x, qy = double(p.y) - u.y, qz = double(p.z) - u.z;
            // t is how far along the edge the vertex lies; what remains after taking t * d away is
            // its offset from the edge's line.
            const double t = qx * d.x + qy * d.y + qz * d.z;
            const double px = qx - t * d.x, py = qy - t * d.y, pz = qz - t * d.z;
            // The line has no ends, so both end distances limit the match to the edge. On an edge
            // of length 10, a vertex at t = 4 and 0.0005 off the line is unmarked; one at t = 12
            // is 12 from u and keeps its mark.
            if (std::sqrt(px * px + py * py + pz * pz) <= EDGE_TOLERANCE && distance(p, u) <= length &&
                distance(p, end) <= length)
                marks[v] = false;
        }
    }
}

// A marked hole corner hands its mark to the first unmarked vertex close to it, so the
// straight-vertex pass looks at the corner the hole touches instead.
void moveHoleCornerMarks(const Mesh& mesh, std::vector<bool>& marks) {
    std::set<std::uint32_t> holeVertices;
    const Mesh::HoleMap holeMap(mesh.holes);
    for (const auto& [hole, outer] : holeMap.outerByHole) {
        (void)outer;
        if (hole < mesh.faces.size())
            holeVertices.insert(mesh.faces[hole].indices.begin(), mesh.faces[hole].indices.end());
    }
    // Searching from index 0 finds the mesh's older vertices before those the cuts added. A corner
    // with nothing unmarked in reach keeps its mark.
    for (std::uint32_t v : holeVertices) {
        if (v >= marks.size() || !marks[v])
            continue;
        for (std::uint32_t k = 0; k < marks.size(); ++k) {
            if (!marks[k] && distance(mesh.vertices[k], mesh.vertices[v]) <= HOLE_CORNER_REACH) {
                marks[k] = true;
                marks[v] = false;
                break;
            }
        }
    }
}

// Cuts the pieces by the planes of the prism's faces with a field that holds the distances of
// the pieces' own corners only (the cut reads no other entry), so a prism costs what its pieces
// cost, not what the target's vertex list costs. The values are those a fresh cache would hold.
void cutPiecesByPrismFaces(Mesh& target, std::vector<Mesh::Polygon>& pieces, const Mesh& prism, float tolerance,
                           std::vector<float>& field) {
    std::vector<Mesh::Polygon> next;
    for (const Mesh::Polygon& f : prism.faces) {
        if (f.indices.empty())
            continue;
        const Vector3f& normal = f.normal;
        // The plane is given by the face's stored normal and its first corner, so value is the
        // signed distance when that normal has unit length.
        const Vector3f& origin = prism.vertices.at(f.indices.front());
        const float d = -Vector3f::dot(normal, origin);
        // Grown anew for each prism face, because the cut before may have added vertices. Entries
        // of vertices outside the pieces can be left over from an earlier plane.
        field.resize(target.vertices.size());
        for (const Mesh::Polygon& piece : pieces) {
            for (std::uint32_t v : piece.indices) {
                const float value = Vector3f::dot(normal, target.vertices[v]) + d;
                // Snapping to exactly 0 puts a corner on the plane: with a tolerance of 0.001, a
                // distance of 0.0004 becomes 0 and makes no sliver.
                field[v] = std::fabs(value) < tolerance ? 0.0f : value;
            }
        }
        next.clear();
        for (const Mesh::Polygon& piece : pieces)
            cutPiece(target, piece, field, next);
        // The next plane cuts what this one left, so the pieces get finer from face to face.
        pieces.swap(next);
    }
}

// Re-points the pieces at a list of just the vertices they use, in index order; firstNew becomes
// the number of those below it.
std::vector<Vector3f> gatherPieceVertices(const std::vector<Vector3f>& vertices, std::vector<Mesh::Polygon>& pieces,
                                          std::uint32_t& firstNew) {
    std::vector<std::uint32_t> used;
    for (const Mesh::Polygon& p : pieces)
        used.insert(used.end(), p.indices.begin(), p.indices.end());
    // Index order keeps old vertices in front of new ones, so one number can still divide them.
    // Pieces using 3, 7 and 12 with firstNew = 10 are renumbered 0, 1 and 2, and firstNew becomes
    // 2.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::vector<Vector3f> out;
    out.reserve(used.size());
    for (std::uint32_t v : used)
        out.push_back(vertices.at(v));
    for (Mesh::Polygon& p : pieces) {
        for (std::uint32_t& v : p.indices)
            v = static_cast<std::uint32_t>(std::lower_bound(used.begin(), used.end(), v) - used.begin());
    }
    firstNew = static_cast<std::uint32_t>(std::lower_bound(used.begin(), used.end(), firstNew) - used.begin());
    return out;
}

} // namespace

// The planes reach beyond the cutter's faces, so a piece may be split far from the cutter. In
// return a finished piece lies on one side of each plane, within the tolerance, and
// removePiecesInside can judge it by a single point. The caches must belong to this cutter and
// this mesh, since they are carried from call to call.
void cutPiecesByMeshFaces(Mesh& mesh, std::vector<Mesh::Polygon>& pieces, const Mesh& cutter,
                          std::vector<std::vector<float>>& caches, float tolerance) {
    std::vector<Mesh::Polygon> next;
    for (std::size_t f = 0; f < cutter.faces.size() && f < caches.size(); ++f) {
        mesh::updateFacePlaneDistances(mesh, caches[f], cutter, f, tolerance);
        if (caches[f].size() < mesh.vertices.size())
            continue; // a cutter face without corners has no plane
        next.clear();
        for (const Mesh::Polygon& piece : pieces)
            cutPiece(mesh, piece, caches[f], next);
        pieces.swap(next);
    }
}

// Closes the gaps in place and keeps the order of the remaining pieces. Callers compare the number
// of pieces before and after to learn whether the volume took anything.
void removePiecesInside(const Mesh& mesh, const TriangleMesh& triangles, std::vector<Mesh::Polygon>& pieces) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Vector3f c = cornerCentroid(mesh.vertices, pieces[i]);
        const float point[3] = {c.x, c.y, c.z};
        // A piece without corners has no centroid; it stays.
        if (pieces[i].indices.empty() || !isPointInsideTriangleMesh(point, triangles.vertices, triangles.indices)) {
            if (kept != i)
                pieces[kept] = std::move(pieces[i]);
            ++kept;
        }
    }
    pieces.resize(kept);
}

// Returns the common result of the faces, or Cut when they differ. A mesh without vertices is
// Removed at once and left as it is. The hole table is replaced in the Cut case only; until then
// the faces' hole lists wait in newHoles.
ImprintResult imprint(Mesh& mesh, const Mesh& cutter, const ImprintParams& params) {
    std::vector<Vector3f>& vertices = mesh.vertices;
    std::vector<Mesh::Polygon>& faces = mesh.faces;
    std::vector<std::uint32_t>& holes = mesh.holes;
    if (vertices.empty())
        return ImprintResult::Removed;
    Triangulator triangulator;
    const std::shared_ptr<TriangleMesh> cutterTriangles = closedTriangles(triangulator, cutter);
    std::vector<std::vector<float>> caches(cutter.faces.size());
    const Mesh::HoleMap holeMap(holes);
    FaceHoleLists newHoles;
    // Vertices from v0 on come from the cuts. The counts of normals and coordinates are kept to
    // take back what discarded cuts add.
    const auto v0 = static_cast<std::uint32_t>(vertices.size());
    const std::size_t normalCount = mesh.normals.size();
    std::array<std::size_t, UV_SET_COUNT> uvCounts{};
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s)
        uvCounts[s] = mesh.uvSets[s].size();
    if (faces.empty()) {
        mesh::removeEmptyFaces(mesh);
        mesh::removeUnusedVertices(mesh);
        return ImprintResult::Removed;
    }

    // Taken before the loop, because imprintFace appends pieces to faces and those must not be cut
    // again.
    const std::size_t faceCount = faces.size();
    ImprintResult result = ImprintResult::Unchanged;
    for (std::size_t i = 0; i < faceCount; ++i) {
        const ImprintResult r =
            imprintFace(mesh, i, cutter, *cutterTriangles, caches, holeMap, triangulator, newHoles, params);
        // One face Removed and the next Unchanged gives Cut, although neither was cut itself: the
        // mesh as a whole has changed.
        if (i == 0)
            result = r;
        else if (r != result)
            result = ImprintResult::Cut;
    }

    if (result == ImprintResult::Cut) {
        // The table is written while emptied faces still hold their places, since newHoles uses
        // those indices, and before moveHoleCornerMarks, which reads it.
        holes.clear();
        for (const auto& [outer, list] : newHoles) {
            if (list.empty())
                continue;
            holes.push_back(outer);
            holes.insert(holes.end(), list.begin(), list.end());
            holes.push_back(HOLE_GROUP_END);
        }
        const std::size_t merged = util::mesh::mergePieceVertices(v0, vertices, caches, faces, false);
        // Sized after the merge, to fit the vertex list it leaves. The marks name the candidates
        // for removal: vertices from the cuts, less the corners the cutter's edges made.
        std::vector<bool> marks(vertices.size(), false);
        for (std::size_t v = v0; v < marks.size(); ++v)
            marks[v] = true;
        unmarkCutterEdgeVertices(cutter, vertices, marks);
        if (!holes.empty())
            moveHoleCornerMarks(mesh, marks);
        const std::size_t straight = util::mesh::removeStraightVertices(mesh, STRAIGHT_DEGREES, true, &marks, false);
        const std::size_t unused = mesh::removeUnusedVertices(mesh);
        mesh::removeEmptyFaces(mesh);
        // Face normals are worked out again only if corners were merged or dropped.
        if (merged > 0 || straight > 0 || unused > 0)
            mesh::updateFaceNormals(mesh);
        mesh.resetCache();
        return ImprintResult::Cut;
    }
    if (result == ImprintResult::Removed) {
        mesh::removeEmptyFaces(mesh);
        mesh::removeUnusedVertices(mesh);
        return ImprintResult::Removed;
    }
    // Every cut was discarded: the normals and coordinates they made are referenced by nothing.
    mesh.normals.resize(normalCount);
    for (std::size_t s = 0; s < UV_SET_COUNT; ++s)
        mesh.uvSets[s].resize(uvCounts[s]);
    // The vertices of the discarded cuts go here too, as no face refers to them.
    mesh::removeUnusedVertices(mesh);
    return ImprintResult::Unchanged;
}

// Nothing in faces or newHoles changes until it is clear that the cutter takes part of the face;
// an early return therefore leaves at most unused vertices, normals and coordinates behind. The
// caches must have one entry per cutter face.
ImprintResult imprintFace(Mesh& mesh, std::size_t face, const Mesh& cutter, const TriangleMesh& cutterTriangles,
                          std::vector<std::vector<float>>& caches, const Mesh::HoleMap& holeMap,
                          Triangulator& triangulator, FaceHoleLists& newHoles, const ImprintParams& params) {
    using Polygon = Mesh::Polygon;
    using HoleMap = Mesh::HoleMap;
    std::vector<Vector3f>& vertices = mesh.vertices;
    std::vector<Polygon>& faces = mesh.faces;
    const float tolerance = params.tolerance;
    const auto a = static_cast<std::uint32_t>(face);
    // A hole is dealt with when its outer face is.
    if (holeMap.getOuter(a) >= 0)
        return ImprintResult::Unchanged;
    // Divides the vertices before this face's cuts from those they make; earlier faces may have
    // added some below it.
    const auto firstNew = static_cast<std::uint32_t>(vertices.size());
    const std::size_t faceCount = faces.size();
    const std::vector<std::uint32_t>* ownHoles = holeMap.getHoles(a);
    // imprint rebuilds the table from newHoles, so a face that stays must hand in its holes, or
    // they would turn into faces of their own.
    const auto recordOwnHoles = [&] {
        if (ownHoles && !ownHoles->empty())
            newHoles[a] = *ownHoles;
    };

    struct Prism {
        std::unique_ptr<Mesh> mesh;
        std::shared_ptr<TriangleMesh> triangles;
    };
    std::vector<Prism> prisms;
    std::vector<std::uint32_t> affected;
    std::vector<std::pair<std::uint32_t, Vector3f>> untouched;
    if (ownHoles) {
        for (std::uint32_t h : *ownHoles) {
            // A copy of the hole is cut as a trial; the face itself keeps its corners, which the
            // prism below needs.
            std::vector<Polygon> pieces{faces[h]};
            cutPiecesByMeshFaces(mesh, pieces, cutter, caches, tolerance);
            const std::size_t cutCount = pieces.size();
            removePiecesInside(mesh, cutterTriangles, pieces);
            // Losing a piece to the cutter is the plainest contact. Otherwise the corners are
            // searched for a cut vertex, or an old one with distance 0 to a cutter plane.
            bool touched = pieces.size() != cutCount;
            for (std::size_t p = 0; p < pieces.size() && !touched; ++p) {
                for (std::uint32_t v : pieces[p].indices) {
                    // A vertex made by the cut lies on a cutter plane.
                    if (v >= firstNew) {
                        touched = true;
                        break;
                    }
                    for (const std::vector<float>& cache : caches) {
                        if (v < cache.size() && cache[v] == 0.0f) {
                            touched = true;
                            break;
                        }
                    }
                    if (touched)
                        break;
                }
            }
            if (!touched) {
                // With no piece lost and no new vertex, the front piece is the hole as it was; its
                // centroid will find the piece that takes it over.
                untouched.emplace_back(h, cornerCentroid(vertices, pieces.front()));
                continue;
            }
            if (!pieces.empty()) {
                // Aside from the target: its own vertices stay as they are.
                std::uint32_t localFirst = firstNew;
                std::vector<Vector3f> scratch = gatherPieceVertices(vertices, pieces, localFirst);
                // The caches describe the mesh's vertex list, not the scratch list, so the merge
                // gets an empty set.
                std::vector<std::vector<float>> noCaches;
                util::mesh::mergePieceVertices(localFirst, scratch, noCaches, pieces, true);
                std::vector<std::uint32_t> pieceHoles;
                if (!pieces.empty())
                    util::mesh::rebuildPiecesWithHoles(scratch, pieces, pieceHoles);
                // Rejoined, the parts of the hole outside the cutter surround an opening, so the
                // cutter passes within the hole and the face keeps its shape.
                if (!pieceHoles.empty()) {
                    // The cutter lies inside the hole without touching it.
                    recordOwnHoles();
                    return ImprintResult::Unchanged;
                }
            }
            Prism prism;
            // Has to come before the hole's face is cleared further down.
            prism.mesh =
                util::mesh::extrudeFaceToPrism(mesh, h, params.direction, params.offsetBottom, params.offsetTop);
            prism.triangles = closedTriangles(triangulator, *prism.mesh);
            prisms.push_back(std::move(prism));
            affected.push_back(h);
        }
    }

    std::vector<Polygon> pieces{faces[a]};
    cutPiecesByMeshFaces(mesh, pieces, cutter, caches, tolerance);
    // The face's outline covers its holes as if filled; cutting along the prisms separates those
    // areas, so they can be dropped as pieces.
    if (!prisms.empty()) {
        std::vector<float> field;
        for (const Prism& prism : prisms)
            cutPiecesByPrismFaces(mesh, pieces, *prism.mesh, tolerance, field);
    }
    // Counted after the prism cuts, so a difference means that the cutter took something and not
    // that a hole split the face.
    const std::size_t cutCount = pieces.size();
    removePiecesInside(mesh, cutterTriangles, pieces);
    if (pieces.size() == cutCount) {
        recordOwnHoles();
        return ImprintResult::Unchanged;
    }
    // These holes become part of the new outlines. They are emptied, not erased, so other indices
    // keep their meaning.
    for (std::uint32_t h : affected)
        faces[h].clear();
    if (pieces.empty()) {
        faces[a].clear();
        return ImprintResult::Removed;
    }
    // Takes out the areas of the touched holes. It comes after the comparison above, where they
    // would pass for a cut.
    for (const Prism& prism : prisms)
        removePiecesInside(mesh, *prism.triangles, pieces);
    util::mesh::mergePieceVertices(firstNew, vertices, caches, pieces, true);
    if (pieces.empty()) {
        faces[a].clear();
        return ImprintResult::Removed;
    }

    std::vector<std::uint32_t> pieceHoles;
    util::mesh::rebuildPiecesWithHoles(vertices, pieces, pieceHoles);
    if (pieces.size() > 1 && !mesh.faceMaterials.empty()) {
        // The appended pieces keep the material of the face they came from.
        const Material own = mesh.getFaceMaterial(a);
        // Each start opens a run of faces with one material. A new run from faceCount on is needed
        // only when the last run's material differs from this face's.
        if (!(mesh.faceMaterials.back() == own)) {
            mesh.faceMaterials.push_back(own);
            mesh.faceMaterialStarts.push_back(static_cast<std::uint32_t>(faceCount));
        }
    }
    // Piece 0 takes the place of the cut face, the others go to the end: with 10 faces and a = 4,
    // pieces 0, 1 and 2 become faces 4, 10 and 11. The pushes at the end must keep this order.
    const auto faceOfPiece = [&](std::size_t p) { return p == 0 ? a : static_cast<std::uint32_t>(faceCount + p - 1); };
    const HoleMap rebuiltHoles(pieceHoles);
    std::vector<bool> placed(untouched.size(), false);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const std::uint32_t g = faceOfPiece(p);
        if (const std::vector<std::uint32_t>* list = rebuiltHoles.getHoles(static_cast<std::uint32_t>(p))) {
            for (std::uint32_t s : *list) {
                // Piece 0 stands in for the outer face and is not listed as a hole.
                if (s != 0 && s < pieces.size())
                    newHoles[g].push_back(faceOfPiece(s));
            }
        }
        // A piece that is itself a hole cannot take over an untouched one.
        if (rebuiltHoles.getOuter(static_cast<std::uint32_t>(p)) >= 0)
            continue;
        for (std::size_t k = 0; k < untouched.size(); ++k) {
            // placed gives each hole to one piece at most, even if its centroid lies in several.
            if (!placed[k] && isPointInPolygon(vertices, pieces[p], untouched[k].second)) {
                newHoles[g].push_back(untouched[k].first);
                placed[k] = true;
            }
        }
    }
    // A hole whose corner centroid misses every piece (a bent hole can have it outside itself)
    // goes to the piece holding its first corner rather than turning into a face.
    for (std::size_t k = 0; k < untouched.size(); ++k) {
        const Polygon& hole = faces[untouched[k].first];
        if (placed[k] || hole.indices.empty())
            continue;
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            if (rebuiltHoles.getOuter(static_cast<std::uint32_t>(p)) < 0 &&
                isPointInPolygon(vertices, pieces[p], vertices[hole.indices.front()])) {
                newHoles[faceOfPiece(p)].push_back(untouched[k].first);
                placed[k] = true;
                break;
            }
        }
    }
    // Comes last, since the searches above still read the pieces' corners, which are moved away
    // here.
    faces[a] = std::move(pieces.front());
    for (std::size_t p = 1; p < pieces.size(); ++p)
        faces.push_back(std::move(pieces[p]));
    return ImprintResult::Cut;
}

} // namespace util::mesh
