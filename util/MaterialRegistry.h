#pragma once

#include "util/InternTable.h"
#include "util/MaterialContainer.h"
#include "util/Visibility.h"

#include <cstddef>
#include <memory>

namespace util {

struct BuiltinMaterialKeys;

namespace detail {

// One entry of the process-wide material intern table: an interned container and the number
// of util::Material handles to it.
struct InternedMaterial : InternEntry<MaterialContainer> {
    using InternEntry::InternEntry;
};

// The material intern table and the material model's shared values belong to the runtime
// library, like the shader table (util/ShaderRegistry.h): every library's copy of util
// resolves these accessors from the runtime.

// Finds the entry equal to the container or inserts a deep copy of it; the returned entry
// carries one more handle.
UTIL_VISIBLE InternedMaterial* internMaterial(const MaterialContainer& container);
// Gives up one handle; the last one erases the entry.
UTIL_VISIBLE void releaseMaterial(InternedMaterial* entry);
// Number of entries in the table.
UTIL_VISIBLE std::size_t materialTableSize();
// The container of the built-in shader holding its defaults, installed when the runtime is
// loaded and kept for the whole run. Hands out no handle: the caller adds one.
UTIL_VISIBLE InternedMaterial* defaultMaterialEntry();
// The built-in shader "QuarnelShader".
UTIL_VISIBLE const Shader& builtinShader();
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

} // namespace detail
} // namespace util
