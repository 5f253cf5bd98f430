/*
 * Creates URI objects as URIImpl instances; without a text, callers share one invalid, empty URI.
 */
#include "gnrx/URI.h"

#include "uri/URIImpl.h"

namespace gnrx {

URI::~URI() = default;

URIPtr URI::create() {
    static const URIPtr empty = std::make_shared<URIImpl>();
    return empty;
}

URIPtr URI::create(const std::wstring& text) {
    return std::make_shared<URIImpl>(std::wstring_view(text));
}

} // namespace gnrx
