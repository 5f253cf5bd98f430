/*
 * Builds primitive shapes in their constructors: each appends vertices and index faces, then sets
 * normals, which need the finished faces. Quad, disk, cylinder, cone and sphere are centred on the
 * y axis and carry UVs in set 0, while the donut spans the unit cube from the origin without UVs.
 * Face indices follow the order in which vertices and UVs were appended, so that order and the
 * index formulas must change together.
 */
#include "util/polygon/PrimitiveMeshes.h"

#include "util/PolygonMath.h"
#include "util/mesh/FaceNormals.h"
#include "util/mesh/VertexNormals.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float CREASE_ANGLE = 66.0f;

using Indices = std::vector<std::uint32_t>;

std::uint32_t atLeast3(std::uint64_t sides) {
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(sides, 3));
}

float stepOf(std::uint32_t n) {
    return TWO_PI / static_cast<float>(n);
}

// The ring angles -s/2, s/2, ... by repeated float addition, restarted on every call.
std::vector<float> ringAngles(float start, float step, std::uint32_t n) {
    std::vector<float> angles(n);
    float a = start;
    for (std::uint32_t i = 0; i < n; ++i) {
        angles[i] = a;
        a += step;
    }
    return angles;
}

// u_0 = 0, u_(i+1) = u_i + 1/n in float.
std::vector<float> sideUs(std::uint32_t n) {
    std::vector<float> us(n);
    // The repeated sum may miss 1 by rounding, so callers append the closing u = 1 themselves.
    const float du = 1.0f / static_cast<float>(n);
    float u = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        us[i] = u;
        u += du;
    }
    return us;
}

Mesh::Polygon face(Indices vertices, Indices uvs) {
    Mesh::Polygon p(vertices);
    p.uvIndices[0] = std::move(uvs);
    return p;
}

Indices range(std::uint32_t first, std::uint32_t count) {
    Indices r(count);
    for (std::uint32_t i = 0; i < count; ++i)
        r[i] = first + i;
    return r;
}

} // namespace

QuadMesh::QuadMesh(std::string name) : Mesh(std::move(name)) {
    vertices = {{-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}};
    uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    faces.push_back(face({0, 1, 2, 3}, {0, 1, 2, 3}));
    faces.back().normal = Vector3f{0, 1, 0};
}

// Angles run from +z towards +x. Starting half a step back centres the edge from vertex 0 to
// vertex 1 on +z: four sides put the corners at -45, 45, 135 and 225 degrees.
DiskMesh::DiskMesh(std::string name, std::uint64_t sides) : Mesh(std::move(name)) {
    const std::uint32_t n = atLeast3(sides);
    const float s = stepOf(n);
    for (float a : ringAngles(-s / 2, s, n)) {
        const float x = 0.5f * sinf(a);
        const float z = 0.5f * cosf(a);
        vertices.push_back({x, 0, z});
        uvSets[0].push_back({x + 0.5f, 0.5f - z});
    }
    faces.push_back(face(range(0, n), range(0, n)));
    faces.back().normal = Vector3f{0, 1, 0};
}

CylinderMesh::CylinderMesh(std::string name, std::uint64_t sides) : Mesh(std::move(name)) {
    const std::uint32_t n = atLeast3(sides);
    const float s = stepOf(n);
    const bool odd = n % 2 == 1;
    const std::vector<float> theta = ringAngles(-s / 2, s, n);
    // The bottom ring runs the other way round, so its face winds downwards; bottom vertex k lies
    // under top vertex (n - k) % n.
    const std::vector<float> phi = ringAngles(s / 2, s, n);
    for (float a : theta)
        vertices.push_back({0.5f * sinf(a), 1, 0.5f * cosf(a)});
    for (float a : phi)
        vertices.push_back({-0.5f * sinf(a), 0, 0.5f * cosf(a)});

    std::vector<Vector2f>& uvs = uvSets[0];
    for (float a : ringAngles(-s / 2, s, n))
        uvs.push_back({0.5f * sinf(a) + 0.5f, 0.5f - 0.5f * cosf(a)});
    // For even n the bottom corners fall on the top's UV points half a turn away and reuse them:
    // with n = 4, corners 0 to 3 take UVs 3, 0, 1, 2. For odd n half a turn ends between two
    // points, so the bottom gets its own.
    if (odd) {
        for (float a : ringAngles(s / 2, s, n))
            uvs.push_back({0.5f - 0.5f * sinf(a), 0.5f + 0.5f * cosf(a)});
    }
    for (float u : sideUs(n)) {
        uvs.push_back({u, 0});
        uvs.push_back({u, 1});
    }
    uvs.push_back({1, 0});
    uvs.push_back({1, 1});
    const std::uint32_t S = odd ? 2 * n : n;

    faces.push_back(face(range(0, n), range(0, n)));
    Indices bottomUVs = odd ? range(n, n) : Indices(n);
    if (!odd) {
        for (std::uint32_t k = 0; k < n; ++k)
            bottomUVs[k] = (k + n / 2 + 1) % n;
    }
    faces.push_back(face(range(n, n), bottomUVs));
    // Corners run bottom i, bottom i + 1, top i + 1, top i, named by the top's numbering. With n =
    // 4 and i = 1 the vertices are 7, 6, 2, 1.
    for (std::uint32_t i = 0; i < n; ++i) {
        faces.push_back(face({n + (n - i) % n, 2 * n - 1 - i, (i + 1) % n, i},
                             {S + 2 * i, S + 2 * i + 2, S + 2 * i + 3, S + 2 * i + 1}));
    }
    mesh::updateFaceNormals(*this);
    mesh::softenNormals(*this, CREASE_ANGLE);
}

// Negating x makes the base ring clockwise seen from above, so the base faces down. The sides
// therefore walk the ring backwards: for n = 4 and i = 1 the face is 0, 3 and apex 4, with UVs 5,
// 6 and 9.
ConeMesh::ConeMesh(std::string name, std::uint64_t sides) : Mesh(std::move(name)) {
    const std::uint32_t n = atLeast3(sides);
    const float s = stepOf(n);
    std::vector<Vector2f>& uvs = uvSets[0];
    for (float a : ringAngles(-s / 2, s, n)) {
        const float x = -0.5f * sinf(a);
        const float z = 0.5f * cosf(a);
        vertices.push_back({x, 0, z});
        uvs.push_back({0.5f + x, 0.5f + z});
    }
    vertices.push_back({0, 1, 0});
    for (float u : sideUs(n))
        uvs.push_back({u, 0});
    uvs.push_back({1, 0});
    uvs.push_back({0.5f, 1});

    faces.push_back(face(range(0, n), range(0, n)));
    for (std::uint32_t i = 0; i < n; ++i)
        faces.push_back(face({(n - i + 1) % n, (n - i) % n, n}, {n + i, n + i + 1, 2 * n + 1}));
    mesh::updateFaceNormals(*this);
    mesh::softenNormals(*this, CREASE_ANGLE);
}

SphereMesh::SphereMesh(std::string name, const std::pair<std::uint64_t, std::uint64_t>& sidesAndDivisions)
    : Mesh(std::move(name)) {
    const std::uint32_t n = atLeast3(sidesAndDivisions.first);
    const std::uint32_t m = static_cast<std::uint32_t>(std::max<std::uint64_t>(sidesAndDivisions.second, 2));
    const float s = stepOf(n);
    const float dLat = 3.1415927f / static_cast<float>(m);

    vertices.push_back({0, 0, 0});
    float lambda = dLat - 1.5707964f;
    for (std::uint32_t j = 1; j < m; ++j) {
        const float c = 0.5f * cosf(lambda);
        const float y = 0.5f * sinf(lambda) + 0.5f;
        for (float a : ringAngles(-s / 2, s, n))
            vertices.push_back({c * sinf(a), y, c * cosf(a)});
        lambda += dLat;
    }
    vertices.push_back({0, 1, 0});

    std::vector<Vector2f>& uvs = uvSets[0];
    const float du = 1.0f / static_cast<float>(n);
    // The pole is one vertex but has a UV per slice, at the slice's middle: with n = 4, u is
    // 0.125, 0.375, 0.625 and 0.875.
    float w = 0.5f * du;
    for (std::uint32_t i = 0; i < n; ++i, w += du)
        uvs.push_back({w, 0});
    const std::vector<float> us = sideUs(n);
    const float dt = 1.0f / static_cast<float>(m);
    float t = dt;
    for (std::uint32_t j = 1; j < m; ++j, t += dt) {
        for (float u : us)
            uvs.push_back({u, t});
        uvs.push_back({1, t});
    }
    w = 0.5f * du;
    for (std::uint32_t i = 0; i < n; ++i, w += du)
        uvs.push_back({w, 1});

    // First UV of row j, counted from 1. Rows hold n + 1 entries because the seam is stored twice,
    // while vertex rings hold n and wrap with % n.
    auto R = [n](std::uint32_t j) { return n + (j - 1) * (n + 1); };
    const std::uint32_t top = n * (m - 1) + 1;
    faces.reserve(static_cast<std::size_t>(n) * m);
    for (std::uint32_t i = 0; i < n; ++i)
        faces.push_back(face({1 + (i + 1) % n, 1 + i, 0}, {n + i + 1, n + i, i}));
    // Quads between neighbouring rings, in m - 2 bands. The condition is a sum because the
    // unsigned m - 3 would wrap for m = 2, which has no such band.
    for (std::uint32_t k = 0; k + 3 <= m; ++k) {
        const std::uint32_t L = 1 + k * n;
        const std::uint32_t U = L + n;
        for (std::uint32_t i = 0; i < n; ++i) {
            faces.push_back(face({U + (i + 1) % n, U + i, L + i, L + (i + 1) % n},
                                 {R(k + 2) + i + 1, R(k + 2) + i, R(k + 1) + i, R(k + 1) + i + 1}));
        }
    }
    const std::uint32_t T = 1 + (m - 2) * n;
    for (std::uint32_t i = 0; i < n; ++i)
        faces.push_back(face({T + i, T + (i + 1) % n, top}, {R(m - 1) + i, R(m - 1) + i + 1, R(m - 1) + n + 1 + i}));
    // Puts a face of stack (m - 1) / 2, which touches or spans the equator, first: n = 8 and m = 5
    // swap faces 0 and 16. With m = 2 the index is 0 and the order stays.
    std::swap(faces[0], faces[static_cast<std::size_t>(n) * ((m - 1) / 2)]);
    for (Polygon& f : faces)
        computePolygonNormal(vertices, &f.indices, f.normal);
    mesh::softenNormals(*this, CREASE_ANGLE);
}

// One string shared by the whole program; the constructor passes on what it holds at that moment,
// so a name must be set through this reference beforehand.
std::string& DonutMesh::sharedName() {
    static std::string name;
    return name;
}

DonutMesh::DonutMesh() : Mesh(sharedName()) {
    vertices = {{0, 0, 0},         {1, 0, 0},         {1, 0, 1},         {0, 0, 1},
                {0, 1, 0},         {1, 1, 0},         {1, 1, 1},         {0, 1, 1},
                {0.25f, 0, 0.25f}, {0.75f, 0, 0.25f}, {0.75f, 0, 0.75f}, {0.25f, 0, 0.75f},
                {0.25f, 1, 0.25f}, {0.75f, 1, 0.25f}, {0.75f, 1, 0.75f}, {0.25f, 1, 0.75f}};
    const Indices table[12] = {{0, 1, 2, 3},     {7, 6, 5, 4},    {3, 2, 6, 7},   {2, 1, 5, 6},
                               {1, 0, 4, 5},     {0, 3, 7, 4},    {9, 8, 11, 10}, {14, 15, 12, 13},
                               {10, 11, 15, 14}, {9, 10, 14, 13}, {8, 9, 13, 12}, {11, 8, 12, 15}};
    for (const Indices& f : table)
        faces.emplace_back(f);
    // Each group names a face and then its hole: bottom 0 with 6, top 1 with 7. These are
    // positions in table, so its order matters; 6 and 7 wind opposite to the faces they pierce.
    holes = {0, 6, HOLE_GROUP_END, 1, 7, HOLE_GROUP_END};
    mesh::updateFaceNormals(*this);
}

} // namespace util
