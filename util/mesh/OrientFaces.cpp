// Consistent face winding, each connected component turned to face away from a point below it.
#include "util/mesh/OrientFaces.h"
#include "util/mesh/VertexNormals.h"

#include "util/PolygonMath.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace util {

namespace {

// Each face gets one of two winding classes relative to the first face of its component, and then
// one whole class is reversed. SideTable answers which face lies across a side, and a
// breadth-first walk over these neighbours and the hole links spreads the classes. A signed sum
// over the component's outer faces, measured from a point below it in transformed space, then
// decides which class turns. The side table depends only on which vertices a side joins, not on
// its direction, so it is built once.
constexpr std::uint32_t NO_FACE = std::numeric_limits<std::uint32_t>::max();

// Face sides per lower vertex: for every side (a, b) of a face the entry (other vertex, face) is
// filed under min(a, b). Lists are short, so a linear scan answers a lookup without a map.
class SideTable {
public:
    SideTable(const std::vector<Mesh::Polygon>& faces, std::size_t vertexCount) : mOffsets(vertexCount + 2, 0) {
        for (const Mesh::Polygon& f : faces) {
            const std::size_t n = f.indices.size();
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t lo = std::min(f.indices[k], f.indices[(k + 1) % n]);
                // Counts are filed two slots ahead so that, after the running sum, slot lo + 1
                // holds the start of lo's list. Filling advances that slot to the list's end,
                // which is the start of the next. For the single triangle 0, 1, 2 the offsets go
                // from 0, 0, 2, 3, 3 to 0, 2, 3, 3, 3: vertex 0 owns entries 0 and 1, vertex 1
                // owns entry 2.
                if (lo < vertexCount)
                    ++mOffsets[lo + 2];
            }
        }
        for (std::size_t v = 2; v < mOffsets.size(); ++v)
            mOffsets[v] += mOffsets[v - 1];
        mEntries.resize(mOffsets.back());
        for (std::size_t fi = 0; fi < faces.size(); ++fi) {
            const auto& idx = faces[fi].indices;
            const std::size_t n = idx.size();
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t a = idx[k], b = idx[(k + 1) % n];
                const std::uint32_t lo = std::min(a, b);
                if (lo < vertexCount)
                    mEntries[mOffsets[lo + 1]++] = Entry{std::max(a, b), static_cast<std::uint32_t>(fi)};
            }
        }
    }

    // The face other than `face` when exactly two face sides lie on the pair, else NO_FACE.
    std::uint32_t partner(std::uint32_t a, std::uint32_t b, std::uint32_t face) const {
        const std::uint32_t lo = std::min(a, b), hi = std::max(a, b);
        if (std::size_t(lo) + 1 >= mOffsets.size())
            return NO_FACE;
        std::uint32_t found[2] = {NO_FACE, NO_FACE};
        int count = 0;
        for (std::size_t i = mOffsets[lo]; i < mOffsets[lo + 1]; ++i) {
            if (mEntries[i].other != hi)
                continue;
            // A third side on the same pair makes the neighbour ambiguous, so winding is not
            // carried across it. A border side, with one entry, ends the same way below.
            if (count == 2)
                return NO_FACE;
            found[count++] = mEntries[i].face;
        }
        if (count != 2)
            return NO_FACE;
        // If one face runs along the pair twice, both entries name it and it is returned as its
        // own partner; the walk ignores that since the face already has a class.
        return found[0] == face ? found[1] : found[0];
    }

private:
    struct Entry {
        std::uint32_t other;
        std::uint32_t face;
    };
    std::vector<std::size_t> mOffsets;
    std::vector<Entry> mEntries;
};

// Whether l runs the first side it shares with b (b's sides in order, then l's) the same way.
bool runsSameWay(std::span<const std::uint32_t> b, std::span<const std::uint32_t> l) {
    const std::size_t nb = b.size(), nl = l.size();
    for (std::size_t i = 0; i < nb; ++i) {
        const std::uint32_t p = b[i], q = b[(i + 1) % nb];
        for (std::size_t j = 0; j < nl; ++j) {
            const std::uint32_t r = l[j], s = l[(j + 1) % nl];
            // Neighbours wound alike run their common side in opposite directions. For b = {0, 1,
            // 2}, l = {1, 2, 3} also runs from 1 to 2 and so is wound the other way, while l = {2,
            // 1, 3} agrees.
            if (r == p && s == q)
                return true;
            if (r == q && s == p)
                return false;
        }
    }
    return false;
}

} // namespace

namespace mesh {

using HoleMap = Mesh::HoleMap;

void orientFaces(Mesh& mesh, const Matrixf& m) {
    auto& vertices = mesh.vertices;
    auto& faces = mesh.faces;
    auto& holes = mesh.holes;
    mesh::clearNormals(mesh);
    const std::size_t faceCount = faces.size();
    if (faceCount == 0) {
        mesh.resetCache();
        return;
    }
    // Directions are judged on transformed positions, so "below" means lower y after m. The mesh's
    // own vertices are not changed.
    std::vector<Vector3f> world(vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v)
        Matrixf::transformPoint(m, vertices[v], world[v]);

    float minX = std::numeric_limits<float>::max(), maxX = -minX;
    float minZ = minX, maxZ = -minX, minY = minX;
    for (const Vector3f& p : world) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z);
        maxZ = std::max(maxZ, p.z);
        minY = std::min(minY, p.y);
    }
    const Vector3f meshReference{(minX + maxX) / 2.0f, minY - 1.0f, (minZ + maxZ) / 2.0f};

    const SideTable sides(faces, vertices.size());
    const HoleMap holeMap(holes);
    std::vector<std::int64_t> outerOf(faceCount, -1);
    std::vector<bool> hasHoles(faceCount, false);
    for (const auto& [hole, outer] : holeMap.outerByHole) {
        if (hole < faceCount && outer < faceCount) {
            outerOf[hole] = outer;
            hasHoles[outer] = true;
        }
    }

    // 0 means not reached, 1 wound like the seed, 2 wound opposite to it.
    std::vector<std::uint8_t> state(faceCount, 0);
    std::vector<std::uint32_t> component; // also the queue: faces are taken in the order reached
    component.reserve(64);
    for (std::size_t seed = 0; seed < faceCount; ++seed) {
        if (state[seed] != 0)
            continue;
        component.clear();
        state[seed] = 1;
        component.push_back(static_cast<std::uint32_t>(seed));
        const auto reach = [&](std::uint32_t f, std::uint8_t cls) {
            if (state[f] != 0)
                return;
            state[f] = cls;
            component.push_back(f);
        };
        // The loop goes by index because reach appends to component while it is being read.
        for (std::size_t front = 0; front < component.size(); ++front) {
            const std::uint32_t b = component[front];
            const std::uint8_t cls = state[b];
            const auto& bi = faces[b].indices;
            const std::size_t n = bi.size();
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t l = sides.partner(bi[k], bi[(k + 1) % n], b);
                if (l == NO_FACE || l >= faceCount || state[l] != 0)
                    continue;
                // 3 - cls exchanges 1 and 2, so a neighbour running the shared side the same way
                // gets the opposite class.
                reach(l, runsSameWay(bi, faces[l].indices) ? std::uint8_t(3 - cls) : cls);
            }
            if (outerOf[b] >= 0)
                reach(static_cast<std::uint32_t>(outerOf[b]), cls);
            if (hasHoles[b]) {
                for (std::uint32_t h : *holeMap.getHoles(b)) {
                    if (h < faceCount)
                        reach(h, cls);
                }
            }
        }

        Vector3f reference = meshReference;
        // A lone face keeps the mesh's reference point. For a vertical flat face, the middle of
        // its own bounds lies in its plane, which would make side zero and leave the direction
        // undecided.
        if (component.size() > 1) {
            float cx0 = std::numeric_limits<float>::max(), cx1 = -cx0, cz0 = cx0, cz1 = -cx0, cy = cx0;
            for (std::uint32_t f : component) {
                for (std::uint32_t v : faces[f].indices) {
                    const Vector3f& p = world[v];
                    cx0 = std::min(cx0, p.x);
                    cx1 = std::max(cx1, p.x);
                    cz0 = std::min(cz0, p.z);
                    cz1 = std::max(cz1, p.z);
                    cy = std::min(cy, p.y);
                }
            }
            // The bounds stay inverted when the component's faces have no corners; the mesh's
            // point then remains in use.
            if (cx0 <= cx1)
                reference = Vector3f{(cx0 + cx1) / 2.0f, cy - 1.0f, (cz0 + cz1) / 2.0f};
        }

        double sum = 0.0;
        for (std::uint32_t f : component) {
            // Holes are left out of the vote and simply follow the class they were given.
            if (outerOf[f] >= 0 || faces[f].indices.empty())
                continue;
            const auto& idx = faces[f].indices;
            Vector3f normal;
            computePolygonNormal(world, &idx, normal);
            const double area = computePolygonArea(world, idx, normal);
            const Vector3f& p0 = world[idx.front()];
            // The value is positive when the normal points away from the reference point. Weighted
            // by area it is three times the signed volume of the pyramid over the face, so large
            // and distant faces count most.
            const double side = double(normal.x) * (double(p0.x) - reference.x) +
                                double(normal.y) * (double(p0.y) - reference.y) +
                                double(normal.z) * (double(p0.z) - reference.z);
            sum += state[f] == 1 ? area * side : -area * side;
        }
        // The sum is taken as if class 2 were already reversed. A lone level face of area 2, one
        // unit above the reference and facing up, gives +2, so class 2 turns and the face stays;
        // facing down it gives -2 and class 1 turns. A sum of exactly 0 also turns class 1.
        const std::uint8_t reversed = sum > 0.0 ? 2 : 1;
        for (std::uint32_t f : component) {
            if (state[f] == reversed)
                faces[f].reverse();
        }
    }
    mesh.resetCache();
}

} // namespace mesh

} // namespace util
