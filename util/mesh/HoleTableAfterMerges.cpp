// The hole table rebuilt after faces were replaced by the faces that absorbed or split them.
#include "util/PolygonPredicates.h"
#include "util/mesh/FaceLoops.h"

#include <algorithm>

namespace util {

namespace {

// Follows replacements down to faces that have none and appends those in order: with 3 replaced by
// 7 and 8, and 8 by 9, face 3 gives 7, 9. A face replaced by an empty list adds nothing.
void expand(const FaceLoopMap& replacements, std::uint32_t face, std::vector<std::uint32_t>& out, std::size_t depth) {
    const auto found = replacements.find(face);
    // A chain longer than the map has entries runs in a circle; the face stands for itself then.
    if (found == replacements.end() || depth > replacements.size()) {
        out.push_back(face);
        return;
    }
    for (std::uint32_t f : found->second)
        expand(replacements, f, out, depth + 1);
}

} // namespace

void expandReplacedFace(const FaceLoopMap& replacements, std::uint32_t face, std::vector<std::uint32_t>& out) {
    expand(replacements, face, out, 0);
}

void rebuildHoleTableAfterMerges(const FaceLoopMap& replacements, const std::vector<std::uint32_t>& oldTable,
                                 const std::vector<Vector3f>& vertices, const std::vector<Mesh::Polygon>& faces,
                                 std::vector<std::uint32_t>& out) {
    // Without replacements the table is copied as it stands, with no regrouping.
    if (replacements.empty()) {
        out = oldTable;
        return;
    }
    const Mesh::HoleMap holeMap(oldTable);
    FaceLoopMap rebuilt;
    std::vector<std::uint32_t> outers, holes;
    for (const auto& [f, oldHoles] : holeMap.holesByOuter) {
        outers.clear();
        expandReplacedFace(replacements, f, outers);
        // When several faces stand in for the outer face, position must decide which of them gets
        // a hole; a single successor takes the holes untested.
        const bool split = outers.size() > 1;
        for (std::uint32_t o : outers) {
            for (std::uint32_t h : oldHoles) {
                holes.clear();
                expandReplacedFace(replacements, h, holes);
                for (std::uint32_t j : holes) {
                    // Holes 4 and 5 both merged into 9 must list 9 once. Looking in rebuilt also
                    // covers two outer faces that became one, whose holes gather in the same
                    // group.
                    const auto listed = rebuilt.find(o);
                    if (listed != rebuilt.end() &&
                        std::find(listed->second.begin(), listed->second.end(), j) != listed->second.end())
                        continue;
                    // Demands a corner inside and none outside, so a hole reaching over the border
                    // between two parts goes to neither.
                    if (split &&
                        (o >= faces.size() || j >= faces.size() || !polygonHasVertexInside(vertices, faces, j, o) ||
                         polygonHasVertexOutside(vertices, faces, j, o)))
                        continue;
                    appendToIndexMap(rebuilt, o, j);
                }
            }
        }
    }
    flattenFaceLoops(rebuilt, out);
}

} // namespace util
