#pragma once

// Serialisation of the glTF document model: JSON text (".gltf") and the binary container
// (".glb"). Both refuse a document that a reader could not use, with invalid_gltf_document.

#include "gltf/GLTFDocument.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace gltf {

inline constexpr std::uint64_t GLB_MAX_LENGTH = 0xFFFFFFFFu;

// The document as JSON: members equal to glTF's defaults that the encoder never sets are left
// out (node matrices equal to the identity, absent indices, empty arrays, alphaCutoff outside
// MASK); texture references carry their extension data.
nlohmann::json toJSON(const Document& document);

// Refusals of the JSON form: a buffer whose byteLength is 0 or differs from its data size, an
// empty uri on any buffer but the first.
void checkJSONForm(const Document& document);
// Refusals of the binary form: no buffer, or an empty first buffer.
void checkBinaryForm(const Document& document);

// The JSON form's text, indented by 2 (checkJSONForm first).
std::string toJSONText(const Document& document);

// The binary form laid out: the compact JSON text and the padded lengths, computed in 64 bits.
struct BinaryLayout {
    std::string json;
    std::uint64_t jsonChunkLength = 0; // JSON text padded with spaces to a multiple of 4
    std::uint64_t binChunkLength = 0;  // buffer 0 padded with zeros to a multiple of 4
    std::uint64_t totalLength = 0;     // header, both chunk headers and chunks
};
// checkBinaryForm first; the caller tests totalLength against GLB_MAX_LENGTH.
BinaryLayout layoutBinary(const Document& document);

// Writes the layout's bytes through `write` (header, JSON chunk, BIN chunk, in a few calls);
// stops at and returns the first false. totalLength must fit in 32 bits. writeData, when given,
// writes buffer 0's bytes (all of them, in order, through the sink it is handed) in place of its
// data at once.
using ByteSink = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;
using DataWriter = std::function<bool(const ByteSink& write)>;
bool writeBinary(const Document& document, const BinaryLayout& layout, const ByteSink& write,
                 const DataWriter& writeData = {});

} // namespace gltf
