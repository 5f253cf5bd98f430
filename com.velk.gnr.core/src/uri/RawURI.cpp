#include "uri/RawURI.h"

#include <uriparser/Uri.h>

namespace gnrx::uri {

namespace {

// Frees the parser's component list on every path out of parse().
struct ParsedUri {
    UriUriA uri{};
    ~ParsedUri() { uriFreeUriMembersA(&uri); }
};

} // namespace

std::shared_ptr<const RawURI> RawURI::parse(std::string text) {
    auto result = std::make_shared<RawURI>();
    result->mText = std::move(text);
    const std::string& t = result->mText;
    if (t.empty())
        return result;

    ParsedUri parsed;
    const char* errorPos = nullptr;
    const char* const begin = t.data();
    if (uriParseSingleUriExA(&parsed.uri, begin, begin + t.size(), &errorPos) != URI_SUCCESS)
        return result;
    const UriUriA& u = parsed.uri;
    // The parser also accepts relative references; only absolute URIs are valid here.
    if (u.scheme.first == nullptr || u.scheme.first == u.scheme.afterLast)
        return result;

    const char* const end = begin + t.size();
    auto rangeOf = [begin, end](const UriTextRangeA& r) {
        // The parser points absent or empty components at static storage of its own.
        if (r.first == nullptr || r.afterLast == nullptr || r.first < begin || r.afterLast > end ||
            r.afterLast < r.first)
            return Range{};
        return Range{static_cast<std::size_t>(r.first - begin), static_cast<std::size_t>(r.afterLast - r.first)};
    };

    result->mScheme = rangeOf(u.scheme);
    result->mUserInfo = rangeOf(u.userInfo);
    result->mHost = rangeOf(u.hostText);
    if (result->mHost.pos > 0 && t[result->mHost.pos - 1] == '[') {
        // The parser leaves the brackets of an IP literal out; the text needs them back.
        result->mHost.pos -= 1;
        result->mHost.len += 2;
    }
    result->mPort = rangeOf(u.portText);
    result->mQuery = rangeOf(u.query);
    result->mFragment = rangeOf(u.fragment);

    // The path is taken from the text itself: the parser keeps it only as a list of segments.
    std::size_t pathBegin = result->mScheme.len + 1;
    if (t.compare(pathBegin, 2, "//") == 0) {
        pathBegin = t.find_first_of("/?#", pathBegin + 2);
        if (pathBegin == std::string::npos)
            pathBegin = t.size();
    }
    std::size_t pathEnd = t.find_first_of("?#", pathBegin);
    if (pathEnd == std::string::npos)
        pathEnd = t.size();
    result->mPath = Range{pathBegin, pathEnd - pathBegin};

    result->mValid = true;
    return result;
}

const std::shared_ptr<const RawURI>& RawURI::empty() {
    static const std::shared_ptr<const RawURI> instance = std::make_shared<RawURI>();
    return instance;
}

} // namespace gnrx::uri
