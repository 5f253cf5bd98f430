#pragma once

#include <TervixFileHelperLibEx/HelperLibExport.h>

#include <cstdint>

// Readers of single facts in the portal's JSON answers. The document is the name of an existing
// file holding it, or else its text. Texts handed out are new system strings; an out-parameter
// is written only on the paths that say so.
namespace TervixFileHelperLibEx {

HELPERLIB_API bool ReadStringFromJSON(LPCWSTR document, LPCWSTR member, BSTR* value);
HELPERLIB_API bool ReadBoolFromJSON(LPCWSTR document, LPCWSTR member, bool* value);
HELPERLIB_API bool ReadInt64FromJSON(LPCWSTR document, LPCWSTR member, std::int64_t* value);
HELPERLIB_API bool FindUserInfoFromJSON(LPCWSTR document, LPCWSTR member, BSTR* value);
// Message and details are stored before "code" is looked for.
HELPERLIB_API bool ReadErrorFromJSON(LPCWSTR document, int* code, BSTR* message, BSTR* details);
HELPERLIB_API bool ReadItemIDFromJSON(LPCWSTR document, LPCWSTR item, BSTR* id);
HELPERLIB_API bool DoesItemExistInJSON(LPCWSTR document, LPCWSTR name, LPCWSTR type, BSTR* id);

} // namespace TervixFileHelperLibEx
