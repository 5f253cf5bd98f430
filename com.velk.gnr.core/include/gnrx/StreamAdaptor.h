#pragma once

#include "gnr/ContentType.h"
#include "gnr/Export.h"
#include "gnrx/Extension.h"
#include "gnrx/ExtensionFactory.h"
#include "gnrx/URI.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace gnr {
class Cache;
}

namespace gnrx {

class Content;
class ResolveMap;

// Opens input streams for URIs. A stream made by createStream goes back to the same adaptor's
// destroyStream.
class GNR_API StreamAdaptor : public Extension {
public:
    ~StreamAdaptor() override;
    Extension::ExtensionType getExtensionType() const override; // ET_STREAM_ADAPTOR
    gnr::ContentType getContentType() const override;           // CT_UNDEFINED

    // Decodes the content of `key`: its URI, the stream from createStream, and the decoder the
    // extension manager finds for the content type and the URI, which appends to `results`. An
    // unusable stream throws std::runtime_error. The stream is handed back in every case.
    virtual void resolve(std::vector<std::shared_ptr<Content>>& results, gnr::Cache* cache, const std::wstring& key,
                         gnr::ContentType type, const ResolveMap* resolveMap, std::wstring& warnings) const;
    virtual std::istream* createStream(URIPtr uri) const = 0;
    virtual void destroyStream(std::istream* stream) const = 0;

protected:
    StreamAdaptor();
};

class GNR_API StreamAdaptorFactory : public ExtensionFactory {
public:
    ~StreamAdaptorFactory() override;
    gnr::ContentType getContentType() const override;           // CT_UNDEFINED
    Extension::ExtensionType getExtensionType() const override; // ET_STREAM_ADAPTOR

protected:
    StreamAdaptorFactory();
};

} // namespace gnrx
