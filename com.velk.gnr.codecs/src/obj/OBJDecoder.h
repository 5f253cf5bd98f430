#pragma once

// Reads a Wavefront OBJ file into one geometry whose meshes are the file's groups, with the
// materials of its material library (read through the data backend and the MTL decoder).

#include "gnrx/Decoder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gnr {
class ResolveMap;
}

class OBJDecoder : public gnrx::GeometryDecoder {
public:
    enum class Statement : std::uint8_t { VERTEX, UV, NORMAL, FACE, LIBRARY, USE_MATERIAL, GROUP, SMOOTHING, OBJECT };

    OBJDecoder();
    ~OBJDecoder() override;

    // Appends exactly one geometry, or throws and appends nothing (warnings written before the
    // failure stay).
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;

    // The keyword table (keywords are case-sensitive).
    const std::map<std::string, Statement, std::less<>>& keywords() const { return mKeywords; }

private:
    std::map<std::string, Statement, std::less<>> mKeywords;
};

namespace obj {

// The "$" queries of the library lookup's second and third ways, for the resolve map's key
// search: every character of the anchored text stands for itself except the inserted groups.
// Way 2: each run of k bytes outside 0x20 to 0x7F of the library name matches 1 to k characters
// outside the printable ASCII range.
std::wstring libraryPatternQuery(const gnr::ResolveMap* resolveMap, const std::wstring& objKey,
                                 std::string_view libraryName);
// Way 3: any ".mtl" key in the library name's folder.
std::wstring libraryFolderQuery(const gnr::ResolveMap* resolveMap, const std::wstring& objKey,
                                std::string_view libraryName);

} // namespace obj
