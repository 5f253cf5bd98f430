#pragma once

// The samples of the archive's geometry objects: a group of polygon meshes as the one sample of a
// poly mesh, a group of point-like meshes as the one sample of a points object. Positions are
// written as they come; transforms above the object place them.

#include "abcw/Schemas.h"

#include "gnrx/Mesh.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace alembic {

using MeshList = std::vector<std::shared_ptr<gnrx::Mesh>>;

// "uv" for set 0, "uv" and the decimal index for the others ("uv1", "uv2", ...).
std::string uvSetName(std::uint32_t index);

// All vertices of the meshes, mesh after mesh; each face's corners in reverse order, indices
// shifted by the vertices of the earlier meshes; one normal per corner (face-varying); UV set 0 as
// the sample's "uv", sets 1 and above as "uv<n>" in the arbitrary geometry parameters, one
// element per corner. A set that holds a coordinate somewhere in the group is written for every
// corner: faces without coordinates in it (and meshes without the set) get (0, 0) at each corner.
// A set without any coordinate is not written. Returns the indices of the sets written.
std::set<std::uint32_t> writePolyMeshSample(abcw::PolyMesh& mesh, const MeshList& meshes);

// The arrays a poly mesh sample is built in, kept from one sample to the next so that their
// storage is not allocated and freed per mesh.
struct PolyMeshArrays {
    std::vector<float> positions;
    std::vector<std::int32_t> faceIndices;
    std::vector<std::int32_t> faceCounts;
    std::vector<float> normals;
    std::vector<std::vector<float>> uvs;
};
// The same in the arrays given.
std::set<std::uint32_t> writePolyMeshSample(abcw::PolyMesh& mesh, const MeshList& meshes, PolyMeshArrays& arrays);

// One point per face, at its first vertex, mesh after mesh; ids 0, 1, 2, ... across the meshes.
void writePointsSample(abcw::Points& points, const MeshList& meshes);

} // namespace alembic
