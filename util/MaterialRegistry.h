#pragma once

#include "util/InternTable.h"
#include "util/MaterialContainer.h"
#include "util/base/Visibility.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace util {

struct BuiltinMaterialKeys;

namespace detail {

// One entry of the process-wide material intern table: an interned container and the number
// of util::Material handles to it.
struct InternedMaterial : InternEntry<MaterialContainer> {
    using InternEntry::InternEntry;
};

// The material intern table and the material model's shared values are util's process-wide
// tables like the shader table (util/ShaderRegistry.h, util/tables/): every library's copy of
// util resolves these accessors from the runtime, a program without it links the tables.

// Finds the entry equal to the container or inserts a deep copy of it; the returned entry
// carries one more handle.
UTIL_VISIBLE InternedMaterial* internMaterial(const MaterialContainer& container);
// The same, and the entry is kept until the process ends with its handles no longer counted
// (the defaults and empty containers that nearly every material shares). Runtime only.
InternedMaterial* internPinnedMaterial(const MaterialContainer& container);
// Gives up one handle; the last one erases the entry.
UTIL_VISIBLE void releaseMaterial(InternedMaterial* entry);
// Number of entries in the table.
UTIL_VISIBLE std::size_t materialTableSize();
// The process-wide defaults container of new materials: the empty container of the default
// shader "EmptyShader" until the runtime publishes the built-in shader at start-up, then the
// built-in shader's container holding its defaults. Hands out no handle: the caller adds one.
UTIL_VISIBLE InternedMaterial* defaultMaterialEntry();
// The built-in shader "QuarnelShader"; defines it (and installs it as the default shader) when
// start-up has not. Defined by the runtime, whose material model it builds
// (com.velk.gnr.core/src/registries/BuiltinShader.cpp): util never calls it, and a program
// without the runtime cannot.
UTIL_VISIBLE const Shader& builtinShader();
// The key index of each built-in key definition row (BUILTIN_SHADER_KEY_DEFS); 33 zeros until
// the built-in shader is defined. The row "shader" stays 0.
UTIL_VISIBLE const std::array<std::uint64_t, 33>& builtinShaderKeyIndex();
// The shared empty maps (the empty bool map also serves the set flags).
UTIL_VISIBLE const std::shared_ptr<const BoolMap>& emptyBoolMap();
UTIL_VISIBLE const std::shared_ptr<const IntMap>& emptyIntMap();
UTIL_VISIBLE const std::shared_ptr<const FloatMap>& emptyFloatMap();
UTIL_VISIBLE const std::shared_ptr<const StringMap>& emptyStringMap();
UTIL_VISIBLE const std::shared_ptr<const TextureMap>& emptyTextureMap();
UTIL_VISIBLE const std::shared_ptr<const BlindDataMap>& emptyBlindDataMap();
// The built-in key table, built on the first call from the container's shader (retried by the
// next call when that throws).
UTIL_VISIBLE const BuiltinMaterialKeys& builtinMaterialKeyTable(const MaterialContainer& container);

// The built-in material model as the runtime defines it: the shader, its defaults container
// and the key index of each key definition row. Runtime only.
struct BuiltinShaderModel {
    Shader shader;
    InternedMaterial* defaults = nullptr;
    std::array<std::uint64_t, 33> keyIndex{};
};
// Publishes the model, once, with release ordering; it is never destroyed. From then on the
// default shader, the defaults container and the key index are the model's. Runtime only.
void publishBuiltinShaderModel(const BuiltinShaderModel* model);
// The published model (acquire ordering), or null.
const BuiltinShaderModel* builtinShaderModel();

} // namespace detail
} // namespace util
