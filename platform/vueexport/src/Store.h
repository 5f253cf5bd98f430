#pragma once

// The calling thread's store of kit objects, by handle value. Handle values come from one
// process-wide counter and are never reused, so a freed handle or one of another thread is
// simply not found.

#include "vueexport/Reader.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vueexport {

// Layers, sub-meshes and meshes are the reader's values; a material adds its layers' handles.
using LayerData = vxp::Layer;
using SubMeshData = vxp::SubMesh;
using MeshData = vxp::Mesh;

struct MaterialData {
    vxp::Material values; // its layers stay empty: `layers` holds them
    std::vector<std::uint64_t> layers;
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

// Whether every sub-mesh the object reaches has a material number below its material count.
bool materialsValid(const Store& store, const ObjectData& object);

// Writes the object (its materials valid) as the container's text to the descriptor, a buffer of
// about a mebibyte at a time; false when a write fails.
bool writeContainer(const Store& store, const ObjectData& object, int fd);

} // namespace vueexport
