#include "common/EmbeddedResourceURI.h"

#include "gnrx/URIUtils.h"

namespace common {

std::wstring encodeResourcePath(const std::wstring& path) {
    const std::wstring encoded = gnrx::URIUtils::percentEncode(path);
    std::wstring out;
    out.reserve(encoded.size() + 3);
    for (const wchar_t c : encoded) {
        if (c == L'#')
            out += L"%23";
        else if (c == L'?')
            out += L"%3F";
        else if (c == L'!')
            out += L"%21";
        else
            out += c;
    }
    return out;
}

gnrx::URIPtr embeddedResourceURI(const gnrx::URIPtr& container, const std::wstring& scheme, const std::wstring& path) {
    std::wstring encoded = encodeResourcePath(path);
    if (!encoded.starts_with(L'/'))
        encoded.insert(encoded.begin(), L'/');
    return gnrx::URIUtils::createCompositeURI(container, scheme, encoded);
}

} // namespace common
