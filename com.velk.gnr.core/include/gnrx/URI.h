#pragma once

#include "gnr/Export.h"

#include <string>

namespace gnrx {

// The runtime's URI. Its vocabulary is published here so that extension libraries build and
// take apart URIs with exactly the runtime's values; the objects keep their addresses for the
// life of the runtime library, so references to them may be held.
class GNR_API URI {
public:
    static const std::wstring SCHEME_FILE;    // "file"
    static const std::wstring SCHEME_SAMBA;   // "smb"
    static const std::wstring SCHEME_UNC;     // "unc"
    static const std::wstring SCHEME_MEMORY;  // "memory"
    static const std::wstring SCHEME_RPK;     // "rpk"
    static const std::wstring SCHEME_ZIP;     // "zip"
    static const std::wstring SCHEME_DATA;    // "data"
    static const std::wstring SCHEME_BUILTIN; // "builtin"

    static const std::wstring QUERY_TEXTURE_WIDTH;  // "width"
    static const std::wstring QUERY_TEXTURE_HEIGHT; // "height"
    static const std::wstring QUERY_TEXTURE_FORMAT; // "format"
    static const std::wstring QUERY_TEXTURE_NAME;   // "name"

    static const std::wstring DELIM_SCHEME;        // ":"
    static const std::wstring DELIM_QUERY;         // "?"
    static const std::wstring DELIM_QUERY_ITEM;    // "&"
    static const std::wstring DELIM_FRAGMENT;      // "#"
    static const std::wstring DELIM_FRAGMENT_ITEM; // "&"
    static const std::wstring DELIM_ENTRY;         // "!" (archive URI and the entry inside it)
};

} // namespace gnrx
