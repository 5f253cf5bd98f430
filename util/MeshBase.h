#pragma once

#include "util/Vector2.h"
#include "util/Vector3.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace util {

inline constexpr std::size_t UV_SET_COUNT = 10;
using UVSets = std::array<std::vector<Vector2f>, UV_SET_COUNT>;

// The per-vertex data of a mesh: name, positions, vertex normals and the ten UV sets.
class MeshBase {
public:
    std::string name;
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    UVSets uvSets;

protected:
    MeshBase() = default;
    explicit MeshBase(std::string meshName) : name(std::move(meshName)) {}
    MeshBase(const MeshBase&) = default;
    MeshBase& operator=(const MeshBase&) = default;
    ~MeshBase() = default;
};

} // namespace util
