#include "decoder/USDDecoder.h"

#include "library/USDConstants.h"

#include <stdexcept>

void USDDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& /*results*/, std::istream& /*stream*/,
                        gnr::Cache* /*cache*/, const std::wstring& /*key*/, const gnrx::ResolveMap* /*resolveMap*/,
                        std::wstring& /*warnings*/) {
    throw std::runtime_error("USD decoding is not built yet");
}

USDDecoderFactory::USDDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_GEOMETRY, usd::DECODER_ID, usd::DECODER_NAME, usd::DECODER_DESCRIPTION,
                           usd::decoderExtensions(), usd::ICON, HAS_EMBEDDED_RESOURCES) {}

USDDecoderFactory::~USDDecoderFactory() = default;

gnrx::Extension* USDDecoderFactory::create() const {
    return new USDDecoder();
}

const std::wstring& USDDecoderFactory::getID() const {
    return usd::DECODER_ID;
}

const std::wstring& USDDecoderFactory::getName() const {
    return usd::DECODER_NAME;
}

const std::wstring& USDDecoderFactory::getDescription() const {
    return usd::DECODER_DESCRIPTION;
}

gnr::ContentType USDDecoderFactory::getContentType() const {
    return gnr::CT_GEOMETRY;
}

namespace usd {

gnrx::ExtensionFactory* makeDecoderFactory() {
    return new USDDecoderFactory();
}

} // namespace usd
