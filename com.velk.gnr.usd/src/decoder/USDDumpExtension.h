#pragma once

// The extension of the local copy a stream is dumped to when the resolve map does not know the
// decoder's key.

#include <string>

namespace gnrx {
class ResolveMap;
}

// The extension of the key's URI (the map's, else the key parsed as a URI) when that URI is
// valid, dot included and possibly empty; else the key's text from its last "." when that has
// at least 4 characters; else ".usd".
std::wstring getDumpExtension(const std::wstring& key, const gnrx::ResolveMap* resolveMap);
