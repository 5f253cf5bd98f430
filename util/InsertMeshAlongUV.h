#pragma once

// Copies of an asset laid out along a shape's texture coordinates: the asset is one tile of the
// UV plane, repeated over every unit cell a face covers, cut to the face's outline and carried
// onto the face in 3D with its height lifted off it.
#include "util/Matrix.h"
#include "util/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace util {

// Bits of the issue byte of insertMeshAlongUV; OR-ed in, never cleared.
struct InsertAlongUVIssues {
    enum : std::uint8_t {
        // Fewer than three usable corners in tile space, a doubled area below 1e-25, or a
        // non-finite tile coordinate.
        NoUVRange = 1,
        // A doubled area above 20000, bounds beyond the 32-bit cell range, or a bounding box of
        // more than 2^24 cells.
        TooManyUVRanges = 2,
        // More than four corners after the clean-up.
        NotTriangleOrQuad = 4,
        // A copy's vertex could not be mapped.
        MappingError = 8,
    };
};

// Maps the asset mesh along the faces of the shape mesh through UV set uvSet. Tile space is
// (u, -v); the asset after assetMatrix spans x and z in [0, 1] (along s and t) with y as height,
// scaled by `height` and lifted along scope y or, with alongVertexNormals, along the blended
// vertex normals. The shape's vertices are carried by shapeMatrix; the result (named like the
// asset, keeping its UVs and materials) lies in that space. Faces and cells that cannot be
// handled are skipped and noted in `issues`; nothing is thrown for bad geometry. Null when no
// copy contributed.
std::unique_ptr<Mesh> insertMeshAlongUV(const Mesh& asset, const Matrixf& assetMatrix, std::size_t uvSet,
                                        const Mesh& shape, const Matrixf& shapeMatrix, double height,
                                        bool alongVertexNormals, std::uint8_t& issues);

} // namespace util
