#pragma once

#include "gnr/Export.h"

#include <memory>
#include <string>

namespace gnrx {

class URI;
using URIPtr = std::shared_ptr<URI>;

// The runtime's URI. Its vocabulary is published here so that extension libraries build and
// take apart URIs with exactly the runtime's values; the objects keep their addresses for the
// life of the runtime library, so references to them may be held.
//
// A URI is immutable and handled through shared pointers: parsed once (RFC 3986) at creation,
// with its parts percent-decoded. An archive entry is a composite URI, scheme + ":" + the
// archive's own URI + "!" + the entry path, nested to any depth. Wide strings hold one code
// point per character; the texts of a URI are ASCII, its decoded parts need not be.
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

    // The shared empty URI: always the same object, invalid, every part empty.
    static URIPtr create();
    // Parses `text`; never throws. Bad text gives an invalid URI, whose text is empty when a
    // character may not stand in a URI (space, braces, non-ASCII ...: percent-encode those).
    static URIPtr create(const std::wstring& text);

    URI& operator=(const URI&) = default;

    // Parsed, and a "file" URI has an absolute path.
    virtual bool isValid() const = 0;
    // Scheme exactly "file", not composite, no query, no fragment.
    virtual bool isFilePath() const = 0;
    // The nested URI exists and is valid.
    virtual bool isComposite() const = 0;
    // The URI before the last "!"; null when the text had no entry part.
    virtual URIPtr getNestedURI() const = 0;
    // The full text, still percent-encoded.
    virtual const std::wstring& getText() const = 0;
    virtual std::string getTextUTF8() const = 0;
    // For "unc" URIs the UNC path (\\host\path), else the text.
    virtual std::wstring getNativeText() const = 0;
    virtual const std::wstring& getScheme() const = 0;
    virtual const std::wstring& getHost() const = 0;
    // The decoded path in native form: "/C:/x" becomes "C:/x".
    virtual std::wstring getPath() const = 0;
    // The last path element ("/" or "\" separate; a trailing separator gives ".") without
    // its extension.
    virtual std::wstring getBaseName() const = 0;
    // From the last "." of the last path element, with the dot; empty for "." and "..".
    virtual const std::wstring& getExtension() const = 0;
    virtual bool hasQuery() const = 0;
    // The value of the first "key=value" item with exactly this key; empty when none.
    virtual std::wstring getQueryValue(const std::wstring& key) const = 0;
    virtual const std::wstring& getQuery() const = 0;
    virtual bool hasFragment() const = 0;
    virtual std::wstring getFragmentValue(const std::wstring& key) const = 0;
    virtual const std::wstring& getFragment() const = 0;
    virtual ~URI();

protected:
    URI() = default;
    URI(const URI&) = default;
};

} // namespace gnrx
