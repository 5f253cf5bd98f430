/*
 * Reads and converts the whole stream before clearing the results, so an exception while reading
 * leaves the earlier ones in place.
 */
#include "decoders/TextDecoder.h"

#include "decoders/TextStream.h"

namespace core {

void TextDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache*,
                         const std::wstring&, const gnrx::ResolveMap*, std::wstring&) {
    auto content = std::make_shared<CTStringImpl>(readTextStream(stream));
    results.clear();
    results.push_back(std::move(content));
}

} // namespace core
