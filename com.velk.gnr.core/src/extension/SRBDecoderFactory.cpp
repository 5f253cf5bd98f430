#include "extension/SRBDecoderFactory.h"

#include "constants/RuleFileConstants.h"

#include <stdexcept>

namespace {

gnrx::FileExtensions srbExtensions() {
    std::vector<std::wstring> items;
    for (const std::wstring_view extension : constants::SRB_DECODER_EXTENSIONS)
        items.emplace_back(extension);
    return gnrx::FileExtensions(items);
}

} // namespace

void SRBDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& /*results*/, std::istream& /*stream*/,
                        gnr::Cache* /*cache*/, const std::wstring& /*key*/, const gnrx::ResolveMap* /*resolveMap*/,
                        std::wstring& /*warnings*/) {
    throw std::runtime_error("SRBDecoder::decode() : compiled rule files cannot be read by this runtime yet");
}

SRBDecoderFactory::SRBDecoderFactory()
    : gnrx::DecoderFactory(gnr::CT_SRB, std::wstring(constants::SRB_DECODER.id),
                           std::wstring(constants::SRB_DECODER.name), std::wstring(constants::SRB_DECODER.description),
                           srbExtensions(), nullptr, NO_EMBEDDED_RESOURCES),
      mID(constants::SRB_DECODER.id), mName(constants::SRB_DECODER.name),
      mDescription(constants::SRB_DECODER.description) {}

gnrx::Extension* SRBDecoderFactory::create() const {
    return new SRBDecoder();
}
