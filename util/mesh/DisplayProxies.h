#pragma once

// Display proxies: one placement per edge or point, positions and stored directions carried by m.
#include "util/Mesh.h"

#include <vector>

namespace util::mesh {

// Places the unit cube along each edge, thickness wide across it and its stored normal.
void getEdgeBoxTrafos(const Mesh& mesh, const Matrixf& m, float thickness, std::vector<Matrixf>& out);
// Places the marker sphere (getPointMarkerMesh) on each point, size wide, turned to its normal.
void getPointMarkerTrafos(const Mesh& mesh, const Matrixf& m, float size, std::vector<Matrixf>& out);

} // namespace util::mesh
