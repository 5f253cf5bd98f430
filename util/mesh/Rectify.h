#pragma once

#include "util/Mesh.h"

namespace util::mesh {

// Snaps the edges of the mesh's faces that run within the angle (degrees, capped at 45) of an
// axis of the mesh's dominant plane exactly onto that axis: connected runs of such edges share
// one coordinate (their length-weighted mean, kept between the midpoints of the edges leaving
// them sideways), and every vertex stays in its plane perpendicular to the dominant normal. Then
// the face normals are recomputed, the cache dropped and the hole table repaired. Nothing for a
// mesh without faces or an angle not above 0.
void rectify(Mesh& mesh, float angleDegrees);

} // namespace util::mesh
