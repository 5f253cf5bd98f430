/*
 * Builds URIs of several kinds, edits existing ones by making a new object, and reads memory URIs
 * back. An edit checks the source with requireValid(), works out the new part from the decoded one
 * and passes it to rebuild(), which joins it with the other raw parts and parses the result.
 * Composite URIs go on to createCompositeURI(), which puts the nested URI back. A create function
 * given text that cannot be parsed returns a URI whose isValid() is false.
 */
#include "gnrx/URIUtils.h"

#include "constants/SharedValues.h"
#include "constants/UriConstants.h"
#include "uri/URIImpl.h"
#include "uri/URIText.h"
#include "util/base/Base64.h"
#include "util/base/StringConversion.h"
#include "util/base/UTF16.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>
#include <vector>

namespace gnrx::URIUtils {

namespace {

constexpr const char* kSourceInvalid = "Source URI is invalid.";
constexpr const char* kSourceInvalidRemove = "Source URI is invalid";

void requireValid(const URIPtr& uri, const char* message) {
    // Null counts as invalid, so callers may dereference the URI once this returns.
    if (!uri || !uri->isValid())
        throw std::invalid_argument(message);
}

// The parsed form of a URI. A URI made elsewhere than here is parsed again from its text.
uri::RawURIPtr rawOf(const URIPtr& uri) {
    if (const auto* impl = dynamic_cast<const URIImpl*>(uri.get()))
        return impl->parsed();
    return uri::RawURI::parse(uri->getTextUTF8());
}

// One part of a URI replaced, the others kept raw. The replacement is percent-encoded UTF-8;
// an empty one removes the part together with its delimiter.
enum class Part { Path, Query, Fragment };

URIPtr rebuild(const URIPtr& source, Part part, const std::string& replacement) {
    const uri::RawURIPtr raw = rawOf(source);
    const std::string_view path = part == Part::Path ? std::string_view(replacement) : raw->path();
    const std::string_view query = part == Part::Query ? std::string_view(replacement) : raw->query();
    const std::string_view fragment = part == Part::Fragment ? std::string_view(replacement) : raw->fragment();

    std::string text(raw->scheme());
    text += constants::URI_DELIM_SCHEME;
    if (!raw->host().empty()) {
        text += "//";
        if (!raw->userInfo().empty())
            text.append(raw->userInfo()).append("@");
        text += raw->host();
        if (!raw->port().empty())
            text.append(":").append(raw->port());
    }
    // After an authority a path must begin with "/"; without it a new file name would run into
    // the host (memory://1f + b.obj must not become the host "1fb.obj").
    if (!raw->host().empty() && !path.empty() && path.front() != '/')
        text += constants::URI_SLASH;
    text += path;
    if (!query.empty())
        text.append(constants::URI_DELIM_QUERY).append(query);
    if (!fragment.empty())
        text.append(constants::URI_DELIM_FRAGMENT).append(fragment);

    auto parsed = uri::RawURI::parse(std::move(text));
    // The parts go over still encoded, as createCompositeURI() copies them without encoding. Its
    // checks apply to edits too: an empty path or a "!" in a part throws, and so does a failed
    // parse, whose scheme is empty.
    if (source->isComposite()) {
        return createCompositeURI(source->getNestedURI(), uri::fromUTF8(parsed->scheme()),
                                  uri::fromUTF8(parsed->path()), uri::fromUTF8(parsed->query()),
                                  uri::fromUTF8(parsed->fragment()));
    }
    // This constructor takes the parse as it is, with no new split at "!". A failed parse gives an
    // invalid URI here, not an exception.
    return std::make_shared<URIImpl>(std::move(parsed));
}

// A native path made into the encoded path of a URI: "/" separators, a drive path with a
// leading "/".
std::string toURIPath(std::wstring path, bool normalize) {
    // "C:\data\a b.txt" becomes "C:/data/a b.txt", then "/C:/data/a b.txt" and at last
    // "/C:/data/a%20b.txt". A "%" in the native path becomes "%25", so that getPath() gives it
    // back unchanged.
    std::replace(path.begin(), path.end(), L'\\', L'/');
    std::string narrow = uri::toUTF8(path);
    // replaceFilename() asks for this because of names such as ".\b.txt": behind "/a/" that makes
    // "/a/./b.txt", which shrinks to "/a/b.txt".
    if (normalize)
        narrow = uri::normalizePath(std::move(narrow));
    if (narrow.size() > 1 && narrow[1] == ':')
        narrow.insert(0, 1, '/');
    return uri::percentEncode(narrow);
}

using Items = std::map<std::wstring, std::wstring>;

// The existing items (decoded) followed by the new ones in UTF-16 order of their keys.
std::string appendItems(const std::wstring& existing, const Items& items, const std::wstring& delimiter) {
    // The map compares wchar_t values, so where those are 32 bits wide U+FFFD precedes U+1F600; in
    // UTF-16 the latter starts with D83D and comes first. The pointers stay good because `items`
    // outlives them.
    std::vector<const Items::value_type*> sorted;
    sorted.reserve(items.size());
    for (const auto& item : items)
        sorted.push_back(&item);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return util::compareUTF16(a->first, b->first) < 0; });

    std::wstring text = existing;
    if (!text.empty())
        text += delimiter;
    bool first = true;
    for (const auto* item : sorted) {
        if (!first)
            text += delimiter;
        first = false;
        text += percentEncode(item->first) + L"=" + percentEncode(item->second);
    }
    return uri::toUTF8(text);
}

std::string appendText(const std::wstring& existing, const std::wstring& added, const std::wstring& delimiter) {
    std::wstring text = existing;
    if (!text.empty())
        text += delimiter;
    // "=" and "&" pass the encoder unchanged, so one call can add several items, as in "k=v&m=n".
    text += percentEncode(added);
    return uri::toUTF8(text);
}

bool isHexText(const std::wstring& text) {
    // True for an empty text too, so parseMemoryURI() tests for that first. Signs, spaces and a
    // "0x" prefix are refused before the number is converted.
    return std::all_of(text.begin(), text.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
    });
}

} // namespace

URIPtr createFileURI(const std::wstring& path) {
    std::wstring text = URI::SCHEME_FILE + URI::DELIM_SCHEME;
    // A drive path needs a "/" in front, or URIImpl would find the path of the file URI not
    // absolute and the URI invalid.
    if (path.size() >= 2 && path[0] != L'/' && path[1] == L':')
        text += L'/';
    // A "!" of a file name would split the text into a nested URI and an entry: it is a file
    // name character here, so it is encoded (and decoded back by getPath).
    for (const wchar_t c : path) {
        if (c == L'!')
            text += L"%21";
        else
            text += c;
    }
    // Nothing but "!" was encoded: a space or a non-ASCII character in `path`, like a relative
    // path, leads to an invalid URI and no exception.
    return URI::create(text);
}

URIPtr createBuiltinURI(const std::wstring& name) {
    return URI::create(URI::SCHEME_BUILTIN + URI::DELIM_SCHEME + name);
}

URIPtr createMemoryURI(const void* data, std::uint64_t size, const std::wstring& extension) {
    const std::string address = uri::toLowerHex(reinterpret_cast<std::uintptr_t>(data));
    const std::string length = uri::toLowerHex(size);
    std::wstring text = URI::SCHEME_MEMORY + URI::DELIM_SCHEME + L"//";
    text.append(address.begin(), address.end());
    text += L'/';
    text.append(length.begin(), length.end());
    text += extension;
    return URI::create(text);
}

URIPtr createDataURI(const std::string& mediaType, bool base64Encoded, const void* data, std::size_t size) {
    if (data == nullptr && size > 0)
        throw std::invalid_argument("Data URI content must not be null.");
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string text(constants::URI_SCHEME_DATA);
    text += constants::URI_DELIM_SCHEME;
    text += mediaType;
    if (base64Encoded) {
        text += ";base64,";
        text += util::encodeBase64(bytes, size);
    } else {
        // Plain content is copied byte for byte, so the caller has to percent-encode it first; a
        // space, for one, would make the URI invalid.
        text += ',';
        if (size > 0)
            text.append(reinterpret_cast<const char*>(bytes), size);
    }
    return std::make_shared<URIImpl>(std::string_view(text));
}

URIPtr createCompositeURI(const URIPtr& nested, const std::wstring& scheme, const std::wstring& path,
                          const std::wstring& query, const std::wstring& fragment) {
    // The emptiness tests come before back() and front(), which need at least one character.
    if (scheme.empty())
        throw std::invalid_argument("Outer URI schema must not be empty.");
    if (scheme.back() == L':')
        throw std::invalid_argument("Outer URI schema must not include colon delimiter.");
    if (path.empty())
        throw std::invalid_argument("Outer URI path must not be empty.");
    if (path.front() != L'/')
        throw std::invalid_argument("Outer URI path must be absolute, i.e. start with a forward slash.");
    if (!nested || !nested->isValid())
        throw std::invalid_argument("Cannot create composite URI from invalid nested URI.");
    // The text is split again at its last "!": one in an outer part would move the nested URI.
    for (const std::wstring* part : {&path, &query, &fragment})
        if (part->find(URI::DELIM_ENTRY) != std::wstring::npos)
            throw std::invalid_argument("Outer URI parts must not contain the entry delimiter.");

    // Scheme "arc", nested "file:/a.zip" and path "/b.txt" give "arc:file:/a.zip!/b.txt". Path,
    // query and fragment must arrive percent-encoded. The nested text may hold a "!" of its own,
    // as the split takes the last one.
    std::string text = uri::toUTF8(scheme);
    text += constants::URI_DELIM_SCHEME;
    text += nested->getTextUTF8();
    text += constants::URI_DELIM_ENTRY;
    text += uri::toUTF8(path);
    if (!query.empty())
        text.append(constants::URI_DELIM_QUERY).append(uri::toUTF8(query));
    if (!fragment.empty())
        text.append(constants::URI_DELIM_FRAGMENT).append(uri::toUTF8(fragment));
    return std::make_shared<URIImpl>(std::string_view(text));
}

URIPtr replaceFilename(const URIPtr& uri, const std::wstring& filename) {
    requireValid(uri, kSourceInvalid);
    const std::wstring nativePath = uri->getPath();
    // "C:/a/b.txt" leaves "C:/a/". A path that ends in a separator stays whole, so the name is
    // then added rather than replaced.
    std::wstring path(uri::pathWithoutFilename(nativePath));
    if (!path.empty() && !uri::isPathSeparator(path.back()))
        path += L'\\';
    path += filename;
    return rebuild(uri, Part::Path, toURIPath(std::move(path), true));
}

URIPtr replaceExtension(const URIPtr& uri, const std::wstring& extension) {
    requireValid(uri, kSourceInvalid);
    const std::wstring nativePath = uri->getPath();
    std::wstring path(uri::pathWithoutExtension(nativePath));
    if (!extension.empty()) {
        // "obj" and ".obj" have the same effect, and an empty extension removes the old one. The
        // last extension alone changes: "b.tar.gz" with "zip" gives "b.tar.zip".
        if (extension.front() != L'.')
            path += L'.';
        path += extension;
    }
    return rebuild(uri, Part::Path, toURIPath(std::move(path), false));
}

URIPtr addQuery(const URIPtr& uri, const std::wstring& key, const std::wstring& value) {
    return addQuery(uri, Items{{key, value}});
}

URIPtr addQuery(const URIPtr& uri, const std::map<std::wstring, std::wstring>& items) {
    requireValid(uri, kSourceInvalid);
    // Items are appended, not replaced: adding x=2 to "x=1" leaves both, and getQueryValue() goes
    // on returning "1", the first match.
    return rebuild(uri, Part::Query, appendItems(uri->getQuery(), items, URI::DELIM_QUERY_ITEM));
}

URIPtr addQuery(const URIPtr& uri, const std::wstring& query) {
    requireValid(uri, kSourceInvalid);
    return rebuild(uri, Part::Query, appendText(uri->getQuery(), query, URI::DELIM_QUERY_ITEM));
}

URIPtr removeQuery(const URIPtr& uri) {
    requireValid(uri, kSourceInvalidRemove);
    // Without a query the same object is returned, so a text that ends in a bare "?" keeps it:
    // hasQuery() looks at the content.
    if (!uri->hasQuery())
        return uri;
    return rebuild(uri, Part::Query, std::string());
}

URIPtr addFragment(const URIPtr& uri, const std::wstring& key, const std::wstring& value) {
    return addFragment(uri, Items{{key, value}});
}

URIPtr addFragment(const URIPtr& uri, const std::map<std::wstring, std::wstring>& items) {
    requireValid(uri, kSourceInvalid);
    return rebuild(uri, Part::Fragment, appendItems(uri->getFragment(), items, URI::DELIM_FRAGMENT_ITEM));
}

URIPtr addFragment(const URIPtr& uri, const std::wstring& fragment) {
    requireValid(uri, kSourceInvalid);
    return rebuild(uri, Part::Fragment, appendText(uri->getFragment(), fragment, URI::DELIM_FRAGMENT_ITEM));
}

URIPtr removeFragment(const URIPtr& uri) {
    requireValid(uri, kSourceInvalidRemove);
    if (!uri->hasFragment())
        return uri;
    return rebuild(uri, Part::Fragment, std::string());
}

void parseMemoryURI(const URIPtr& uri, const void*& data, std::uint64_t& size) {
    // Undoes createMemoryURI(). Whether the block still exists is not checked. `data` is written
    // before the size is examined, so neither output may be used after an exception.
    if (!uri || !uri->isValid() || uri->isComposite() || uri->getScheme() != URI::SCHEME_MEMORY)
        throw std::invalid_argument("cannot parse memory URI");

    const std::wstring& address = uri->getHost();
    if (address.empty())
        throw std::invalid_argument("memory URI: address must not be empty");
    if (!isHexText(address))
        throw std::invalid_argument("memory URI: address must not contain non-hex characters");
    data = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(util::stoull(address, 16)));

    // "/" + size + extension: a key anchored below a memory URI names no block.
    const std::wstring path = uri->getPath();
    // The search starts at index 1 to pass over the leading "/": "/10.obj" goes through,
    // "/10.obj/x" does not. An empty path passes here and is caught as an empty size below.
    if (path.find_first_of(L"/\\", 1) != std::wstring::npos)
        throw std::invalid_argument("memory URI: path must be the memory block size and an extension");
    // The extension is cut off: "/10.obj" gives "10", which is 16 bytes. For a path of "/" the
    // base name is "." and fails the hex test.
    const std::wstring length = uri->getBaseName();
    if (length.empty())
        throw std::invalid_argument("memory URI: memory block size must not be empty");
    if (!isHexText(length))
        throw std::invalid_argument("memory URI: memory block size must not contain non-hex characters");
    size = util::stoull(length, 16);
}

std::string percentEncode(const std::string& text) {
    return uri::percentEncode(text);
}

std::wstring percentEncode(const std::wstring& text) {
    // Encoding works on bytes, so the text goes through UTF-8: U+00E4 becomes "%C3%A4".
    return uri::fromUTF8(uri::percentEncode(uri::toUTF8(text)));
}

std::string percentDecode(const std::string& text) {
    return uri::percentDecode(text);
}

std::uint64_t getUniqueId() {
    static std::atomic<std::uint32_t> counter{0};
    // The first id is 0. Relaxed order is enough, as the increment itself is atomic and orders no
    // other data. The counter has 32 bits and starts over at 0 after 4294967295.
    return counter.fetch_add(1, std::memory_order_relaxed);
}

} // namespace gnrx::URIUtils
