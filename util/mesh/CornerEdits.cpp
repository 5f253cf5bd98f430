// Corner-level edits of a polygon: removal, insertion copied from another polygon, rotation,
// and the UV indices of the wall quads an extrusion builds over a face's edges.
#include "util/IndexList.h"
#include "util/Mesh.h"
#include "util/MeshEdges.h"

#include <algorithm>

namespace util {

namespace {

// Edits the corner lists of a polygon, in which the vertex, normal and UV lists run in parallel
// and an empty normal or UV list means the attribute is absent. Removing, inserting and rotating
// therefore change the filled lists at the same position, so that entry k keeps describing corner
// k. With edgeNormals set, normal entry k belongs to the edge from corner k to the next one, which
// is why normals are handled apart from UVs.
float squaredDistance(const Vector3f& a, const Vector3f& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

void eraseAt(CornerIndexList& list, std::size_t i) {
    if (i < list.size())
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

void insertAt(CornerIndexList& list, std::size_t i, std::uint32_t value) {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(i, list.size())), value);
}

} // namespace

void Mesh::Polygon::removeCorner(std::size_t i, const std::vector<Vector3f>& vertices) {
    const std::size_t n = indices.size();
    if (i >= n)
        return;
    if (!normalIndices.empty()) {
        if (edgeNormals) {
            const std::size_t prev = (i + n - 1) % n, next = (i + 1) % n;
            // Both edge lengths are measured before any list is shortened, since they need the
            // corner's own vertex. On a tie the previous edge's normal stays.
            const float nextLength = squaredDistance(vertices.at(indices[next]), vertices.at(indices[i]));
            const float prevLength = squaredDistance(vertices.at(indices[i]), vertices.at(indices[prev]));
            if (nextLength > prevLength) {
                // The merged edge keeps the next edge's normal; removed at the front, it moves to
                // the end of the list, where the merged closing edge now lies.
                eraseAt(normalIndices, prev);
                // With normals A B C D and corner 0 removed, D is erased and A B C is turned into
                // B C A.
                if (i == 0 && n >= 2)
                    rotateIndexList(normalIndices, n - 2);
            } else {
                eraseAt(normalIndices, i);
            }
        } else {
            eraseAt(normalIndices, i);
        }
    }
    eraseAt(indices, i);
    for (auto& list : uvIndices) {
        if (!list.empty())
            eraseAt(list, i);
    }
}

// c must be a corner of the source; an i past the end is clamped. Corner 0 of a filled polygon
// stays first: an insertion at the front is turned round to the end, the same place in the cycle,
// so the return value and not i tells where the corner lies. With three corners, i = 0 returns 3.
std::size_t Mesh::Polygon::insertCorner(const Polygon& source, std::size_t c, std::size_t i) {
    const std::size_t a = indices.size();
    i = std::min(i, a);
    // The entry of a list the source lacks: this polygon's entry before the new corner.
    const std::size_t before = a == 0 ? 0 : (i + a - 1) % a;
    auto insertEntry = [&](CornerIndexList& target, const CornerIndexList& from, bool repeatOwn) {
        if (a == 0) {
            if (c < from.size())
                target.push_back(from[c]);
            return;
        }
        if (target.empty())
            return;
        if (!repeatOwn && c < from.size())
            insertAt(target, i, from[c]);
        else
            insertAt(target, i, target[before % target.size()]);
    };
    const bool bothNormals = !normalIndices.empty() && !source.normalIndices.empty();
    // An edge normal is repeated from the edge being split, so both halves keep it; a corner
    // normal comes from the source.
    insertEntry(normalIndices, source.normalIndices, edgeNormals || source.normalIndices.empty());
    if (bothNormals || a == 0)
        edgeNormals = source.edgeNormals;
    insertAt(indices, i, source.indices.at(c));
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k)
        insertEntry(uvIndices[k], source.uvIndices[k], source.uvIndices[k].empty());
    if (i > 0 || a == 0)
        return i;
    rotate(a);
    return a;
}

void Mesh::Polygon::rotate(std::size_t k) {
    if (k == indices.size())
        return;
    rotateIndexList(indices, k);
    rotateIndexList(normalIndices, k);
    for (auto& list : uvIndices)
        rotateIndexList(list, k);
}

void Mesh::Polygon::appendSideUVIndices(const Polygon& source, Polygon& side, std::size_t j) {
    const std::size_t n = source.indices.size();
    if (n == 0)
        return;
    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        const auto& s = source.uvIndices[k];
        if (s.empty())
            continue;
        auto& t = side.uvIndices[k];
        t.reserve(t.size() + 4);
        // The quad runs along the edge and back again, so its far corners repeat the UVs of the
        // near ones.
        const std::uint32_t a = s.at(j % n), b = s.at((j + 1) % n);
        t.insert(t.end(), {a, b, b, a});
    }
}

void Mesh::getVertexEdges(std::vector<std::vector<std::int32_t>>& out, const MeshEdges& edgeTable,
                          const std::vector<bool>* selection) const {
    out.clear();
    out.resize(vertices.size());
    // Vertices out of range, or beyond the end of a short selection, count as unselected.
    auto selected = [&](std::uint32_t v) {
        return v < out.size() && (selection == nullptr || (v < selection->size() && (*selection)[v]));
    };
    const std::vector<MeshEdges::Edge>& edgeList = edgeTable.getEdges();
    for (std::size_t e = 0; e < edgeList.size(); ++e) {
        if (selected(edgeList[e].low))
            out[edgeList[e].low].push_back(static_cast<std::int32_t>(e));
        if (selected(edgeList[e].high))
            out[edgeList[e].high].push_back(static_cast<std::int32_t>(e));
    }
}

} // namespace util
