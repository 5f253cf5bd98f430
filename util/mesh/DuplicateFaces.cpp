// Faces that run through the same vertex cycle as an earlier face.
#include "util/Mesh.h"

namespace util {

namespace {

// Empties the face and its holes.
void removeWithHoles(std::vector<Mesh::Polygon>& faces, const Mesh::HoleMap& holeMap, std::uint32_t f) {
    faces[f].clear();
    if (const std::vector<std::uint32_t>* holes = holeMap.getHoles(f)) {
        for (std::uint32_t h : *holes) {
            if (h < faces.size())
                faces[h].clear();
        }
    }
}

} // namespace

std::size_t Mesh::removeDuplicateFaces(int mode, bool compareAttributes, std::vector<bool>* selection) {
    if (faces.empty())
        return 0;
    // Mode 1 is not a detection of its own: neither winding is enabled.
    const bool sameWinding = mode == 2;
    const bool oppositeWinding = mode == 0 || mode == 2;
    if (!sameWinding && !oppositeWinding)
        return 0;
    const HoleMap holeMap(holes);
    std::vector<std::vector<std::int32_t>> groups;
    getVertexPrimitives(groups, &holeMap, selection);
    // getVertexPrimitives lists points or edges when the mesh has them; only faces count here.
    if (!points.empty() || !edges.empty()) {
        groups.assign(vertices.size(), {});
        for (std::size_t f = 0; f < faces.size(); ++f) {
            if (holeMap.getOuter(static_cast<std::uint32_t>(f)) >= 0)
                continue;
            for (std::uint32_t v : faces[f].indices) {
                if (v < groups.size() && (selection == nullptr || (v < selection->size() && (*selection)[v])))
                    groups[v].push_back(static_cast<std::int32_t>(f));
            }
        }
    }

    std::size_t count = 0;
    for (const std::vector<std::int32_t>& group : groups) {
        for (std::size_t ga = 0; ga < group.size(); ++ga) {
            const auto a = static_cast<std::uint32_t>(group[ga]);
            if (faces[a].isEmpty())
                continue;
            for (std::size_t gb = ga + 1; gb < group.size(); ++gb) {
                const auto b = static_cast<std::uint32_t>(group[gb]);
                if (b == a)
                    continue;
                const std::vector<std::uint32_t>& A = faces[a].indices;
                const std::vector<std::uint32_t>& B = faces[b].indices;
                const std::size_t n = A.size();
                if (B.size() != n || n == 0)
                    continue;
                std::size_t i = 0;
                while (i < n && A[i] != B[0])
                    ++i;
                if (i == n)
                    continue;
                auto matches = [&](bool same) {
                    for (std::size_t k = 0; k < n; ++k) {
                        const std::size_t at = same ? (i + k) % n : (i + n - k % n) % n;
                        if (B[k] != A[at])
                            return false;
                        if (compareAttributes && !cornerAttributesMatch(a, b, at, k))
                            return false;
                    }
                    return true;
                };
                const bool found = (sameWinding && matches(true)) || (oppositeWinding && matches(false));
                if (!found)
                    continue;
                removeWithHoles(faces, holeMap, b);
                ++count;
                if (mode == 0) {
                    removeWithHoles(faces, holeMap, a);
                    ++count;
                    break;
                }
            }
        }
    }
    if (count != 0) {
        removeEmptyFaces();
        removeUnusedVertices(selection);
        resetCache();
    }
    return count;
}

} // namespace util
