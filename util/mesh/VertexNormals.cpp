// Vertex normals from face normals: clearing, crease-angle softening, filling, and the vertex
// adjacency and averaged normals the softening uses.
#include "util/mesh/VertexNormals.h"
#include "util/mesh/AttributeCleanup.h"

#include "util/base/BatchThreads.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace util {

namespace {

Vector3f negated(const Vector3f& v) {
    return Vector3f{-v.x, -v.y, -v.z};
}

// A face is a hole when the map gives it an outer face, an index of zero or more; a negative
// answer marks an ordinary face.
bool isHole(const Mesh::HoleMap& holeMap, std::size_t face) {
    return holeMap.getOuter(static_cast<std::uint32_t>(face)) >= 0;
}

// One list stands for the whole mesh, and the first non-empty one wins: a mesh with 3 points and
// 100 faces yields the 3 points. getVertexPrimitives and averageFaceNormals both choose through
// here, so a position written by the one names the same primitive in the other as long as the
// mesh's lists do not change in between.
const std::vector<Mesh::Polygon>& primitivesOf(const Mesh& mesh) {
    if (!mesh.points.empty())
        return mesh.points;
    if (!mesh.edges.empty())
        return mesh.edges;
    return mesh.faces;
}

// The flat normals of the points and edges without any, after those of the faces.
void fillMissingPointAndEdgeNormals(Mesh& mesh) {
    for (auto* list : {&mesh.points, &mesh.edges}) {
        for (Mesh::Polygon& p : *list) {
            if (!p.normalIndices.empty())
                continue;
            // One normal serves all corners of the primitive, so it is pushed first and its index
            // is then the last one: with 10 normals present, a two-vertex edge puts its normal at
            // 10 and gets the indices 10, 10.
            mesh.normals.push_back(p.normal);
            p.normalIndices.assign(p.indices.size(), static_cast<std::uint32_t>(mesh.normals.size() - 1));
        }
    }
}

} // namespace

// The normal indices stay empty, which the filling functions read as "no normals yet".
Mesh::Polygon::Polygon(const CornerIndexList& vertexIndices, const Vector3f& faceNormal)
    : indices(vertexIndices), normal(faceNormal) {}

// Only what is named here is copied, so a member added to Mesh itself must be added to this list
// too.
Mesh::Mesh(const Mesh& source, const Material& newMaterial)
    : MeshBase(source), faces(source.faces), edges(source.edges), points(source.points), material(newMaterial),
      holes(source.holes) {}

void mesh::clearNormals(Mesh& mesh) {
    mesh.normals.clear();
    for (Mesh::Polygon& f : mesh.faces)
        f.normalIndices.clear();
    mesh.resetCache();
}

// A primitive is listed once per corner, so one that visits a vertex twice appears twice in that
// vertex's list. A selection shorter than the vertex list leaves the remaining vertices
// unselected.
void mesh::getVertexPrimitives(const Mesh& mesh, std::vector<std::vector<std::int32_t>>& out,
                               const Mesh::HoleMap* holeMap, const std::vector<bool>* selection) {
    // Cleared before resizing, because resizing alone would keep the old lists of a reused output
    // vector.
    out.clear();
    out.resize(mesh.vertices.size());
    const std::vector<Mesh::Polygon>& primitives = primitivesOf(mesh);
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        if (holeMap != nullptr && isHole(*holeMap, i))
            continue;
        for (std::uint32_t v : primitives[i].indices) {
            if (v >= out.size())
                continue;
            if (selection != nullptr && (v >= selection->size() || !(*selection)[v]))
                continue;
            out[v].push_back(static_cast<std::int32_t>(i));
        }
    }
}

void mesh::averageFaceNormals(const Mesh& mesh, const Mesh::HoleMap& holeMap,
                              const std::vector<std::vector<std::int32_t>>& vertexPrimitives,
                              std::vector<Vector3f>& out) {
    out.resize(mesh.vertices.size());
    const std::vector<Mesh::Polygon>& primitives = primitivesOf(mesh);
    auto normalOf = [&](std::int32_t p) {
        const Vector3f& n = primitives[static_cast<std::size_t>(p)].normal;
        return isHole(holeMap, static_cast<std::size_t>(p)) ? negated(n) : n;
    };
    for (std::size_t v = 0; v < out.size(); ++v) {
        // The lists may cover fewer vertices than the mesh has; the rest are handled as unused.
        const std::vector<std::int32_t>* list = v < vertexPrimitives.size() ? &vertexPrimitives[v] : nullptr;
        if (list == nullptr || list->empty()) {
            out[v] = Vector3f{0, 1, 0};
            continue;
        }
        Vector3f sum = normalOf((*list)[0]);
        for (std::size_t k = 1; k < list->size(); ++k) {
            const Vector3f n = normalOf((*list)[k]);
            sum.x += n.x;
            sum.y += n.y;
            sum.z += n.z;
        }
        // A lone normal is passed on as it is, even when its length is not 1. Sums are normalised:
        // (0, 0, 1) and (1, 0, 0) add up to (1, 0, 1) and give about (0.707, 0, 0.707).
        if (list->size() > 1) {
            float length = 0;
            Vector3f::normalizeGetLength(sum, length);
        }
        out[v] = sum;
    }
}

// Between the two limits each corner first gets a normal of its own, since two corners at one
// vertex can lie on different sides of a crease; equal normals are merged at the end.
void mesh::softenNormals(Mesh& mesh, double creaseAngle) {
    if (mesh.faces.empty())
        return;
    if (creaseAngle <= 0) {
        mesh::clearNormals(mesh);
        return;
    }
    // Faces listed per vertex, a face once per visit; holes count with their normal negated.
    std::vector<std::vector<std::int32_t>> vertexFaces(mesh.vertices.size());
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        for (std::uint32_t v : mesh.faces[f].indices) {
            if (v < vertexFaces.size())
                vertexFaces[v].push_back(static_cast<std::int32_t>(f));
        }
    }
    const Mesh::HoleMap holeMap(mesh.holes);
    if (creaseAngle >= 180) {
        mesh::averageFaceNormals(mesh, holeMap, vertexFaces, mesh.normals);
        // The averages are stored one per vertex at the vertex's own position, so the vertex
        // indices serve as normal indices unchanged.
        for (Mesh::Polygon& f : mesh.faces)
            f.normalIndices = f.indices;
        mesh.resetCache();
        return;
    }
    // Angles are compared through their cosines, which fall as the angle grows and assume face
    // normals of unit length. At 60 degrees c is 0.5: a neighbour 45 degrees away has a dot
    // product of 0.707 and is added, one at 90 degrees has 0 and is not.
    const double c = std::cos(creaseAngle * M_PI / 180.0);
    std::size_t corners = 0;
    for (const Mesh::Polygon& f : mesh.faces)
        corners += f.indices.size();
    mesh.normals.resize(corners);
    std::uint32_t k = 0;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        Mesh::Polygon& face = mesh.faces[f];
        face.normalIndices.resize(face.indices.size());
        const Vector3f n = isHole(holeMap, f) ? negated(face.normal) : face.normal;
        for (std::size_t j = 0; j < face.indices.size(); ++j) {
            const std::uint32_t v = face.indices[j];
            face.normalIndices[j] = k;
            // The sum starts with the face's own normal, so the loop must skip the face itself; it
            // may be listed more than once.
            Vector3f sum = n;
            if (v < vertexFaces.size()) {
                for (std::int32_t g : vertexFaces[v]) {
                    if (static_cast<std::size_t>(g) == f)
                        continue;
                    const Vector3f& gn = mesh.faces[static_cast<std::size_t>(g)].normal;
                    const Vector3f m = isHole(holeMap, static_cast<std::size_t>(g)) ? negated(gn) : gn;
                    // The small margin keeps a neighbour at exactly the crease angle out,
                    // whichever way its dot product is rounded.
                    if (static_cast<double>(Vector3f::dot(n, m)) > c + 1e-6) {
                        sum.x += m.x;
                        sum.y += m.y;
                        sum.z += m.z;
                    }
                }
            }
            float length = 0;
            Vector3f::normalizeGetLength(sum, length);
            mesh.normals[k++] = sum;
        }
    }
    // Up to here every corner has its own normal. A cube of six quads softened at 30 degrees
    // arrives with 24 normals of only 6 distinct values.
    mesh::mergeDuplicateNormals(mesh, 1e-8f, 0);
    mesh.resetCache();
}

// New normals are only appended, so indices already held by other faces stay valid, and a face
// that has normal indices is left alone.
void mesh::fillMissingNormals(Mesh& mesh) {
    const Mesh::HoleMap holeMap(mesh.holes);
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        Mesh::Polygon& face = mesh.faces[f];
        if (!face.normalIndices.empty())
            continue;
        mesh.normals.push_back(isHole(holeMap, f) ? negated(face.normal) : face.normal);
        face.normalIndices.assign(face.indices.size(), static_cast<std::uint32_t>(mesh.normals.size() - 1));
    }
    fillMissingPointAndEdgeNormals(mesh);
}

void mesh::fillMissingNormals(Mesh& mesh, BatchThreads* batch, unsigned threads) {
    constexpr std::size_t CHUNK = 4096;
    // Below 16384 faces, four chunks, the serial version does the work.
    if (batch == nullptr || threads < 2 || mesh.faces.size() < 4 * CHUNK) {
        mesh::fillMissingNormals(mesh);
        return;
    }
    // Counted per chunk first: a face's normal goes where its turn in the serial loop puts it.
    const Mesh::HoleMap holeMap(mesh.holes);
    // Rounded up so that the last, partly filled chunk counts: 20000 faces make 5 chunks, the last
    // one holding 3616.
    const std::size_t chunks = (mesh.faces.size() + CHUNK - 1) / CHUNK;
    // A chunk's count is stored one slot further on, so that the running sum below turns counts
    // into start positions in place. With 10 normals present and counts of 3, 0 and 2, the starts
    // become 10, 13, 13, 15, the last being the new total.
    std::vector<std::size_t> starts(chunks + 1, 0);
    batch->runOn(threads, chunks, 1, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t c = begin; c < end; ++c) {
            std::size_t missing = 0;
            for (std::size_t f = c * CHUNK; f < std::min(mesh.faces.size(), (c + 1) * CHUNK); ++f)
                missing += mesh.faces[f].normalIndices.empty() ? 1 : 0;
            starts[c + 1] = missing;
        }
    });
    starts[0] = mesh.normals.size();
    for (std::size_t c = 0; c < chunks; ++c)
        starts[c + 1] += starts[c];
    if (starts[chunks] > std::numeric_limits<std::uint32_t>::max()) {
        mesh::fillMissingNormals(mesh);
        return;
    }
    // The list gets its full size before the threads start, because growing it while they write
    // would move the elements under them.
    mesh.normals.resize(starts[chunks]);
    // Each chunk writes only its own faces and its own range of normals, so no locking is needed.
    // The chunk borders and the test for empty indices must match the counting pass, or the ranges
    // would overlap or leave gaps.
    batch->runOn(threads, chunks, 1, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t c = begin; c < end; ++c) {
            std::size_t next = starts[c];
            for (std::size_t f = c * CHUNK; f < std::min(mesh.faces.size(), (c + 1) * CHUNK); ++f) {
                Mesh::Polygon& face = mesh.faces[f];
                if (!face.normalIndices.empty())
                    continue;
                mesh.normals[next] = isHole(holeMap, f) ? negated(face.normal) : face.normal;
                face.normalIndices.assign(face.indices.size(), static_cast<std::uint32_t>(next));
                ++next;
            }
        }
    });
    // Points and edges append to the list, so they wait until the faces' slots are filled, which
    // also keeps the serial order.
    fillMissingPointAndEdgeNormals(mesh);
}

} // namespace util
