#pragma once

#include "util/Mesh.h"

#include <string>

namespace util {

// The unit cube [0, 1]^3 with its outward face normals stored (not computed) and UV set 0
// holding the corners of the unit square, every face using UVs 0, 1, 2, 3.
class CubeMesh : public Mesh {
public:
    explicit CubeMesh(std::string name);
};

// The same cube without UVs.
class CubeMeshNoTex : public Mesh {
public:
    explicit CubeMeshNoTex(std::string name);
};

// One vertex at the origin, no faces, one point primitive on it facing +y.
class PointMesh : public Mesh {
public:
    explicit PointMesh(std::string name);
};

} // namespace util
