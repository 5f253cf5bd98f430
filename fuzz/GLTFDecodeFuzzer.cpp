// The glTF decoder of the codecs library: an input starting with "g" is a GLB asset
// ("asset.glb"), any other a JSON one ("asset.gltf"). A resolve map names "a.bin" (a triangle's
// positions and texture coordinates, as in the seeds) and "t.png" (a 1 x 1 PNG) in the scratch
// folder, beside the two asset keys. Must hold: a decode gives one geometry whose faces index existing vertices, or throws.
#include "FuzzSupport.h"

#include "gltf/GLTFDecoder.h"

#include "gnr/API.h"
#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/Geometry.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"
#include "util/Base64.h"
#include "util/StringConversion.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

const gnrx::ResolveMap* resolveMap = nullptr;

void writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    const std::wstring plugins = util::toUTF16FromUTF8(GNR_FUZZ_PLUGIN_DIR);
    const wchar_t* paths[] = {plugins.c_str()};
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    // Kept for the whole process: the runtime cannot start twice.
    static const gnr::Object* runtime = gnr::init(paths, 1, gnr::LOG_NO, &status);
    if (runtime == nullptr || status != gnr::STATUS_OK)
        gnrfuzz::fail("the runtime did not start with the plug-ins");
    const std::filesystem::path& scratch = gnrfuzz::scratchDirectory();
    // Positions (0,0,0) (1,0,0) (0,1,0), then texture coordinates (0,0) (1,0) (0,1).
    const float bin[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1};
    writeFile(scratch / "a.bin", bin, sizeof bin);
    std::vector<std::uint8_t> png;
    util::decodeBase64Strict("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==",
                             png);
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
    const std::wstring key = data[0] == 'g' ? L"asset.glb" : L"asset.gltf";
    std::istringstream stream(gnrfuzz::bytes(data, size));
    GLTFDecoder decoder;
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    try {
        decoder.decode(results, stream, nullptr, key, resolveMap, warnings);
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
