#pragma once

// What must hold of the values of a package's resolve map, whatever the package holds.

#include "FuzzSupport.h"

#include "gnr/ResolveMap.h"
#include "gnrx/URI.h"

#include <array>
#include <string>
#include <string_view>

namespace gnrfuzz {

// Schemes whose URIs name a place by themselves; above the package they would read from outside.
inline constexpr std::array<std::wstring_view, 6> LOCATION_SCHEMES{L"file",   L"unc",  L"smb",
                                                                   L"memory", L"data", L"builtin"};

// A value designates an item of the package: a composite URI whose innermost URI is the
// package and none of whose layers above it is a location of its own.
inline void checkPackageValue(const std::wstring& value, const std::wstring& package) {
    gnrx::URIPtr uri = gnrx::URI::create(value);
    if (!uri->isComposite())
        fail("value is not an item of the package: " + util::toUTF8FromUTF16(value));
    while (uri->isComposite()) {
        for (std::wstring_view scheme : LOCATION_SCHEMES)
            if (uri->getScheme() == scheme)
                fail("value leaves the package: " + util::toUTF8FromUTF16(value));
        uri = uri->getNestedURI();
    }
    if (uri->getText() != package)
        fail("value designates another container than the package: " + util::toUTF8FromUTF16(value));
}

inline void checkPackageMap(const gnr::ResolveMap& map, const std::wstring& package) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    for (std::size_t i = 0; i < count; ++i)
        if (const wchar_t* value = map.getString(keys[i]))
            checkPackageValue(value, package);
}

} // namespace gnrfuzz
