// The glTF decoder of the codecs library: an input starting with "g" is a GLB asset
// ("asset.glb"), any other a JSON one ("asset.gltf"). A resolve map names "a.bin" (a triangle's
// positions and texture coordinates, as in the seeds) and "t.png" (a 1 x 1 PNG) in the scratch
// folder, beside the two asset keys. Must hold: a decode gives one geometry whose faces index existing vertices, or
// throws. Every input is also listed by the glTF resolve-map provider as a ".glb" and a ".gltf" memory URI, and read as
// a resource path of the glTF stream adaptor under a composite URI of itself. Must hold: the provider fails only with
// the document's, a status or a URI exception; a listed image of the GLB names a range inside the input, which the
// adaptor serves byte for byte (or refuses with a status); the adaptor fails only with a status.
#include "DecodeChecks.h"
#include "FuzzRuntime.h"
#include "FuzzSupport.h"

#include "gltf/GLTFAdaptor.h"
#include "gltf/GLTFDecoder.h"
#include "gltf/GLTFResolveMapProvider.h"

#include "gnr/API.h"
#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"
#include "util/base/Base64.h"
#include "util/base/PercentEncoding.h"
#include "util/base/StringConversion.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

const gnrx::ResolveMap* resolveMap = nullptr;

void writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string readAll(const GLTFAdaptor& adaptor, const gnrx::URIPtr& uri) {
    std::istream* stream = adaptor.createStream(uri);
    std::string bytes((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
    adaptor.destroyStream(stream);
    return bytes;
}

// The provider's listing of the input under a memory URI with the extension, each image served.
void list(const std::uint8_t* data, std::size_t size, const wchar_t* extension) {
    const gnrx::URIPtr uri = gnrx::URIUtils::createMemoryURI(data, size, extension);
    gnr::ResolveMap* map = nullptr;
    try {
        map = GLTFResolveMapProvider().createResolveMap(uri);
    } catch (const gltf::invalid_gltf_document&) {
        return;
    } catch (const gnrx::StatusException&) {
        return;
    } catch (const std::invalid_argument&) {
        return;
    }
    if (map == nullptr)
        gnrfuzz::fail("the provider gave no map");
    std::size_t count = 0;
    const wchar_t* const* keys = map->getKeys(&count);
    const GLTFAdaptor adaptor;
    for (std::size_t i = 0; i < count; ++i) {
        const gnrx::URIPtr image = gnrx::URI::create(map->getString(keys[i]));
        if (!GLTFAdaptorFactory().canHandleURI(image))
            gnrfuzz::fail("a listed image is no gltf URI");
        // Only images of the GLB itself can be checked against the input; those of buffer files
        // name files the scratch folder does not hold.
        if (image->getNestedURI()->getText() != uri->getText())
            continue;
        std::string bytes;
        try {
            bytes = readAll(adaptor, image);
        } catch (const gnrx::StatusException&) {
            continue;
        }
        const gltf::ResourceRange range = gltf::parseResourcePath(image->getPath());
        if (range.offset < 0 || std::uint64_t(range.offset) + bytes.size() > size ||
            bytes.size() != std::size_t(range.size) ||
            bytes.compare(0, bytes.size(), reinterpret_cast<const char*>(data) + range.offset, bytes.size()) != 0)
            gnrfuzz::fail("a served image is not the range its URI names");
    }
    map->destroy();
}

// The input as a resource path under a composite URI of the input itself, its text encoded as
// `encode` gives it (a member path keeps its nesting; a plain percent-encoding that keeps a "!"
// is refused by createCompositeURI, and any other the adaptor serves or fails with a status).
void servePath(const std::uint8_t* data, std::size_t size, std::wstring (*encode)(const std::wstring&)) {
    const std::wstring path = gnrfuzz::text(data, size);
    try {
        gltf::parseResourcePath(path);
    } catch (const gnrx::StatusException& e) {
        if (e.getStatus() != gnr::STATUS_ILLEGAL_VALUE)
            gnrfuzz::fail("a path failure other than status 30");
    }
    gnrx::URIPtr uri;
    try {
        uri = gnrx::URIUtils::createCompositeURI(gnrx::URIUtils::createMemoryURI(data, size, L".bin"), L"gltf",
                                                 L"/" + encode(path));
    } catch (const std::invalid_argument&) {
        return;
    }
    try {
        const std::string bytes = readAll(GLTFAdaptor(), uri);
        if (bytes.size() > size)
            gnrfuzz::fail("the adaptor served more than its resource holds");
    } catch (const gnrx::StatusException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    gnrfuzz::startRuntime(GNR_FUZZ_PLUGIN_DIR, "the plug-ins");
    const std::filesystem::path& scratch = gnrfuzz::scratchDirectory();
    // Positions (0,0,0) (1,0,0) (0,1,0), then texture coordinates (0,0) (1,0) (0,1).
    const float bin[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
    writeFile(scratch / "a.bin", bin, sizeof bin);
    std::vector<std::uint8_t> png;
    util::decodeBase64Strict(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==", png);
    writeFile(scratch / "t.png", png.data(), png.size());
    gnr::ResolveMapBuilder* builder = gnr::ResolveMapBuilder::create();
    // The asset keys too, so that their URIs carry the file extension (the files stay empty: the
    // decoder reads the input stream).
    writeFile(scratch / "asset.gltf", "", 0);
    writeFile(scratch / "asset.glb", "", 0);
    for (const char* name : {"a.bin", "t.png", "asset.gltf", "asset.glb"}) {
        const std::wstring uri = L"file:" + (scratch / name).wstring();
        builder->addEntry(util::toUTF16FromUTF8(name).c_str(), uri.c_str());
    }
    resolveMap = dynamic_cast<const gnrx::ResolveMap*>(builder->createResolveMap());
    builder->destroy();
    if (resolveMap == nullptr)
        gnrfuzz::fail("no resolve map");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    list(data, size, L".glb");
    list(data, size, L".gltf");
    servePath(data, size, gnrx::URIUtils::percentEncode);
    servePath(data, size, util::percentEncodeMemberPath);
    GLTFDecoder decoder;
    gnrfuzz::checkDecode(decoder, data, size, data[0] == 'g' ? L"asset.glb" : L"asset.gltf", resolveMap);
    return 0;
}
