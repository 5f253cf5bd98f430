#pragma once

#include "util/Matrix.h"
#include "util/Mesh.h"
#include "util/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace util {

// One height level of an envelope: from its height on, side s leans at angles[s] degrees (90 is
// vertical). Levels are sorted by ascending height; level 0 starts at 0 with every side at 90.
struct EnvelopeLevel {
    float height = 0.0f;
    std::vector<float> angles;
};

// One slab of an envelope, in the local frame of the flat face (base plane y = constant, y up).
struct SlabItem {
    // The slab's bottom polygon: one face [0, 1, ..., n - 1]; base edge k runs from vertex k to
    // vertex (k + 1) mod n.
    std::unique_ptr<Mesh> baseMesh;
    // Per base edge, the source-face edge it descends from.
    std::vector<std::uint32_t> edgeIds;
    // The slab's side faces (face k over base edge k) once cut, else null.
    std::unique_ptr<Mesh> sideMesh;
    // Source edges whose side face gains a point at this slab's top, with the points.
    std::vector<std::uint32_t> splitEdgeIds;
    std::vector<Vector3f> splitPoints;
    // A done item is final: its base mesh becomes a top cap.
    bool done = false;
    std::uint64_t levelIndex = 0;
};

// Group i + 1 holds the slabs grown on top of the items of group i.
using SlabGroups = std::vector<std::vector<SlabItem>>;

// The outer boundary of a face laid flat: the rotation taking the face normal to +y, then the
// lowest vertex moved to y = 0.
struct FlatFace {
    std::unique_ptr<Mesh> mesh; // one face [0, ..., n - 1], every vertex at y = 0
    Matrixf localMatrix;        // source coordinates to the local frame
    std::vector<float> heights; // per vertex, its height above the lowest one before flattening
};

// The fixed rotation of -90 degrees about x, (x, y, z) -> (x, z, -y), built once from
// single-precision sine and cosine.
const Matrixf& getEnvelopeRotation();

FlatFace extractFlatFace(const Mesh& source, std::size_t face);

} // namespace util
