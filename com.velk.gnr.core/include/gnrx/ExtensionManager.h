#pragma once

#include "gnr/AttributeMap.h"
#include "gnr/Callbacks.h"
#include "gnr/ContentType.h"
#include "gnr/DecoderInfo.h"
#include "gnr/EncoderInfo.h"
#include "gnr/Export.h"
#include "gnrx/Decoder.h"
#include "gnrx/Encoder.h"
#include "gnrx/ExtensionFactory.h"
#include "gnrx/ResolveMapProvider.h"
#include "gnrx/StreamAdaptor.h"
#include "gnrx/URI.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace gnrx {

// The registry of extension factories. Extension libraries receive it in
// registerExtensionFactories and add their factories; everyone else creates extensions through
// it, by id or by the merit of the factories that accept a URI. Extensions come as new objects
// in shared pointers and do not keep their factory alive. Stream adaptors and resolve-map
// providers come wrapped: a standard exception from the extension inside leaves as
// gnrx::StatusException (std::bad_alloc status 2, any other status 1 with its text); so does one
// from a decoder run by gnrx::StreamAdaptor::resolve.
class GNR_API ExtensionManager {
public:
    virtual ~ExtensionManager();

    // The manager takes the factory; an equal id replaces the factory registered under it.
    virtual void addFactory(ExtensionFactory* factory) = 0;
    // Append the ids in ascending order.
    virtual void listEncoderIds(std::vector<std::wstring>& ids) const = 0;
    virtual void listDecoderIds(std::vector<std::wstring>& ids) const = 0;
    // New copies that the caller releases with destroy(); unknown ids throw
    // gnrx::StatusException 20 (encoders) or 19 (decoders).
    virtual const gnr::EncoderInfo* createEncoderInfo(const std::wstring& id) const = 0;
    virtual const gnr::DecoderInfo* createDecoderInfo(const std::wstring& id) const = 0;
    virtual std::shared_ptr<Encoder> createEncoder(const std::wstring& id, const gnr::AttributeMap* options,
                                                   gnr::Callbacks* callbacks) const = 0;
    virtual std::shared_ptr<Decoder> createDecoder(const std::wstring& id) const = 0;
    virtual std::shared_ptr<Decoder> createDecoder(gnr::ContentType type, URIPtr uri) const = 0;
    virtual std::shared_ptr<StreamAdaptor> createStreamAdaptor(URIPtr uri) const = 0;
    virtual std::shared_ptr<ResolveMapProvider> createResolveMapProvider(URIPtr uri) const = 0;
    // Loads the extension libraries found under the paths (library files or directories).
    virtual void addExtensionLibraries(const wchar_t* const* paths, std::size_t count) = 0;

    // The current manager, or null before start-up and after shutdown.
    static ExtensionManager* instance();
    // Replaces the current manager without deleting anything.
    static void setInstance(ExtensionManager* manager);

protected:
    ExtensionManager();
    ExtensionManager(const ExtensionManager&) = delete;
    ExtensionManager& operator=(const ExtensionManager&) = delete;
};

} // namespace gnrx
