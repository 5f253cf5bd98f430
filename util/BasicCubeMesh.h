#pragma once

#include "util/Mesh.h"

namespace util {

// The unit cube [0, 1]^3 named "basicCubeMesh", placed onto a scope to get its world corners.
// Its faces carry no normal or UV indices and stored normals (0, 0, 0); each is
// counter-clockwise seen from outside.
class BasicCubeMesh : public Mesh {
public:
    BasicCubeMesh();

    // Vertex i := m applied to vertex i of the unit cube; drops the cache. Changes this cube, so
    // each thread uses its own.
    void setTransform(const Matrixf& m);

    // Vertex i := unit cube vertex i scaled by size and moved by minCorner (at most the eight
    // vertices); drops the cache.
    void setBox(const Vector3f& minCorner, const Vector3f& size);

    static const std::vector<Vector3f>& unitCubeVertices();
    static const std::vector<Polygon>& unitCubeFaces();
};

} // namespace util
