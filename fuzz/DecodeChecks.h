#pragma once

// What every geometry decoder's harness checks of one decode.

#include "FuzzSupport.h"

#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace gnrfuzz {

inline void checkGeometry(const gnrx::Geometry& geometry) {
    for (const auto& mesh : geometry.getMeshes()) {
        const std::size_t vertices = mesh->getVertexCoords().size() / 3;
        for (std::uint32_t f = 0; f < mesh->getFaceCount(); ++f) {
            const std::uint32_t* corners = mesh->getFaceVertexIndices(f);
            for (std::uint32_t k = 0; k < mesh->getFaceVertexCount(f); ++k)
                if (corners[k] >= vertices)
                    fail("a face names a vertex the mesh does not have");
        }
    }
}

// Whether a decode that throws nothing may give nothing (a decoder that refuses a document that
// way).
enum class EmptyDecode { Fails, Passes };

// Decodes the input under `key` with no cache. Must hold: the decode gives one geometry whose
// faces index existing vertices, or throws a standard exception and gives nothing.
template <class Decoder>
void checkDecode(Decoder& decoder, const std::uint8_t* data, std::size_t size, const std::wstring& key,
                 const gnrx::ResolveMap* resolveMap, EmptyDecode empty = EmptyDecode::Fails) {
    std::istringstream stream(bytes(data, size));
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    try {
        decoder.decode(results, stream, nullptr, key, resolveMap, warnings);
    } catch (const std::exception&) {
        if (!results.empty())
            fail("a failed decode gave content");
        return;
    }
    if (results.empty() && empty == EmptyDecode::Passes)
        return;
    if (results.size() != 1)
        fail("a decode did not give one geometry");
    const auto geometry = std::dynamic_pointer_cast<gnrx::Geometry>(results.front());
    if (geometry == nullptr)
        fail("a decode gave no geometry");
    checkGeometry(*geometry);
}

} // namespace gnrfuzz
