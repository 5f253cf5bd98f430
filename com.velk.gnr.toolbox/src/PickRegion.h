#pragma once

#include "Geometry.h"

#include <array>
#include <memory>
#include <vector>

namespace util {
class TriangleMesh;
}

namespace toolbox {

struct Pickable;

// A selection region: a hexahedron of eight world points (near face 0 to 3, far face 4 to 7,
// corner i + 4 joined to corner i), with its six outward unit plane normals and its twelve face
// triangles, for the picker's octree walk and candidate boxes.
class PickRegion {
public:
    // 24 floats: eight points.
    explicit PickRegion(const float* corners);

    // Whether the sphere lies more than r inside every face plane.
    bool sphereInside(const Vector3f& centre, float r) const;
    // Whether the box (centre, half extents) lies inside the region, meets one of its faces or
    // holds it: its inscribed sphere inside, else any face triangle overlapping it, in order.
    bool meetsBox(const Vector3f& centre, const Vector3f& halfExtents) const;

private:
    std::array<Vector3f, 8> mCorners;
    std::array<Vector3f, 6> mNormals;
    std::array<float, 6> mOffsets; // normal . point of each plane
};

// Whether the entry meets the clip cube (from -1 to 1) under clip x transform, or with fullyInside
// whether every vertex projects into it. Vertices are divided by |w|; one with |w| not above
// 1e-25 keeps (0, 0, 0) when meeting is tested and the previous vertex's point (the mesh's first
// (0, 0, 0)) when containment is. scratch holds the projected vertices.
bool pickableInRegion(const Pickable& entry, const Matrixf& clip, bool fullyInside, std::vector<float>& scratch);

} // namespace toolbox
