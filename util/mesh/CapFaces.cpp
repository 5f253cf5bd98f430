// Cap faces closing a cut.
#include "util/mesh/CapFaces.h"

#include "util/CapFaces.h"

#include "util/PolygonMath.h"
#include "util/PolygonPredicates.h"
#include "util/mesh/CutByField.h"

#include <algorithm>

namespace util {

namespace {

constexpr double SMALLEST_CAP_AREA = 1e-6;

// A vertex past the end of the flags counts as not flagged.
bool flagged(const std::vector<bool>& flags, std::uint32_t v) {
    return v < flags.size() && flags[v];
}

// Looks at the listed faces, or at every face when faceList is null. The edges are stored reversed
// because two faces of a consistently oriented mesh run along their shared edge in opposite
// directions: a triangle 4, 7, 9 with 4 and 7 flagged gives the edge from 7 to 4, ready for the
// cap's outline.
void collectEdges(const std::vector<Mesh::Polygon>& faces, const std::vector<std::uint32_t>* faceList,
                  const std::vector<bool>& flags, std::list<DirectedEdge>& out) {
    const auto collect = [&](const Mesh::Polygon& f) {
        const std::size_t n = f.indices.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t a = f.indices[i];
            const std::uint32_t b = f.indices[(i + 1) % n];
            if (flagged(flags, a) && flagged(flags, b))
                out.push_back({b, a});
        }
    };
    if (faceList) {
        for (std::uint32_t k : *faceList) {
            if (k < faces.size())
                collect(faces[k]);
        }
    } else {
        for (const Mesh::Polygon& f : faces)
            collect(f);
    }
}

double dot(const Vector3f& a, const Vector3f& b) {
    return Vector3f::dot(a, b);
}

} // namespace

void mesh::collectFlaggedEdges(const Mesh& mesh, const std::vector<std::uint32_t>& faceList,
                               const std::vector<bool>& flags, std::list<DirectedEdge>& out) {
    out.clear();
    collectEdges(mesh.faces, &faceList, flags, out);
}

void mesh::collectEdgesInFacePlane(const Mesh& mesh, const Mesh& other, std::size_t face, std::list<DirectedEdge>& out,
                                   float tolerance) {
    out.clear();
    const Mesh::Polygon& f = other.faces.at(face);
    if (f.indices.empty())
        return;
    const Vector3f& n = f.normal;
    const float plane[4] = {n.x, n.y, n.z, -Vector3f::dot(n, other.vertices.at(f.indices.front()))};
    std::vector<float> distances;
    mesh::getPlaneDistances(mesh, distances, plane, tolerance);
    std::vector<bool> flags(distances.size());
    // The tolerance has been handed to getPlaneDistances; here just an exact zero counts as lying
    // in the plane.
    for (std::size_t i = 0; i < distances.size(); ++i)
        flags[i] = distances[i] == 0.0f;
    collectEdges(mesh.faces, nullptr, flags, out);
}

void mesh::collectEdgesInPlane(const Mesh& mesh, const Vector3f& normal, const Vector3f& point,
                               std::vector<DirectedEdge>& out, float tolerance) {
    out.clear();
    const float plane[4] = {normal.x, normal.y, normal.z, -Vector3f::dot(normal, point)};
    std::vector<float> distances;
    mesh::getPlaneDistances(mesh, distances, plane, tolerance);
    for (const Mesh::Polygon& f : mesh.faces) {
        const std::size_t n = f.indices.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t a = f.indices[i];
            const std::uint32_t b = f.indices[(i + 1) % n];
            if (distances.at(a) == 0.0f && distances.at(b) == 0.0f)
                out.push_back({a, b});
        }
    }
}

// Consumes the caller's edges chain by chain and appends the loops it finds. Splicing moves list
// nodes, so no edge is copied. Each round uses up a chain of at least one edge, so the search ends
// even though edges cut off a chain go back to the list. Fewer than three edges cannot enclose an
// area and are discarded at once.
void extractEdgeLoops(std::list<DirectedEdge>& edges, std::vector<EdgeLoop>& loops) {
    if (edges.size() <= 2) {
        edges.clear();
        return;
    }
    while (!edges.empty()) {
        EdgeLoop chain;
        chain.splice(chain.end(), edges, edges.begin());
        bool closed = chain.back().to == chain.front().from;
        // Forward: extend at the end; a chain that runs into itself keeps the closed part.
        while (!closed) {
            const auto next = std::find_if(edges.begin(), edges.end(),
                                           [&](const DirectedEdge& e) { return e.from == chain.back().to; });
            if (next == edges.end())
                break;
            chain.splice(chain.end(), edges, next);
            const std::uint32_t end = chain.back().to;
            // The search starts at the second edge, since meeting the first is the plain closure
            // tested below. From 1-2, 2-3, 3-4, 4-2 the edge 1-2 goes back for a later chain, and
            // 2-3, 3-4, 4-2 is left as a closed loop.
            const auto inner = std::find_if(std::next(chain.begin()), chain.end(),
                                            [&](const DirectedEdge& e) { return e.from == end; });
            if (inner != chain.end())
                edges.splice(edges.begin(), chain, chain.begin(), inner);
            closed = chain.back().to == chain.front().from;
        }
        // Backward: extend at the front.
        while (!closed) {
            const auto previous = std::find_if(edges.begin(), edges.end(),
                                               [&](const DirectedEdge& e) { return e.to == chain.front().from; });
            if (previous == edges.end())
                break;
            chain.splice(chain.begin(), edges, previous);
            const std::uint32_t start = chain.front().from;
            const auto closing =
                std::find_if(chain.begin(), chain.end(), [&](const DirectedEdge& e) { return e.to == start; });
            // Here the tail behind the closing edge is cut off: in 2-5, 5-1, 1-2, 2-3 the new
            // start 2 is reached by 1-2, so 2-3 is returned.
            if (closing != chain.end()) {
                edges.splice(edges.begin(), chain, std::next(closing), chain.end());
                closed = true;
            }
        }
        // Open chains and loops of one or two edges are dropped here together with their edges.
        if (closed && chain.size() > 2)
            loops.push_back(std::move(chain));
    }
}

void mesh::addCapFaces(Mesh& mesh, std::list<DirectedEdge>& edges) {
    // Faces from this index on are the new caps; older faces take no part in the hole search.
    const auto first = static_cast<std::uint32_t>(mesh.faces.size());
    std::vector<EdgeLoop> loops;
    extractEdgeLoops(edges, loops);
    for (const EdgeLoop& loop : loops) {
        Mesh::Polygon cap;
        cap.indices.reserve(loop.size());
        for (const DirectedEdge& e : loop)
            cap.indices.push_back(e.from);
        cap.edgeNormals = false;
        computePolygonNormal(mesh.vertices, &cap.indices, cap.normal);
        // One normal serves the whole cap, so its corners share one index, which is the table size
        // read before the push.
        if (!mesh.normals.empty()) {
            cap.normalIndices.assign(cap.indices.size(), static_cast<std::uint32_t>(mesh.normals.size()));
            mesh.normals.push_back(cap.normal);
        }
        // Sets in use get one zero coordinate shared by the cap's corners; empty sets stay empty.
        for (std::size_t s = 0; s < UV_SET_COUNT; ++s) {
            if (mesh.uvSets[s].empty())
                continue;
            cap.uvIndices[s].assign(cap.indices.size(), static_cast<std::uint32_t>(mesh.uvSets[s].size()));
            mesh.uvSets[s].push_back(Vector2f{0, 0});
        }
        if (computePolygonArea(mesh.vertices, cap.indices, cap.normal) < SMALLEST_CAP_AREA)
            continue;
        mesh.faces.push_back(std::move(cap));
    }
    if (mesh.faces.size() > first + 1)
        addNestedHoles(mesh.faces, first, mesh.vertices, mesh.holes);
}

// Maps an outer face to the faces inside it at any depth; a face that holds none gets no entry.
// Outlines that cross or have coincident vertices count as separate. Pairs are compared one by
// one, so the cost grows with the square of the face count.
void buildFaceContainment(const std::vector<Mesh::Polygon>& faces, std::uint32_t first,
                          const std::vector<Vector3f>& vertices, FaceContainment& out) {
    out.clear();
    const auto cleanlyInside = [&](std::uint32_t inner, std::uint32_t outer) {
        return !polygonHasVertexOutside(vertices, faces, inner, outer) &&
               !haveCoincidentVertices(vertices, faces[outer], faces[inner]) &&
               !haveCrossingEdges(vertices, faces[outer], faces[inner]);
    };
    const auto count = static_cast<std::uint32_t>(faces.size());
    for (std::uint32_t j = first; j < count; ++j) {
        for (std::uint32_t k = j + 1; k < count; ++k) {
            if (cleanlyInside(k, j))
                out[j].insert(k);
            else if (cleanlyInside(j, k))
                out[k].insert(j);
        }
    }
}

void sortByContainedCount(const FaceContainment& containment, std::vector<std::uint32_t>& out) {
    out.clear();
    for (const auto& entry : containment)
        out.push_back(entry.first);
    // An outer face contains its inner faces and what they contain, so a larger count puts it
    // ahead of the faces nested in it. Ties keep the order of the containment.
    std::stable_sort(out.begin(), out.end(), [&](std::uint32_t a, std::uint32_t b) {
        return containment.at(a).size() > containment.at(b).size();
    });
}

void addNestedHoles(const std::vector<Mesh::Polygon>& faces, std::uint32_t first, const std::vector<Vector3f>& vertices,
                    std::vector<std::uint32_t>& holeTable) {
    if (first >= faces.size())
        return;
    const Vector3f& n0 = faces[first].normal;
    bool opposite = false;
    // A hole has to face against its outer face. Among parallel caps, none opposing the first
    // normal means no opposing pair, and the containment tests are saved.
    for (std::size_t k = first + 1; k < faces.size() && !opposite; ++k)
        opposite = dot(faces[k].normal, n0) < 0;
    if (!opposite)
        return;
    FaceContainment containment;
    buildFaceContainment(faces, first, vertices, containment);
    std::vector<std::uint32_t> outers;
    sortByContainedCount(containment, outers);
    // Direct children only.
    FaceContainment direct = containment;
    // Erases from direct while reading the untouched containment, as erasing from the set being
    // walked could break the loop. With 5 holding {6, 7} and 6 holding {7}, direct keeps 6 under 5
    // and 7 under 6.
    for (auto& [outer, members] : direct) {
        for (std::uint32_t m : containment.at(outer)) {
            const auto inner = containment.find(m);
            if (inner == containment.end())
                continue;
            for (std::uint32_t g : inner->second)
                members.erase(g);
        }
    }
    std::set<std::uint32_t> usedAsHole;
    std::map<std::uint32_t, std::vector<std::uint32_t>> groups;
    // Going outermost first makes the roles alternate: once 6 is a hole of 5 it is skipped as an
    // outer face, so 7 inside it stays a face and can take holes of its own.
    for (std::uint32_t w : outers) {
        if (usedAsHole.count(w) != 0)
            continue;
        std::vector<std::uint32_t> accepted;
        for (std::uint32_t h : direct.at(w)) {
            if (usedAsHole.count(h) != 0 || dot(faces[h].normal, faces[w].normal) >= 0)
                continue;
            // A candidate that overlaps a hole already accepted is passed over for this outer
            // face.
            const bool clash = std::any_of(accepted.begin(), accepted.end(), [&](std::uint32_t b) {
                return polygonHasVertexInside(vertices, faces, h, b) || polygonHasVertexInside(vertices, faces, b, h) ||
                       haveCrossingEdges(vertices, faces[h], faces[b]);
            });
            if (clash)
                continue;
            accepted.push_back(h);
            usedAsHole.insert(h);
        }
        if (!accepted.empty())
            groups[w] = accepted;
    }
    // Table layout: outer face, its holes, then the end mark, so 5 with holes 6 and 8 adds 5, 6,
    // 8, HOLE_GROUP_END.
    for (const auto& [outer, list] : groups) {
        holeTable.push_back(outer);
        holeTable.insert(holeTable.end(), list.begin(), list.end());
        holeTable.push_back(HOLE_GROUP_END);
    }
}

} // namespace util
