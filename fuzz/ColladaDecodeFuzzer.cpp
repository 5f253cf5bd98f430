// The COLLADA decoder of the codecs library on the input bytes under the key "fuzz.dae", with the
// runtime started on the codecs plug-in alone: no stream adaptor reads what a document names.
// Must hold: a decode gives one geometry whose faces index existing vertices, or throws and gives
// nothing.
#include "FuzzRuntime.h"
#include "FuzzSupport.h"

#include "collada/ColladaDecoder.h"

#include "gnr/API.h"
#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "util/StringConversion.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    gnrfuzz::startRuntime(GNR_FUZZ_CODECS_PLUGIN, "the codecs plug-in");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream stream(gnrfuzz::bytes(data, size));
    ColladaDecoder decoder;
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    try {
        decoder.decode(results, stream, nullptr, L"fuzz.dae", nullptr, warnings);
    } catch (const std::exception&) {
        if (!results.empty())
            gnrfuzz::fail("a failed decode gave content");
        return 0;
    }
    if (results.empty())
        return 0; // the second pass refused the document
    if (results.size() != 1)
        gnrfuzz::fail("a decode gave more than one geometry");
    const auto geometry = std::dynamic_pointer_cast<gnrx::Geometry>(results.front());
    if (geometry == nullptr)
        gnrfuzz::fail("a decode gave no geometry");
    for (const auto& mesh : geometry->getMeshes()) {
        const std::size_t vertices = mesh->getVertexCoords().size() / 3;
        for (std::uint32_t f = 0; f < mesh->getFaceCount(); ++f) {
            const std::uint32_t* corners = mesh->getFaceVertexIndices(f);
            for (std::uint32_t k = 0; k < mesh->getFaceVertexCount(f); ++k)
                if (corners[k] >= vertices)
                    gnrfuzz::fail("a face names a vertex the mesh does not have");
        }
    }
    return 0;
}
