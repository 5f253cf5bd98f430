// The published URI vocabulary. This file initialises from literals only, so extension
// libraries and the rest of the runtime may rely on these objects once the library is loaded,
// whatever order the other files initialise in. Definition order is creation order.
#include "gnrx/URI.h"

namespace gnrx {

const std::wstring URI::SCHEME_FILE = L"file";
const std::wstring URI::SCHEME_SAMBA = L"smb";
const std::wstring URI::SCHEME_UNC = L"unc";
const std::wstring URI::SCHEME_MEMORY = L"memory";
const std::wstring URI::SCHEME_RPK = L"rpk";
const std::wstring URI::SCHEME_ZIP = L"zip";
const std::wstring URI::SCHEME_DATA = L"data";
const std::wstring URI::SCHEME_BUILTIN = L"builtin";

const std::wstring URI::QUERY_TEXTURE_WIDTH = L"width";
const std::wstring URI::QUERY_TEXTURE_HEIGHT = L"height";
const std::wstring URI::QUERY_TEXTURE_FORMAT = L"format";
const std::wstring URI::QUERY_TEXTURE_NAME = L"name";

const std::wstring URI::DELIM_SCHEME = L":";
const std::wstring URI::DELIM_QUERY = L"?";
const std::wstring URI::DELIM_QUERY_ITEM = L"&";
const std::wstring URI::DELIM_FRAGMENT = L"#";
const std::wstring URI::DELIM_FRAGMENT_ITEM = L"&";
const std::wstring URI::DELIM_ENTRY = L"!";

} // namespace gnrx
