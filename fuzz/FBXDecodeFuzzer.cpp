// The FBX decoder of the codecs library over any bytes, with no cache and an empty resolve map,
// and the listing of the media the bytes embed (through the stream walk and through a memory URI
// with the ".fbx" extension). Must hold: a decode gives one geometry whose faces index existing
// vertices, or throws a standard exception and gives nothing; the listing fails only with a
// status; each listed medium is served by the finder with content.
#include "FuzzRuntime.h"
#include "FuzzSupport.h"

#include "fbx/FBXDecoder.h"
#include "fbx/FBXEmbeddedMedia.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

const gnrx::ResolveMap* emptyMap = nullptr;

void checkGeometry(const gnrx::Geometry& geometry) {
    for (const auto& mesh : geometry.getMeshes()) {
        const std::size_t vertices = mesh->getVertexCoords().size() / 3;
        for (std::uint32_t f = 0; f < mesh->getFaceCount(); ++f) {
            const std::uint32_t* corners = mesh->getFaceVertexIndices(f);
            for (std::uint32_t k = 0; k < mesh->getFaceVertexCount(f); ++k)
                if (corners[k] >= vertices)
                    gnrfuzz::fail("a face names a vertex the mesh does not have");
        }
    }
}

void listMedia(const std::uint8_t* data, std::size_t size) {
    std::istringstream stream(gnrfuzz::bytes(data, size));
    FBXUtils::EmbeddedNameCollector collector;
    try {
        FBXUtils::visitEmbeddedFiles(collector, stream);
    } catch (const gnrx::StatusException&) {
        return;
    }
    for (const std::string& name : collector.names()) {
        std::istringstream again(gnrfuzz::bytes(data, size));
        std::string key = name; // the finder compares with "\\" read as "/"
        std::replace(key.begin(), key.end(), '\\', '/');
        EmbeddedFileFinder finder(key);
        FBXUtils::visitEmbeddedFiles(finder, again);
        if (finder.content().empty())
            gnrfuzz::fail("a listed medium has no content");
    }
    try {
        FBXUtils::collectEmbeddedNames(gnrx::URIUtils::createMemoryURI(data, size, L".fbx"));
    } catch (const gnrx::StatusException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    gnrfuzz::startRuntime(GNR_FUZZ_CODECS_PLUGIN, "the codecs plug-in");
    gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::create();
    emptyMap = dynamic_cast<const gnrx::ResolveMap*>(builder->createResolveMap());
    builder->destroy();
    if (emptyMap == nullptr)
        gnrfuzz::fail("no resolve map");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    listMedia(data, size);
    std::istringstream stream(gnrfuzz::bytes(data, size));
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    try {
        FBXDecoder().decode(results, stream, nullptr, L"asset.fbx", emptyMap, warnings);
    } catch (const std::exception&) {
        if (!results.empty())
            gnrfuzz::fail("a failed decode gave content");
        return 0;
    }
    if (results.size() != 1)
        gnrfuzz::fail("a decode did not give one geometry");
    const auto geometry = std::dynamic_pointer_cast<gnrx::Geometry>(results.front());
    if (geometry == nullptr)
        gnrfuzz::fail("a decode gave no geometry");
    checkGeometry(*geometry);
    return 0;
}
