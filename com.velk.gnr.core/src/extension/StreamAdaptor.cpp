/*
 * Supplies the default way from a key to decoded content: the key becomes a URI, the adaptor opens
 * a stream on it, and the extension manager's decoder for the type and URI appends to the results.
 */
#include "gnrx/StreamAdaptor.h"

#include "extension/GuardedExtensions.h"
#include "extension/StreamReturn.h"
#include "gnrx/Decoder.h"
#include "gnrx/ExtensionManager.h"
#include "gnrx/LogFormatter.h"
#include "gnrx/ResolveMap.h"

#include <stdexcept>

namespace gnrx {

void StreamAdaptor::resolve(std::vector<std::shared_ptr<Content>>& results, gnr::Cache* cache, const std::wstring& key,
                            gnr::ContentType type, const ResolveMap* resolveMap, std::wstring& warnings) const {
    const URIPtr uri = ResolveMap::resolveKeyWithURIFallback(resolveMap, key);
    std::istream* stream = createStream(uri);
    // Set up before the stream is checked, so a failed stream is handed back too; destroyStream
    // must therefore accept null.
    const StreamReturn streamReturn(*this, stream);
    if (stream == nullptr || (stream->rdstate() & (std::ios::failbit | std::ios::badbit | std::ios::eofbit)) != 0) {
        const std::string message =
            "StreamAdaptor::resolve() : invalid stream, cannot decode uri '" + uri->getTextUTF8() + "'";
        LogFormatter(gnr::LOG_ERROR, "%1%") % message;
        throw std::runtime_error(message);
    }
    const ExtensionManager* manager = ExtensionManager::instance();
    if (manager == nullptr)
        throw std::runtime_error("StreamAdaptor::resolve() : no extension manager");
    const std::shared_ptr<Decoder> decoder = manager->createDecoder(type, uri);
    // Only the decoding is translated to status exceptions; failures of the earlier steps leave as
    // they were thrown.
    core::withStatusFailures([&] { decoder->decode(results, *stream, cache, key, resolveMap, warnings); });
}

} // namespace gnrx
