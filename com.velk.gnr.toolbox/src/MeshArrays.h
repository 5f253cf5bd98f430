#pragma once

// Meshes from flat arrays, for the clean-up's records: vertex floats as x, y, z triples, faces as
// corner counts over one vertex index stream (and, with texture data, a parallel UV index
// stream over u, v pairs of UV set 0). Surplus floats are ignored. A face of fewer than three
// corners is dropped with its indices; then message (when given) becomes "Constructing Mesh from
// array : <n> illegal faces (<3 vertices) were ignored." and the unused vertices go. The hole
// table is read against the record's faces (a table not ending a group is discarded) and
// renumbered with the dropped faces. The caller has checked every index against its arrays.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {
class Material;
class Mesh;
} // namespace util

namespace toolbox {

// The material of the empty shader.
std::unique_ptr<util::Mesh> meshFromArrays(const char* name, std::int32_t vertexFloats, const float* vertices,
                                           const std::uint32_t* indices, std::int32_t faceCount,
                                           const std::int32_t* counts, const std::uint32_t* holes,
                                           std::int32_t holeCount, std::string* message);

// The first of the materials (when given) becomes the mesh's; two or more become the per-face
// ranges starting at the start faces.
std::unique_ptr<util::Mesh> meshFromArrays(const char* name, std::int32_t vertexFloats, const float* vertices,
                                           const std::uint32_t* indices, std::int32_t uvFloats, const float* uvs,
                                           const std::uint32_t* uvIndices, std::int32_t faceCount,
                                           const std::int32_t* counts, const std::uint32_t* holes,
                                           std::int32_t holeCount, const std::vector<util::Material>* materials,
                                           const std::vector<std::uint32_t>* startFaces, std::string* message);

} // namespace toolbox
