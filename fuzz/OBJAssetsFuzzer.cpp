// The OBJ and MTL decoders called directly: the first input byte picks the decoder (even: OBJ,
// odd: MTL), the rest is the file. Must hold: a decode gives exactly one geometry whose faces
// index only its own coordinates (OBJ) or materials only (MTL), or throws a standard exception.
#include "FuzzSupport.h"

#include "obj/MTLDecoder.h"
#include "obj/OBJDecoder.h"

#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// Also requires at least one mesh, so an input without usable faces has to end in an exception or
// still yield a mesh. A mesh with no faces passes, since the loops below then have nothing to
// check.
void checkGeometry(const std::vector<std::shared_ptr<gnrx::Content>>& results) {
    if (results.size() != 1)
        gnrfuzz::fail("an OBJ decode gave other than one result");
    const auto geometry = std::dynamic_pointer_cast<gnrx::Geometry>(results.front());
    if (geometry == nullptr || geometry->getMeshes().empty())
        gnrfuzz::fail("an OBJ decode gave no geometry with meshes");
    for (const auto& mesh : geometry->getMeshes()) {
        // Coordinates lie flat, three per vertex, and the division drops an incomplete last
        // triple: 7 values count as 2 vertices, so index 2 is already out of range.
        const std::size_t vertices = mesh->getVertexCoords().size() / 3;
        for (std::uint32_t f = 0; f < mesh->getFaceCount(); ++f) {
            const std::uint32_t* indices = mesh->getFaceVertexIndices(f);
            for (std::uint32_t k = 0; k < mesh->getFaceVertexCount(f); ++k)
                if (indices[k] >= vertices)
                    gnrfuzz::fail("a face indexes past its mesh's vertices");
            // Holds for each face, so a mesh that has faces but an empty material list is reported
            // even for index 0.
            if (mesh->getFaceMaterialIndex(f) >= mesh->getMaterials().size())
                gnrfuzz::fail("a face indexes past its mesh's materials");
        }
    }
}

} // namespace

// libFuzzer calls this once before the first input and takes back the changed argument list
// through the pointers.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool obj = data[0] % 2 == 0;
    // The size check above keeps size - 1 from wrapping; a one-byte input gives the decoder an
    // empty file.
    std::istringstream stream(gnrfuzz::bytes(data + 1, size - 1));
    // Declared outside the try block so that the handler can see what a throwing decoder left
    // behind.
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    try {
        if (obj) {
            OBJDecoder decoder;
            decoder.decode(results, stream, nullptr, L"memory://fuzz/model.obj", nullptr, warnings);
            checkGeometry(results);
        } else {
            MTLDecoder decoder;
            decoder.decode(results, stream, nullptr, L"memory://fuzz/lib.mtl", nullptr, warnings);
            // An empty result passes here, unlike for OBJ.
            for (const auto& content : results)
                if (std::dynamic_pointer_cast<gnrx::Material>(content) == nullptr)
                    gnrfuzz::fail("an MTL decode gave other than materials");
        }
    } catch (const std::exception&) {
        // A decoder may append only once it can no longer fail, or the caller would keep part of a
        // broken file.
        if (!results.empty())
            gnrfuzz::fail("a failed decode appended results");
    } catch (...) {
        gnrfuzz::fail("a decode threw something other than a standard exception");
    }
    return 0;
}
