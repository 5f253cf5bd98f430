// The FBX decoder of the codecs library over any bytes, with no cache and an empty resolve map,
// and the listing of the media the bytes embed (through the stream walk and through a memory URI
// with the ".fbx" extension). Must hold: a decode gives one geometry whose faces index existing
// vertices, or throws a standard exception and gives nothing; the listing fails only with a
// status; each listed medium is served by the finder with content.
#include "DecodeChecks.h"
#include "FuzzRuntime.h"
#include "FuzzSupport.h"

#include "fbx/FBXDecoder.h"
#include "fbx/FBXEmbeddedMedia.h"

#include "gnr/ResolveMapBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>

namespace {

const gnrx::ResolveMap* emptyMap = nullptr;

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
    FBXDecoder decoder;
    gnrfuzz::checkDecode(decoder, data, size, L"asset.fbx", emptyMap);
    return 0;
}
