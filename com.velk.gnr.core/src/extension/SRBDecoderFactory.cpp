#include "extension/SRBDecoderFactory.h"

#include "constants/RuleFileConstants.h"
#include "rulefile/SRBImpl.h"

namespace core {

namespace {

gnrx::FileExtensions srbExtensions() {
    std::vector<std::wstring> items;
    for (const std::wstring_view extension : constants::SRB_DECODER_EXTENSIONS)
        items.emplace_back(extension);
    return gnrx::FileExtensions(items);
}

} // namespace

// Problems of the rule file stay inside the loaded object (its errors and warnings); only a file
// that cannot be loaded at all leaves by exception, and then nothing is appended.
void SRBDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream,
                        gnr::Cache* /*cache*/, const std::wstring& /*key*/, const gnrx::ResolveMap* /*resolveMap*/,
                        std::wstring& /*warnings*/) {
    std::shared_ptr<gnrx::SRB> content(gnrx::SRB::create());
    static_cast<SRBImpl&>(*content).getSRB()->load(stream);
    results.push_back(std::move(content));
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

} // namespace core
