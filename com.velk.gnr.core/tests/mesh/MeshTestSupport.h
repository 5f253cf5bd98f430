#pragma once

#include "util/Mesh.h"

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
    util::Mesh tmp("tmp", vertices, {p});
    tmp.updateFaceNormals();
    return tmp.faces.front();
}

// The unit square (0,0,0) (1,0,0) (1,1,0) (0,1,0) as one face.
inline Mesh square() {
    const std::vector<Vector3f> v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    return Mesh("square", v, {face(v, {0, 1, 2, 3})});
}

} // namespace meshtest
