#pragma once

#include "MeshTestSupport.h"

#include "util/Material.h"
#include "util/Shader.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace meshtest {

// What every clean-up operation must leave: indices in range, no non-empty face of fewer than
// three distinct corners, a well-formed hole table naming faces, strictly ascending material
// starts below the face count, and a cached box equal to a fresh one.
inline void expectValidMesh(const Mesh& m, const std::string& where) {
    SCOPED_TRACE(where);
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        const Polygon& p = m.faces[f];
        for (std::uint32_t v : p.indices)
            ASSERT_LT(v, m.vertices.size()) << "face " << f;
        for (std::uint32_t n : p.normalIndices)
            ASSERT_LT(n, m.normals.size()) << "face " << f;
        for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k) {
            for (std::uint32_t i : p.uvIndices[k])
                ASSERT_LT(i, m.uvSets[k].size()) << "face " << f;
        }
        if (!p.isEmpty()) {
            EXPECT_GE(std::set<std::uint32_t>(p.indices.begin(), p.indices.end()).size(), 3u) << "face " << f;
        }
    }
    for (std::size_t i = 0; i < m.holes.size();) {
        ASSERT_LT(m.holes[i], m.faces.size()) << "hole group head at " << i;
        std::size_t count = 0;
        for (++i; i < m.holes.size() && m.holes[i] != util::HOLE_GROUP_END; ++i, ++count)
            ASSERT_LT(m.holes[i], m.faces.size()) << "hole at " << i;
        ASSERT_LT(i, m.holes.size()) << "unterminated hole group";
        EXPECT_GT(count, 0u) << "hole group without holes";
        ++i;
    }
    EXPECT_EQ(m.faceMaterialStarts.size(), m.faceMaterials.size());
    for (std::size_t r = 0; r < m.faceMaterialStarts.size(); ++r) {
        EXPECT_LT(m.faceMaterialStarts[r], m.faces.size());
        if (r > 0) {
            EXPECT_LT(m.faceMaterialStarts[r - 1], m.faceMaterialStarts[r]);
        }
    }
    const Mesh fresh(m);
    EXPECT_EQ(m.getBoundingBox(), fresh.getBoundingBox());
}

inline util::Material namedMaterial(const wchar_t* name) {
    util::Shader shader;
    shader.setName(name);
    return util::Material(shader);
}

// A grid of nx by ny quads in the x-y plane (spacing 1), heights and positions jittered.
inline Mesh jitteredGrid(std::uint32_t nx, std::uint32_t ny, float jitter, float height, std::mt19937& rng) {
    std::uniform_real_distribution<float> j(-jitter, jitter);
    std::uniform_real_distribution<float> h(0.0f, height);
    std::vector<Vector3f> v;
    for (std::uint32_t y = 0; y <= ny; ++y)
        for (std::uint32_t x = 0; x <= nx; ++x)
            v.push_back({float(x) + j(rng), float(y) + j(rng), h(rng)});
    std::vector<Polygon> faces;
    for (std::uint32_t y = 0; y < ny; ++y)
        for (std::uint32_t x = 0; x < nx; ++x) {
            const std::uint32_t a = y * (nx + 1) + x;
            faces.push_back(Polygon({a, a + 1, a + nx + 2, a + nx + 1}));
        }
    Mesh m("grid", v, faces);
    util::mesh::updateFaceNormals(m);
    return m;
}

// The grid's quads split into triangles.
inline Mesh triangulated(const Mesh& grid) {
    std::vector<Polygon> faces;
    for (const Polygon& q : grid.faces) {
        faces.push_back(Polygon({q.indices[0], q.indices[1], q.indices[2]}));
        faces.push_back(Polygon({q.indices[0], q.indices[2], q.indices[3]}));
    }
    Mesh m("triangles", grid.vertices, faces);
    util::mesh::updateFaceNormals(m);
    return m;
}

// Every triangle with vertices of its own, each jittered by up to the amount.
inline Mesh soup(const Mesh& triangles, float jitter, std::mt19937& rng) {
    std::uniform_real_distribution<float> j(-jitter, jitter);
    std::vector<Vector3f> v;
    std::vector<Polygon> faces;
    for (const Polygon& t : triangles.faces) {
        std::vector<std::uint32_t> corners;
        for (std::uint32_t i : t.indices) {
            const Vector3f& p = triangles.vertices[i];
            corners.push_back(static_cast<std::uint32_t>(v.size()));
            v.push_back({p.x + j(rng), p.y + j(rng), p.z + j(rng)});
        }
        faces.push_back(Polygon(corners));
    }
    Mesh m("soup", v, faces);
    util::mesh::updateFaceNormals(m);
    return m;
}

// Some quads get a square hole (a face of its own, wound the other way, listed in the hole
// table), and the faces are split into three material ranges.
inline void addHolesAndRanges(Mesh& m, std::mt19937& rng) {
    std::uniform_int_distribution<std::size_t> pick(0, 4);
    const std::size_t quads = m.faces.size();
    for (std::size_t f = 0; f < quads; ++f) {
        if (pick(rng) != 0)
            continue;
        const Polygon outer = m.faces[f];
        Vector3f c{0, 0, 0};
        for (std::uint32_t i : outer.indices) {
            c.x += m.vertices[i].x / 4;
            c.y += m.vertices[i].y / 4;
            c.z += m.vertices[i].z / 4;
        }
        std::vector<std::uint32_t> corners;
        for (auto it = outer.indices.rbegin(); it != outer.indices.rend(); ++it) {
            const Vector3f& p = m.vertices[*it];
            corners.push_back(static_cast<std::uint32_t>(m.vertices.size()));
            m.vertices.push_back({c.x + (p.x - c.x) * 0.3f, c.y + (p.y - c.y) * 0.3f, c.z + (p.z - c.z) * 0.3f});
        }
        m.holes.insert(m.holes.end(), {static_cast<std::uint32_t>(f), static_cast<std::uint32_t>(m.faces.size()),
                                       util::HOLE_GROUP_END});
        m.faces.push_back(Polygon(corners));
    }
    const auto third = static_cast<std::uint32_t>(m.faces.size() / 3);
    m.faceMaterials = {namedMaterial(L"A"), namedMaterial(L"B"), namedMaterial(L"C")};
    m.faceMaterialStarts = {0, third, 2 * third};
    util::mesh::updateFaceNormals(m);
    m.resetCache();
}

} // namespace meshtest
