#pragma once

#include "util/Mesh.h"
#include "util/MeshEdges.h"
#include "util/Vector3.h"
#include "util/envelope/EnvelopeSlabs.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {

// The closed volume over one outer face of the source mesh: each edge k rises vertically to the
// base height of its side edgeToSide[k], then leans inward at that side's angle (degrees, at most
// 90) up to maxHeight along the direction; holes of the face (from holeMap) are punched through.
// Levels give the angles that apply from each height on. Angle warnings and hole-punching
// failures are appended to warnings when given. Null when the volume cannot be built.
// util::Matrixf::invertOrThrow's error passes to the caller.
std::unique_ptr<Mesh> buildFaceEnvelope(const Mesh& source, std::size_t face, const Mesh::HoleMap& holeMap,
                                        float maxHeight, const std::vector<EnvelopeLevel>& levels,
                                        const std::vector<double>& baseHeights, const std::vector<double>& angles,
                                        const std::vector<std::uint32_t>& edgeToSide, const Vector3f& direction,
                                        std::wstring* warnings);

// Welds the assembled volume until it is closed (tolerance doubled from 4e-4, six attempts),
// then drops vertices with two neighbours; otherwise removes straight vertices.
void cleanEnvelopeMesh(Mesh& mesh);

// Whether an edge of some face is used by fewer than two faces.
bool hasOpenEdge(const Mesh& mesh, const MeshEdges& edges);

// Removes vertices with exactly two neighbouring vertices from every face.
void removeValenceTwoVertices(Mesh& mesh, const MeshEdges& edges);

} // namespace util
