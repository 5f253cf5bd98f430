#pragma once

#include "util/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace util {
class TriangleMesh;
class Triangulator;
} // namespace util

// Imprint of a closed cutter volume: what of the faces lies inside the cutter is removed, the cut
// outline becoming new face boundaries.
namespace util::mesh {

struct ImprintParams {
    // Holes the cutter touches are extruded along the direction from offsetBottom to offsetTop
    // and cut away as well; untouched ones go to the piece holding them.
    Vector3f direction{0, 0, 1};
    float offsetBottom = 0;
    float offsetTop = 0;
    // Distances to a cutter plane below it count as on the plane.
    float tolerance = 8e-4f;
};

enum class ImprintResult {
    Unchanged = 0,
    Removed = 1, // everything was inside the cutter
    Cut = 2,
};

// New holes per outer face.
using FaceHoleLists = std::map<std::uint32_t, std::vector<std::uint32_t>>;

ImprintResult imprint(Mesh& mesh, const Mesh& cutter, const ImprintParams& params);
// One face of the imprint: the same outcomes; new holes are recorded in newHoles.
ImprintResult imprintFace(Mesh& mesh, std::size_t face, const Mesh& cutter, const TriangleMesh& cutterTriangles,
                          std::vector<std::vector<float>>& caches, const Mesh::HoleMap& holeMap,
                          Triangulator& triangulator, FaceHoleLists& newHoles, const ImprintParams& params);
// Cuts every piece by the plane of each cutter face in turn (one distance cache per cutter face,
// grown with the vertices); both sides stay.
void cutPiecesByMeshFaces(Mesh& mesh, std::vector<Mesh::Polygon>& pieces, const Mesh& cutter,
                          std::vector<std::vector<float>>& caches, float tolerance);
// Drops the pieces whose corner centroid lies inside the closed triangles; order is kept.
void removePiecesInside(const Mesh& mesh, const TriangleMesh& triangles, std::vector<Mesh::Polygon>& pieces);

} // namespace util::mesh
