/*
 * Builds small meshes for the mesh tests and compares vectors and whole meshes through gtest
 * expectations. Faces get their normals from the library's own updateFaceNormals, so a test mesh
 * starts with normals that agree with its vertices. Comparison of meshes is exact, while
 * expectNear allows a tolerance per coordinate.
 */
#pragma once

#include "util/Mesh.h"
#include "util/mesh/FaceNormals.h"

#include <gtest/gtest.h>

#include <string>

namespace meshtest {

using util::Mesh;
using util::Vector3f;
using Polygon = util::Mesh::Polygon;

// Each coordinate of a within tol of b's; what is added to a failure's message.
inline void expectNear(const Vector3f& a, const Vector3f& b, float tol = 1e-5f, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// A face with its normal computed from the vertices.
inline Polygon face(const std::vector<Vector3f>& vertices, std::vector<std::uint32_t> indices) {
    Polygon p(indices);
    // The normal is worked out on a throwaway mesh holding the full vertex list, so the indices
    // keep their meaning when the returned face is put into a mesh with the same vertices.
    util::Mesh tmp("tmp", vertices, {p});
    util::mesh::updateFaceNormals(tmp);
    return tmp.faces.front();
}

// The unit square (0,0,0) (1,0,0) (1,1,0) (0,1,0) as one face.
inline Mesh square() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    return Mesh("square", v, {face(v, {0, 1, 2, 3})});
}

// Every list of two meshes, primitive by primitive.
inline void expectSameMesh(const Mesh& a, const Mesh& b) {
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.normals, b.normals);
    for (std::size_t k = 0; k < util::UV_SET_COUNT; ++k)
        EXPECT_EQ(a.uvSets[k], b.uvSets[k]) << "uv set " << k;
    // A size mismatch leaves only this lambda, so the lists compared after it are still checked.
    const auto samePrimitives = [](const std::vector<Polygon>& x, const std::vector<Polygon>& y) {
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].indices, y[i].indices) << i;
            EXPECT_EQ(x[i].normalIndices, y[i].normalIndices) << i;
            EXPECT_EQ(x[i].uvIndices, y[i].uvIndices) << i;
            EXPECT_EQ(x[i].normal, y[i].normal) << i;
            EXPECT_EQ(x[i].edgeNormals, y[i].edgeNormals) << i;
        }
    };
    samePrimitives(a.faces, b.faces);
    samePrimitives(a.edges, b.edges);
    samePrimitives(a.points, b.points);
    EXPECT_EQ(a.holes, b.holes);
    EXPECT_TRUE(a.material == b.material);
    EXPECT_EQ(a.faceMaterials.size(), b.faceMaterials.size());
    // Bounded by both sizes because the expectation above does not stop the function when they
    // differ.
    for (std::size_t i = 0; i < a.faceMaterials.size() && i < b.faceMaterials.size(); ++i)
        EXPECT_TRUE(a.faceMaterials[i] == b.faceMaterials[i]) << i;
    EXPECT_EQ(a.faceMaterialStarts, b.faceMaterialStarts);
}

} // namespace meshtest
