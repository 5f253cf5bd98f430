#pragma once

#include "gnr/Export.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gnrx {

class Mesh;

// Geometry helpers for encoders.
class GNR_API MeshUtils {
public:
    // Transforms x, y, z triples in place by a column-major 4x4 matrix of 16 values (translation
    // in elements 12 to 14; elements 3, 7, 11 and 15 are not read). The coordinate count must be
    // a multiple of 3 (a trailing partial triple is left alone); a matrix of fewer than 16
    // values throws std::invalid_argument.
    static void transformCoords(std::vector<double>& coords, const std::vector<double>& matrix);
    // The mesh's faces as triangles, holes resolved; a given face map receives the source face
    // of each triangle. Never throws: on failure the mesh itself comes back (the face map may
    // then hold partial content).
    static std::shared_ptr<Mesh> createTriangulatedMesh(const std::shared_ptr<Mesh>& mesh,
                                                        std::vector<std::uint32_t>* faceMap = nullptr);
};

} // namespace gnrx
