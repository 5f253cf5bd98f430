#pragma once

// Reads an .srlmat file (key, value pairs of rule-language material attributes) into one
// material, from the cells of the table the runtime's table decoder makes of it.

#include "gnrx/Decoder.h"

#include <memory>
#include <string>
#include <vector>

namespace gnrx {
class MaterialBuilder;
class Texture;
} // namespace gnrx

class SRLMatDecoder : public gnrx::MaterialDecoder {
public:
    SRLMatDecoder();
    ~SRLMatDecoder() override;

    // Replaces the results with one material; the stream is not read (the table comes through
    // the data backend under the key). Failing pairs become warnings.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;

    // A texture attribute: a non-empty value names a file relative to the .srlmat key, an empty
    // one gives the default texture.
    static void setTexture(gnr::Cache* cache, gnrx::MaterialBuilder& builder, const std::wstring& key,
                           const std::wstring& value, const gnrx::ResolveMap* resolveMap,
                           const std::wstring& attributeKey, const std::shared_ptr<gnrx::Texture>& defaultTexture,
                           std::wstring& warnings);
};
