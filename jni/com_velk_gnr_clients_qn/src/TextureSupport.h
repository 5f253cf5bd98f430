#pragma once

// Pieces of the texture natives that need no VM: the memory URI of an image held in a direct
// buffer and the pixel bytes an encode reads.

#include <cstdint>
#include <optional>
#include <string>

namespace gnr {
class AttributeMap;
}

namespace qnbridge {

// A file extension that chooses a decoder: "." and one or more ASCII letters or digits. Anything
// else ("/", "?", "#", "!" ...) would change what a memory URI names.
bool isExtensionName(const std::wstring& name);

// "memory://" + address + "/" + size (lower-case hexadecimal) + name, made by the runtime.
// Nothing for a name that is not an extension.
std::optional<std::wstring> memoryURI(const void* address, std::uint64_t size, const std::wstring& name);

// Width x height x bytes per pixel, computed in 64 bits, when the metadata holds a known "format"
// and a "width" and "height" of at least 1; nothing otherwise (the runtime then answers).
std::optional<std::uint64_t> pixelBytesNeeded(const gnr::AttributeMap& metadata);

} // namespace qnbridge
