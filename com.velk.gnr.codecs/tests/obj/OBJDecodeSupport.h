#pragma once

// Calls the OBJ and MTL decoders directly on texts, with the runtime of the export tests running
// (materials, textures and libraries resolve through its adaptors and codecs).

#include "ObjExportSupport.h"
#include "obj/MTLDecoder.h"
#include "obj/OBJDecoder.h"

#include "CodecsTestSupport.h"

#include "gnr/ResolveMap.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/MaterialBuilder.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"

#include <sstream>
#include <system_error>
#include <utility>

namespace objdecodetest {

namespace fs = std::filesystem;

// The text of the failure a decode throws: what() of a standard exception, "?" for anything else.
struct Outcome {
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    std::string error; // empty: success
};

template <class Decoder>
Outcome decodeText(const std::string& text, const std::wstring& key = L"model.obj",
                   const gnr::ResolveMap* resolveMap = nullptr) {
    Outcome outcome;
    std::istringstream stream(text);
    Decoder decoder;
    try {
        decoder.decode(outcome.results, stream, nullptr, key, dynamic_cast<const gnrx::ResolveMap*>(resolveMap),
                       outcome.warnings);
    } catch (const std::exception& e) {
        outcome.error = e.what();
        if (outcome.error.empty())
            outcome.error = "(empty)";
    } catch (...) {
        outcome.error = "?";
    }
    return outcome;
}

inline std::shared_ptr<gnrx::Geometry> geometryOf(const Outcome& outcome) {
    if (outcome.results.size() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<gnrx::Geometry>(outcome.results.front());
}

inline std::string errcText(std::errc e) {
    return std::system_error(std::make_error_code(e)).what();
}

inline std::wstring fileURI(const fs::path& path) {
    return L"file:" + path.wstring();
}

// A resolve map of (key, file) entries.
inline codecstest::Owned<const gnr::ResolveMap>
makeResolveMap(const std::vector<std::pair<std::wstring, fs::path>>& entries) {
    codecstest::Owned<gnr::ResolveMapBuilder> builder(gnr::ResolveMapBuilder::create());
    for (const auto& [key, path] : entries)
        builder->addEntry(key.c_str(), fileURI(path).c_str(), true);
    return codecstest::Owned<const gnr::ResolveMap>(builder->createResolveMapAndReset());
}

inline void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A 2 x 2 uncompressed 8-bit grey TIFF.
inline std::string tinyTIFF() {
    const unsigned char bytes[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 8, 0,
                                   // width, height, bits, compression
                                   0x00, 0x01, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x01, 0x01, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                                   0x02, 0x01, 3, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0x03, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                   // photometric (black is zero), strip offset, rows per strip, strip bytes
                                   0x06, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x11, 0x01, 4, 0, 1, 0, 0, 0, 110, 0, 0, 0,
                                   0x16, 0x01, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x17, 0x01, 4, 0, 1, 0, 0, 0, 4, 0, 0, 0,
                                   0, 0, 0, 0, 10, 60, 120, 250};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

inline std::wstring defaultMaterialName() {
    return gnrx::MaterialBuilder().createShared()->getString(L"name");
}

} // namespace objdecodetest
