#pragma once

#include "gnrx/Decoder.h"
#include "gnrx/DecoderFactory.h"

namespace core {

// The compiled-rule decoder: appends one content object (gnrx::SRB) holding the loaded rule file.
class SRBDecoder final : public gnrx::SRBDecoder {
public:
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

// Decodes ".srb" and ".class" files; the extension manager adds it when it loads the libraries.
class SRBDecoderFactory final : public gnrx::DecoderFactory {
public:
    SRBDecoderFactory();

    gnrx::Extension* create() const override;
    const std::wstring& getID() const override { return mID; }
    const std::wstring& getName() const override { return mName; }
    const std::wstring& getDescription() const override { return mDescription; }
    gnr::ContentType getContentType() const override { return gnr::CT_SRB; }

private:
    std::wstring mID;
    std::wstring mName;
    std::wstring mDescription;
};

} // namespace core
