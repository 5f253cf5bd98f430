#pragma once

// The calling thread's store of kit objects, by handle value. Handle values come from one
// process-wide counter and are never reused, so a freed handle or one of another thread is
// simply not found.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vueexport {

struct LayerData {
    std::int32_t type = 0;
    std::string texture;
    float strength = 1.0f;
    float uOffset = 0.0f;
    float vOffset = 0.0f;
    float uTiling = 1.0f;
    float vTiling = 1.0f;
};

struct MaterialData {
    std::string name;
    std::array<float, 3> diffuse{1.0f, 1.0f, 1.0f};
    std::array<float, 3> specular{0.0f, 0.0f, 0.0f};
    float specularShine = 0.0f;
    float specularStrength = 0.0f;
    float opacity = 1.0f;
    float ior = 1.0f;
    std::vector<std::uint64_t> layers;
};

struct SubMeshData {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    std::int32_t material = 0;
};

struct MeshData {
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
    std::int32_t flags = 0;
    bool withUVCoords = false;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> uvCoords;
    std::vector<std::uint32_t> indices;
    std::vector<SubMeshData> subMeshes;
};

struct NodeData {
    std::string name;
    std::uint64_t mesh = 0; // 0: none
};

struct ObjectData {
    std::string name;
    std::vector<std::uint64_t> materials;
    std::vector<std::uint64_t> nodes;
};

using Entry = std::variant<ObjectData, NodeData, MeshData, MaterialData, LayerData>;

struct Store {
    std::unordered_map<std::uint64_t, Entry> entries;
    float unitToMeters = 1.0f;
    bool keepYZ = false;

    template <class T> T* find(std::uint64_t handle) {
        const auto it = entries.find(handle);
        return it == entries.end() ? nullptr : std::get_if<T>(&it->second);
    }
    template <class T> const T* find(std::uint64_t handle) const {
        const auto it = entries.find(handle);
        return it == entries.end() ? nullptr : std::get_if<T>(&it->second);
    }
};

// The calling thread's store.
Store& threadStore();

// Writes the object as the container's text; false when a sub-mesh's material number is not
// below the object's material count.
bool writeContainer(const Store& store, const ObjectData& object, std::string& out);

} // namespace vueexport
