#pragma once

// The USD geometry decoder (".usd", ".usda", ".usdc", ".usdz") and its factory. Until the USD
// layer reader exists every decode fails plainly.

#include "gnrx/Decoder.h"
#include "gnrx/DecoderFactory.h"

#include <string>

class USDDecoder : public gnrx::GeometryDecoder {
public:
    USDDecoder() = default;
    ~USDDecoder() override = default;

    // std::runtime_error "USD decoding is not built yet"; `results` and `warnings` stay as they are.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

// Geometry, the four extensions (compared in lower case), the icon; embedded resources on.
class USDDecoderFactory : public gnrx::DecoderFactory {
public:
    USDDecoderFactory();
    ~USDDecoderFactory() override;

    gnrx::Extension* create() const override; // a new USDDecoder
    const std::wstring& getID() const override;
    const std::wstring& getName() const override;
    const std::wstring& getDescription() const override;
    gnr::ContentType getContentType() const override; // CT_GEOMETRY
};

namespace usd {

inline const std::wstring DECODER_ID = L"com.velk.gnr.codecs.USDDecoder";
inline const std::wstring DECODER_NAME = L"Universal Scene Description (USD)";
inline const std::wstring DECODER_DESCRIPTION = L"Decodes geometry from the Universal Scene Description.";

gnrx::ExtensionFactory* makeDecoderFactory();

} // namespace usd
