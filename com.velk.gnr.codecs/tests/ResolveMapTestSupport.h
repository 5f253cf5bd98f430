#pragma once

// Support of the tests of resolve-map providers and the stream adaptors that serve what they
// list: maps read back as key -> value, streams read whole, failures caught with their status.

#include "gnr/ResolveMap.h"
#include "gnrx/StatusException.h"
#include "gnrx/URI.h"
#include "gnrx/URIUtils.h"

#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>

namespace codecstest {

inline std::map<std::wstring, std::wstring> entriesOf(const gnr::ResolveMap* map) {
    std::map<std::wstring, std::wstring> result;
    std::size_t count = 0;
    const wchar_t* const* keys = map->getKeys(&count);
    for (std::size_t i = 0; i < count; ++i)
        result[keys[i]] = map->getString(keys[i]);
    return result;
}

// The status a call throws as gnrx::StatusException; none when it returns.
template <class F> std::optional<gnr::Status> statusOf(F&& call) {
    try {
        call();
    } catch (const gnrx::StatusException& e) {
        return e.getStatus();
    }
    return std::nullopt;
}

inline gnrx::URIPtr fileURIOf(const std::filesystem::path& path) {
    return gnrx::URIUtils::createFileURI(gnrx::URIUtils::percentEncode(path.wstring()));
}

// The bytes an adaptor of type `Adaptor` serves for `uri`.
template <class Adaptor> std::string servedBy(const gnrx::URIPtr& uri) {
    const Adaptor adaptor;
    std::istream* stream = adaptor.createStream(uri);
    std::string bytes((std::istreambuf_iterator<char>(*stream)), std::istreambuf_iterator<char>());
    adaptor.destroyStream(stream);
    return bytes;
}

} // namespace codecstest
