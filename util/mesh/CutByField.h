#pragma once

// Cutting a mesh along a field.
#include "util/Mesh.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace util {

namespace mesh {

// --- cutting along a field (util/mesh/FaceCut.h cuts single faces); a field
// holds one value per vertex, or per UV coordinate of one set; 0 lies on the cut, the sign
// gives the side ---
// Field producers (all resize the output): signed distances to the plane a x + b y + c z + d
// (below the tolerance, compared in double: 0); snapToPlane also moves those vertices onto the
// plane; position minus the axis coordinate (below 8e-4: 0); position minus u or v per UV
// coordinate of the set; distances to the plane of another mesh's face, for new vertices only.
void getPlaneDistances(const Mesh& mesh, std::vector<float>& out, const float plane[4], float tolerance);
void snapToPlane(Mesh& mesh, std::vector<float>& out, const float plane[4], float tolerance);
void getAxisDistances(const Mesh& mesh, int axis, float position, std::vector<float>& out);
void getUVDistances(const Mesh& mesh, std::size_t uvSet, bool useV, float position, float tolerance,
                    std::vector<float>& out);
void updateFacePlaneDistances(const Mesh& mesh, std::vector<float>& cache, const Mesh& other, std::size_t face,
                              float tolerance);
// Cuts the mesh along the field: the positive side stays, the negative side goes to a new
// mesh (keepNegative and newMesh given) or is dropped; vertices on the cut are merged, the cut
// optionally capped, holes and face materials rebuilt. False when no face touched the cut.
bool cutByField(Mesh& mesh, const std::vector<float>& field, bool cap, std::unique_ptr<Mesh>* newMesh,
                bool keepNegative, std::optional<std::size_t> uvSet, bool merge, float mergeTolerance,
                bool dropSmallFaces, std::vector<bool>* marks);
// Cuts every face into pieces by a per-vertex field; both sides stay in the mesh.
void cutByFieldInPlace(Mesh& mesh, const std::vector<float>& field);
// Keeps the non-negative side of the plane (no caps).
void trimByPlane(Mesh& mesh, float a, float b, float c, float d);
// Cuts at a coordinate value; the part below the position stays.
void cutAtAxisValue(Mesh& mesh, int axis, float position, bool cap, std::unique_ptr<Mesh>* newMesh, bool keepNegative);

} // namespace mesh

} // namespace util
