#pragma once

// Reads a Wavefront MTL material library: one material per "newmtl", with its colours,
// shininess, opacity and textures (resolved through the data backend next to the library).

#include "gnrx/Decoder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MTLDecoder : public gnrx::MaterialDecoder {
public:
    enum class Statement : std::uint8_t {
        NEW_MATERIAL,
        DIFFUSE_COLOR,
        AMBIENT_COLOR,
        SPECULAR_COLOR,
        SHININESS,
        OPACITY,
        DIFFUSE_MAP,
        SPECULAR_MAP,
        OPACITY_MAP,
        BUMP_MAP,
        AMBIENT_MAP, // read and ignored
    };

    MTLDecoder();
    ~MTLDecoder() override;

    // Appends one material per "newmtl" in file order, or throws and appends nothing.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;

    const std::map<std::string, Statement, std::less<>>& keywords() const { return mKeywords; }

private:
    std::map<std::string, Statement, std::less<>> mKeywords;
};
