/*
 * Describes one decoder and decides by file extension whether it takes a URI. The description is
 * built when the factory is constructed and released in the destructor, while callers of
 * createDecoderInfo get copies. The joined extension text is kept beside it for the lookup.
 */
#include "gnrx/DecoderFactory.h"

#include "extension/DecoderInfoImpl.h"

#include "util/base/LowerCaseASCII.h"

#include <memory>
#include <stdexcept>

namespace gnrx {

namespace {

const gnr::DecoderInfo* makeInfo(gnr::ContentType type, const std::wstring& id, const std::wstring& name,
                                 const std::wstring& description, const std::wstring& extensions, const char* icon,
                                 DecoderFactory::EmbeddedResources embeddedResources) {
    // An empty list is refused too, so a decoder needs at least one extension.
    if (extensions.empty() || extensions.front() != L'.')
        throw std::invalid_argument("known extensions must start with the extension separator '.'");
    return new core::DecoderInfoImpl(type, id, name, description, extensions, icon,
                                     embeddedResources == DecoderFactory::HAS_EMBEDDED_RESOURCES);
}

} // namespace

DecoderFactory::DecoderFactory(gnr::ContentType type, const std::wstring& id, const std::wstring& name,
                               const std::wstring& description, const FileExtensions& extensions, const char* icon,
                               EmbeddedResources embeddedResources)
    : mInfo(makeInfo(type, id, name, description, extensions.toString(), icon, embeddedResources)),
      mExtensions(extensions.toString()) {}

DecoderFactory::~DecoderFactory() {
    mInfo->destroy();
}

Extension::ExtensionType DecoderFactory::getExtensionType() const {
    return Extension::ET_DECODER;
}

// The extension is lowercased and then searched for together with its closing ';'. With the list
// ".obj;.dae;", ".OBJ" becomes ".obj;" and is found, while ".ob" becomes ".ob;" and is not.
bool DecoderFactory::canHandleURI(URIPtr uri) const {
    std::wstring extension = util::toLowerASCII(uri != nullptr ? uri->getExtension() : std::wstring());
    extension += L';';
    return mExtensions.find(extension) != std::wstring::npos;
}

const gnr::DecoderInfo* DecoderFactory::createDecoderInfo() const {
    return new core::DecoderInfoImpl(static_cast<const core::DecoderInfoImpl&>(*mInfo));
}

} // namespace gnrx
