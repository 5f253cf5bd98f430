#pragma once

// Decodes a shape buffer holding a multipatch record into one geometry with one mesh, its
// materials and their embedded textures (asked for under the keys the resolve-map provider
// lists). Keeps no state: every decode stands alone.

#include "gnrx/Decoder.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gnrx {
class Mesh;
}
namespace common::mpr {
class MultiPatchRecord;
}

class ShapeBufferDecoder : public gnrx::GeometryDecoder {
public:
    ShapeBufferDecoder() = default;
    ~ShapeBufferDecoder() override = default;

    // A first byte other than 32 or 54 (or an empty stream) appends "ignoring unsupported shape
    // buffer geometry type" to the warnings and no geometry: the runtime's geometry builder makes
    // no geometry without a mesh. A malformed record throws gnrx::StatusException 30.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

namespace shapebuffer {

inline const std::wstring MESH_NAME = L"mesh_from_multipatch";
inline const std::wstring MATERIAL_NAME = L"material_from_multipatch";
inline const std::wstring DIFFUSE_MAP_KEY = L"diffuseMap";
inline const std::wstring UNSUPPORTED_TYPE_WARNING = L"ignoring unsupported shape buffer geometry type";

// The mesh of a record with its materials and textures; null when no part yields a face.
std::shared_ptr<gnrx::Mesh> decodeMesh(const common::mpr::MultiPatchRecord& record, gnr::Cache* cache,
                                       const std::wstring& key, const gnrx::ResolveMap* resolveMap,
                                       std::wstring& warnings);

} // namespace shapebuffer
