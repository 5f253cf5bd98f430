#pragma once

#include "util/MeshBase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace util {

// Triangles in flat arrays, for drawing and for ray and occlusion tests: positions (three floats
// per vertex), optional normals (three floats per vertex), up to ten optional UV sets (two
// floats per vertex), triangle indices (three per triangle) and optional edge index pairs.
// The cache slot and the mutex belong to the code that draws or tests the triangles.
class TriangleMesh {
public:
    using FloatList = std::vector<float>;
    using IndexList = std::vector<std::uint32_t>;
    using UVLists = std::array<std::optional<FloatList>, UV_SET_COUNT>;

    TriangleMesh(FloatList vertices, std::optional<FloatList> normals, UVLists uvSets, IndexList indices,
                 std::optional<IndexList> edges);
    TriangleMesh(const TriangleMesh&) = delete;
    TriangleMesh& operator=(const TriangleMesh&) = delete;
    virtual ~TriangleMesh();

    std::size_t getVertexCount() const { return vertices.size() / 3; }
    std::size_t getTriangleCount() const { return indices.size() / 3; }

    FloatList vertices;
    std::optional<FloatList> normals;
    UVLists uvSets;
    IndexList indices;
    std::optional<IndexList> edges;
    // Empty at creation; freed with the mesh.
    std::unique_ptr<std::byte[]> cache;
    std::mutex mutex;
};

} // namespace util
