#include "common/EmbeddedResourceURI.h"

#include "gnrx/StatusException.h"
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

EmbeddedResourceMap::EmbeddedResourceMap() : mBuilder(gnr::ResolveMapBuilder::create()) {
    if (mBuilder == nullptr)
        throw gnrx::StatusException(gnr::STATUS_UNSPECIFIED_ERROR);
}

void EmbeddedResourceMap::add(const std::wstring& key, const std::wstring& value) {
    const gnr::Status status = mBuilder->addEntry(key.c_str(), value.c_str(), true);
    if (status != gnr::STATUS_OK)
        throw gnrx::StatusException(status);
}

gnr::ResolveMap* EmbeddedResourceMap::create() {
    gnr::Status status = gnr::STATUS_OK;
    const gnr::ResolveMap* map = mBuilder->createResolveMapAndReset(&status);
    if (map == nullptr)
        throw gnrx::StatusException(status);
    return const_cast<gnr::ResolveMap*>(map);
}

} // namespace common
