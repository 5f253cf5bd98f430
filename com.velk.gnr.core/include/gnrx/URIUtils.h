#pragma once

#include "gnr/Export.h"
#include "gnrx/URI.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Making and editing URIs. Every function that makes a URI returns a new immutable one and
// leaves its arguments alone. Texts that do not parse give an invalid URI, never an exception.
namespace gnrx::URIUtils {

// "file:" + path; a drive path ("C:\...") gets a leading "/". The path is not percent-encoded:
// pass paths with spaces or non-ASCII characters through percentEncode first. A "!" is always
// encoded as "%21", so a file name with "!" never reads as a composite URI.
GNR_API URIPtr createFileURI(const std::wstring& path);

// "builtin:" + name.
GNR_API URIPtr createBuiltinURI(const std::wstring& name);

// "memory://" + address + "/" + size (both lower-case hexadecimal) + extension (".obj").
GNR_API URIPtr createMemoryURI(const void* data, std::uint64_t size, const std::wstring& extension);

// "data:" + media type + (";base64," + the Base64 form of the bytes | "," + the bytes as they stand).
GNR_API URIPtr createDataURI(const std::string& mediaType, bool base64, const void* data, std::size_t size);

// scheme + ":" + nested text + "!" + path (+ "?" query)(+ "#" fragment). The parts must already
// be percent-encoded. Throws std::invalid_argument for an empty scheme, a scheme ending in ":",
// an empty or relative path, or a missing or invalid nested URI.
GNR_API URIPtr createCompositeURI(const URIPtr& nested, const std::wstring& scheme, const std::wstring& path,
                                  const std::wstring& query = std::wstring(),
                                  const std::wstring& fragment = std::wstring());

// The editing functions throw std::invalid_argument when the source URI is null or invalid.

// The last element of the path replaced by `filename`; query and fragment stay.
GNR_API URIPtr replaceFilename(const URIPtr& uri, const std::wstring& filename);
// The extension of the path replaced; "png" and ".png" mean the same, "" removes it.
GNR_API URIPtr replaceExtension(const URIPtr& uri, const std::wstring& extension);

// Items appended to the query, "key=value" joined by "&", keys and values percent-encoded; the
// map's items in UTF-16 order of their keys. The text overload appends the encoded text.
GNR_API URIPtr addQuery(const URIPtr& uri, const std::wstring& key, const std::wstring& value);
GNR_API URIPtr addQuery(const URIPtr& uri, const std::map<std::wstring, std::wstring>& items);
GNR_API URIPtr addQuery(const URIPtr& uri, const std::wstring& query);
// The source itself when it has no query.
GNR_API URIPtr removeQuery(const URIPtr& uri);

// As the query functions, for the fragment.
GNR_API URIPtr addFragment(const URIPtr& uri, const std::wstring& key, const std::wstring& value);
GNR_API URIPtr addFragment(const URIPtr& uri, const std::map<std::wstring, std::wstring>& items);
GNR_API URIPtr addFragment(const URIPtr& uri, const std::wstring& fragment);
GNR_API URIPtr removeFragment(const URIPtr& uri);

// Reads address and size back from a memory URI. Throws std::invalid_argument when the URI is
// not a valid, plain memory URI or a number is empty or not hexadecimal, std::out_of_range when
// a number exceeds 64 bits. The address is written before the size is examined.
GNR_API void parseMemoryURI(const URIPtr& uri, const void*& data, std::uint64_t& size);

// Every byte outside the letters, digits, "-._~" and ":/?#@!$&'()*+,;=" becomes "%XX".
GNR_API std::string percentEncode(const std::string& text);
// The wide form goes through UTF-8.
GNR_API std::wstring percentEncode(const std::wstring& text);
// "%XX" becomes its byte; a "%" without two hexadecimal digits after it is copied unchanged.
GNR_API std::string percentDecode(const std::string& text);

// A process-wide counter: 0 first, then 1, 2, ... (32 bits, wrapping).
GNR_API std::uint64_t getUniqueId();

} // namespace gnrx::URIUtils
