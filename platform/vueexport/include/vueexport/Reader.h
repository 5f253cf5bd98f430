#pragma once

// Reads a container written by VXPWrite back into plain values (tests and vxp-dump).

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vxp {

struct Layer {
    std::int32_t type = 0;
    std::string texture;
    float strength = 0.0f;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    float uTiling = 0.0f;
    float vTiling = 0.0f;
};

struct Material {
    std::string name;
    std::array<float, 3> diffuse{};
    std::array<float, 3> specular{};
    float specularShine = 0.0f;
    float specularStrength = 0.0f;
    float opacity = 0.0f;
    float ior = 0.0f;
    std::vector<Layer> layers;
};

struct SubMesh {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::int32_t material = 0;
};

struct Mesh {
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
    std::int32_t flags = 0;
    bool hasUVCoords = false;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvCoords;
    std::vector<std::uint32_t> indices;
    std::vector<SubMesh> subMeshes;
};

struct Node {
    std::string name;
    std::optional<std::size_t> mesh; // into File::meshes
};

struct File {
    std::string format;
    int version = 0;
    float unitToMeters = 0.0f;
    bool keepYZ = false;
    std::string objectName;
    std::vector<Material> materials;
    std::vector<Node> nodes;
    std::vector<Mesh> meshes;
};

class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's content; ReadError for a file that cannot be read, is no container of this kit's
// format and version, or whose arrays, counts or references disagree.
File readFile(const std::filesystem::path& path);
// The same for the container's text.
File readText(std::string_view text);

} // namespace vxp
