#pragma once

#include "gnr/ContentType.h"
#include "gnr/DecoderInfo.h"
#include "gnr/Export.h"
#include "gnrx/ExtensionFactory.h"
#include "gnrx/FileExtensions.h"

#include <string>

namespace gnrx {

// Base of decoder factories. It holds the decoder's description and accepts URIs by their file
// extension: the extension, lower-cased, followed by ";" must occur in the joined extension text.
// A URI without extension is accepted by every decoder factory.
class GNR_API DecoderFactory : public ExtensionFactory {
public:
    enum EmbeddedResources : int { NO_EMBEDDED_RESOURCES = 0, HAS_EMBEDDED_RESOURCES = 1 };

    // std::invalid_argument "known extensions must start with the extension separator '.'" when
    // the joined extension text does not begin with "." (an empty list included). A null icon
    // means none.
    DecoderFactory(gnr::ContentType type, const std::wstring& id, const std::wstring& name,
                   const std::wstring& description, const FileExtensions& extensions, const char* icon,
                   EmbeddedResources embeddedResources);
    DecoderFactory(const DecoderFactory&) = delete;
    DecoderFactory& operator=(const DecoderFactory&) = delete;
    ~DecoderFactory() override;

    Extension::ExtensionType getExtensionType() const override; // ET_DECODER
    bool canHandleURI(URIPtr uri) const override;

    // A new copy of the description; the caller releases it with destroy().
    const gnr::DecoderInfo* createDecoderInfo() const;

private:
    const gnr::DecoderInfo* mInfo;
    std::wstring mExtensions; // ".a;.b;"
};

} // namespace gnrx
