#pragma once

#include "util/InternTable.h"
#include "util/ShaderContainer.h"
#include "util/base/Visibility.h"

#include <cstddef>
#include <memory>

namespace util {

class Shader;

namespace detail {

// One entry of the process-wide shader intern table: an interned container and the number of
// util::Shader handles to it.
struct InternedShader : InternEntry<ShaderContainer> {
    using InternEntry::InternEntry;
};

// The shader intern table and its shared values are util's process-wide tables
// (util/tables/, target gnr_util_tables): the runtime links them whole and exports these
// accessors, so every library's hidden copy of util interns into the runtime's one table; a
// program without the runtime links the tables itself (gnr_util_standalone).

// Finds the entry equal to the container or inserts a copy of it; the returned entry carries
// one more handle.
UTIL_VISIBLE InternedShader* internShader(const ShaderContainer& container);
// Gives up one handle; the last one erases the entry.
UTIL_VISIBLE void releaseShader(InternedShader* entry);
// The process-wide default shader: "EmptyShader" without keys (made on first use) until the
// runtime publishes the built-in shader (publishBuiltinShaderModel), then that one. Neither
// object is ever destroyed.
UTIL_VISIBLE const Shader& emptyShader();
UTIL_VISIBLE const std::shared_ptr<const ShaderKeyMap>& emptyShaderKeyMap();
UTIL_VISIBLE const std::shared_ptr<const ShaderKeyTypes>& emptyShaderKeyTypes();
// Number of entries in the table.
UTIL_VISIBLE std::size_t shaderTableSize();

} // namespace detail
} // namespace util
