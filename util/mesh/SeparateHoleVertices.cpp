/*
 * Splits vertices that hole loops share with faces they do not belong to. The first pass records
 * for each vertex the face corners using it; the second visits the vertices used by at least two
 * faces, gives the corners that must leave a group number, and appends one vertex copy per group.
 * The hole table is only read, while vertices, corner indices, normals and the optional selection
 * change together. The mesh cache is dropped last, because the indices it was built from may have
 * changed.
 */
#include "util/mesh/SeparateHoleVertices.h"

#include "util/PolygonMath.h"
#include "util/mesh/FaceLoops.h"

#include <set>

namespace util {

namespace mesh {

using Polygon = Mesh::Polygon;
using HoleMap = Mesh::HoleMap;

void separateHoleVertices(Mesh& mesh, std::vector<bool>* selection) {
    auto& vertices = mesh.vertices;
    auto& faces = mesh.faces;
    auto& holes = mesh.holes;
    if (holes.empty())
        return;
    const HoleMap holeMap(holes);
    struct Use {
        std::uint32_t face;
        std::uint32_t corner;
    };
    // Taken before any copy is appended, so the loop below visits the original vertices and leaves
    // the new ones alone. The recorded corner numbers stay valid meanwhile, since corners are
    // redirected here but not added or removed.
    const std::size_t vertexCount = vertices.size();
    std::vector<std::vector<Use>> uses(vertexCount);
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        const auto& idx = faces[f].indices;
        for (std::uint32_t c = 0; c < idx.size(); ++c) {
            if (idx[c] < vertexCount)
                uses[idx[c]].push_back(Use{f, c});
        }
    }
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        const std::vector<Use>& list = uses[v];
        // A set, because a face that passes through the vertex twice has two entries in the list
        // but counts as one user.
        std::set<std::uint32_t> users;
        for (const Use& u : list)
            users.insert(u.face);
        if (users.size() < 2)
            continue;
        // Holes touching their own outer face here each get a group; of the others the first
        // stays with the shared vertex.
        std::vector<std::uint32_t> group(list.size(), 0);
        // Group 0 means the corner stays on the shared vertex. Suppose holes 4 and 5 of outer face
        // 1 meet here with face 1, along with holes 7 and 8 whose outer faces are elsewhere: 4
        // gets group 1, 5 gets group 2, 7 stays at 0 and 8 gets group 3.
        std::uint32_t next = 1;
        bool firstStranger = true;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const std::int64_t outer = holeMap.getOuter(list[k].face);
            if (outer < 0)
                continue;
            if (users.count(static_cast<std::uint32_t>(outer)) != 0)
                group[k] = next++;
            else if (firstStranger)
                firstStranger = false;
            else
                group[k] = next++;
        }
        // A face attached along more than one edge to such a hole goes with it.
        for (std::size_t k = 0; k < list.size(); ++k) {
            const std::uint32_t f = list[k].face;
            if (holeMap.getOuter(f) >= 0)
                continue;
            for (std::size_t m = 0; m < list.size(); ++m) {
                const std::int64_t outer = holeMap.getOuter(list[m].face);
                // The hole's own outer face must not follow it, or the two would share a vertex
                // again.
                if (group[m] == 0 || outer < 0 || outer == static_cast<std::int64_t>(f))
                    continue;
                if (faces[f].findSharedRun(faces[list[m].face], v).length > 2) {
                    group[k] = group[m];
                    break;
                }
            }
        }
        for (std::uint32_t g = 1; g < next; ++g) {
            bool made = false;
            std::uint32_t copy = 0;
            for (std::size_t k = 0; k < list.size(); ++k) {
                if (group[k] != g)
                    continue;
                Polygon& face = faces[list[k].face];
                // The first corner of a group creates the copy and nudges it; later corners are
                // only pointed at it and get a new normal, so the copy is not nudged a second
                // time.
                if (!made) {
                    made = true;
                    copy = static_cast<std::uint32_t>(vertices.size());
                    const Vector3f position = vertices[v];
                    vertices.push_back(position);
                    if (selection) {
                        const bool bit = v < selection->size() && (*selection)[v];
                        // The resize makes the selection end just before the copy's index, padding
                        // with unselected entries if it was too short, so the pushed bit lands at
                        // that index.
                        selection->resize(copy);
                        selection->push_back(bit);
                    }
                    face.indices[list[k].corner] = copy;
                    nudgePolygonVertex(vertices, face, list[k].corner);
                } else {
                    face.indices[list[k].corner] = copy;
                    computePolygonNormal(vertices, &face.indices, face.normal);
                }
            }
        }
    }
    mesh.resetCache();
}

} // namespace mesh

} // namespace util
