// New UVs and normal for a corner whose vertex moved, interpolated from the rest of its face.
#include "util/Mesh.h"
#include "util/PolygonMath.h"

#include <cmath>

namespace util {

// Expresses a moved corner as a weighted sum of its two neighbours and one more corner, with
// signed area ratios along the face normal as weights, and applies these weights to the UVs and
// corner normals. The face normal must therefore be up to date. Triangles are left alone, having
// no fourth corner to work from. A changed value is appended and the corner pointed at it, so
// other corners sharing the old entry keep theirs.
void Mesh::Polygon::reinterpolateCorner(const std::vector<Vector3f>& vertices, UVSets& uvSets,
                                        std::vector<Vector3f>& normals, std::size_t i) {
    const std::size_t n = indices.size();
    if (n <= 3 || i >= n)
        return;
    bool hasUVs = false;
    for (const auto& list : uvIndices)
        hasUVs |= list.size() == n;
    const bool hasNormals = !edgeNormals && normalIndices.size() == n;
    if (!hasUVs && !hasNormals)
        return;

    const std::size_t p = (i + n - 1) % n, q = (i + 1) % n;
    const Vector3f& P = vertices.at(indices[i]);
    const Vector3f& Pp = vertices.at(indices[p]);
    const Vector3f& Pq = vertices.at(indices[q]);
    std::size_t r = 0;
    float wp = 1.0f, wq = 0.0f, wr = 0.0f;
    bool found = false;
    // Steps 2 to n - 2 reach exactly the corners other than i and its neighbours; one in line with
    // the neighbours spans no area to divide by and is passed over.
    for (std::size_t k = 2; k + 2 <= n; ++k) {
        r = (i + k) % n;
        const Vector3f& Pr = vertices.at(indices[r]);
        const float g = tripleProduct(Pp, Pq, Pr, normal);
        if (std::fabs(g) < 1e-25f)
            continue;
        // Weights may be negative outside the triangle: for corner (1, 0) of a unit square, with
        // neighbours (0, 0) and (1, 1) and third corner (0, 1), they are 1, 1 and -1.
        wp = tripleProduct(P, Pq, Pr, normal) / g;
        wq = tripleProduct(P, Pr, Pp, normal) / g;
        wr = tripleProduct(P, Pp, Pq, normal) / g;
        found = true;
        break;
    }
    // Without a usable third corner the previous corner's values are taken over.
    if (!found) {
        wp = 1.0f;
        wq = 0.0f;
        wr = 0.0f;
    }

    for (std::size_t k = 0; k < UV_SET_COUNT; ++k) {
        CornerIndexList& list = uvIndices[k];
        if (list.size() != n)
            continue;
        std::vector<Vector2f>& uvs = uvSets[k];
        const Vector2f a = uvs.at(list[p]), b = uvs.at(list[q]), c = uvs.at(list[r]);
        const Vector2f value{wp * a.x + wq * b.x + wr * c.x, wp * a.y + wq * b.y + wr * c.y};
        // A reference into the list, so it is read before the append below, which may reallocate.
        const Vector2f& current = uvs.at(list[i]);
        const float dx = value.x - current.x, dy = value.y - current.y;
        if (dx * dx + dy * dy >= 1.0000001e-6f) {
            list[i] = static_cast<std::uint32_t>(uvs.size());
            uvs.push_back(value);
        }
    }

    if (hasNormals) {
        const Vector3f a = normals.at(normalIndices[p]), b = normals.at(normalIndices[q]),
                       c = normals.at(normalIndices[r]);
        Vector3f value{wp * a.x + wq * b.x + wr * c.x, wp * a.y + wq * b.y + wr * c.y, wp * a.z + wq * b.z + wr * c.z};
        float length = 0;
        Vector3f::normalizeGetLength(value, length);
        const Vector3f& current = normals.at(normalIndices[i]);
        const float dx = value.x - current.x, dy = value.y - current.y, dz = value.z - current.z;
        if (dx * dx + dy * dy + dz * dz > 6.3999994e-7f) {
            normalIndices[i] = static_cast<std::uint32_t>(normals.size());
            normals.push_back(value);
        }
    }
}

} // namespace util
