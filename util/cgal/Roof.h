#pragma once

#include "util/Mesh.h"
#include "util/Vector3.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace cgal {

// 0 hip, 1 hip with levelled ridges, 2 gable, 3 gable with levelled ridges.
using RoofTypeCode = unsigned;

class SkeletonFailedRT : public std::runtime_error {
public:
    explicit SkeletonFailedRT(const std::string& message) : std::runtime_error(message) {}
};

// The sloped faces of a roof over face `face` of the mesh (in the x-y plane, z the base height)
// and its holes. value is the slope in degrees, or with byHeight the height of the highest
// node; overhangX runs down the slope at the eaves, overhangY across the gable walls. The
// indices of the gable walls in the result are written to gableFaces. Null when the outline or
// a hole is not a simple ring of at least three finite points wound counter-clockwise (holes
// clockwise), a hole does not lie strictly inside the outline and outside the other holes, a
// value is not finite, or both attempts fail; SkeletonFailedRT "skeleton
// computation failed!" when the second attempt meets an unbounded node time.
std::unique_ptr<util::Mesh> createRoofMesh(const util::Mesh& mesh, const util::Mesh::HoleMap& holeMap, std::size_t face,
                                           RoofTypeCode type, double value, bool byHeight, double overhangX,
                                           double overhangY, std::vector<std::uint64_t>& gableFaces);

// Splits off self-crossings of faces of four or more corners, scanning from the corner highest on
// `axis`; true when vertices were added.
bool repairRoofFaces(std::vector<util::Vector3f>& vertices, std::vector<util::Mesh::Polygon>& faces, int axis);

} // namespace cgal
