/*
 * Turns a URI text into an immutable object whose decoded parts are ready for the getters. A
 * constructor that is given input first settles mParsed, through parseNarrow() unless it received
 * a finished parse, and then calls deriveParts(), which reads mParsed and mNested and fills the
 * strings. For an archive entry mParsed holds just the outer URI and mNested the inner one, built
 * by the same class. Bad text does not throw: isValid() is false and the parts stay empty.
 */
#include "uri/URIImpl.h"

#include "uri/URIText.h"

#include "constants/UriConstants.h"

#include <utility>

namespace gnrx {

namespace {

// The wide text narrowed character by character; false when a character is not ASCII.
bool narrowASCII(std::wstring_view text, std::string& out) {
    out.reserve(text.size());
    for (wchar_t c : text) {
        // wchar_t is signed on some platforms; the cast turns a negative value into a large one,
        // so it is refused too.
        if (static_cast<std::uint32_t>(c) > 0x7F)
            return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

uri::InternedString decodePart(std::string_view raw) {
    // Percent-decoding comes before the UTF-8 step because one character may span several
    // triplets: "%C3%A4" becomes the bytes C3 A4 and then the single character U+00E4.
    return uri::InternedString(uri::fromUTF8(uri::percentDecode(raw)));
}

// The value of the first item "key=value" of an "&"-separated list whose key equals `key`.
std::wstring itemValue(const std::wstring& items, const std::wstring& key) {
    if (key.empty())
        return {};
    std::wstring_view rest(items);
    while (true) {
        const std::size_t end = rest.find(L'&');
        const std::wstring_view item = rest.substr(0, end);
        const std::size_t eq = item.find(L'=');
        // An item without "=" is skipped, and the first "=" splits, so "k=a=b" gives "a=b" for
        // "k". A missing key and an empty value both yield an empty string.
        if (eq != std::wstring_view::npos && item.substr(0, eq) == key)
            return std::wstring(item.substr(eq + 1));
        if (end == std::wstring_view::npos)
            return {};
        rest.remove_prefix(end + 1);
    }
}

} // namespace

URIImpl::URIImpl() : mParsed(uri::RawURI::empty()) {}

URIImpl::URIImpl(std::wstring_view text) : mParsed(uri::RawURI::empty()) {
    std::string narrow;
    if (narrowASCII(text, narrow))
        parseNarrow(std::move(narrow), 0);
    deriveParts();
}

URIImpl::URIImpl(std::string_view text, int depth) : mParsed(uri::RawURI::empty()) {
    // Depth 32 is still parsed; at 33 the text is dropped, which ends the recursion through
    // parseNarrow() and leaves this URI invalid.
    if (depth <= kMaxNestingDepth)
        parseNarrow(std::string(text), depth);
    deriveParts();
}

// Null is replaced by the shared empty parse because deriveParts() dereferences mParsed unchecked.
URIImpl::URIImpl(uri::RawURIPtr parsed) : mParsed(parsed ? std::move(parsed) : uri::RawURI::empty()) {
    deriveParts();
}

URIImpl::~URIImpl() = default;

void URIImpl::parseNarrow(std::string text, int depth) {
    text = uri::normalizePath(std::move(text));
    if (text.empty() || !uri::isAllowedURIText(text))
        return; // stays the shared empty parse: invalid, no text

    // An archive entry: "scheme:" + nested URI + "!" + entry. The nested URI may itself be
    // composite, so it goes through these same steps.
    const std::size_t colon = text.find(constants::URI_DELIM_SCHEME);
    // The last "!" is taken, so for "a:b:file:/x!/y!/z" the nested text is "b:file:/x!/y" and the
    // outer text becomes "a:/z".
    const std::size_t bang = text.rfind(constants::URI_DELIM_ENTRY);
    if (colon != std::string::npos && bang != std::string::npos && bang > colon) {
        // The nested object is kept even when it is invalid; isComposite() tests for that.
        mNested = std::make_shared<URIImpl>(std::string_view(text).substr(colon + 1, bang - colon - 1), depth + 1);
        text = text.substr(0, colon + 1) + text.substr(bang + 1);
    }
    mParsed = uri::RawURI::parse(std::move(text));
}

void URIImpl::deriveParts() {
    const uri::RawURI& raw = *mParsed;
    // A file URI also needs an absolute path: "file:a.txt" parses but counts as invalid. Its parts
    // then stay empty, while mText below still receives the text.
    mValid = raw.valid();
    if (mValid && raw.scheme() == constants::URI_SCHEME_FILE)
        mValid = raw.path().starts_with('/');

    if (mValid) {
        mScheme = decodePart(raw.scheme());
        mHost = decodePart(raw.host());
        mPath = decodePart(raw.path());
        mQuery = decodePart(raw.query());
        mFragment = decodePart(raw.fragment());

        // "/C:/data" names a drive path; the native form drops the leading slash.
        const std::wstring& path = mPath.get();
        if (path.size() >= 3 && path[2] == L':')
            mNativePath = uri::InternedString(std::wstring_view(path).substr(1));
        else
            mNativePath = mPath;
        mExtension = uri::InternedString(uri::pathExtension(mNativePath.get()));
    }

    if (isComposite() && raw.valid()) {
        // mParsed lacks the nested part, so the full text is joined again from raw, still encoded
        // pieces: "a:" + "file:/x" + "!" + "/z".
        std::string text(raw.scheme());
        text += constants::URI_DELIM_SCHEME;
        text += mNested->getTextUTF8();
        text += constants::URI_DELIM_ENTRY;
        text += raw.path();
        if (!raw.query().empty())
            text.append(constants::URI_DELIM_QUERY).append(raw.query());
        if (!raw.fragment().empty())
            text.append(constants::URI_DELIM_FRAGMENT).append(raw.fragment());
        mText = uri::InternedString(uri::fromUTF8(text));
    } else {
        mText = uri::InternedString(uri::fromUTF8(raw.text()));
    }
}

bool URIImpl::isValid() const {
    return mValid;
}

bool URIImpl::isFilePath() const {
    return getScheme() == URI::SCHEME_FILE && !isComposite() && getQuery().empty() && getFragment().empty();
}

bool URIImpl::isComposite() const {
    return mNested && mNested->isValid();
}

URIPtr URIImpl::getNestedURI() const {
    return mNested;
}

const std::wstring& URIImpl::getText() const {
    return mText.get();
}

std::string URIImpl::getTextUTF8() const {
    return uri::toUTF8(mText.get());
}

std::wstring URIImpl::getNativeText() const {
    if (getScheme() != URI::SCHEME_UNC)
        return getText();
    // Host "srv" and path "/share/a.txt" give "\\srv\share\a.txt"; the path brings the separator
    // after the host.
    std::wstring text = L"\\\\" + getHost() + mNativePath.get();
    for (wchar_t& c : text)
        if (c == L'/')
            c = L'\\';
    return text;
}

const std::wstring& URIImpl::getScheme() const {
    return mScheme.get();
}

const std::wstring& URIImpl::getHost() const {
    return mHost.get();
}

std::wstring URIImpl::getPath() const {
    return mNativePath.get();
}

std::wstring URIImpl::getBaseName() const {
    return std::wstring(uri::pathBaseName(mNativePath.get()));
}

const std::wstring& URIImpl::getExtension() const {
    return mExtension.get();
}

bool URIImpl::hasQuery() const {
    return !getQuery().empty();
}

std::wstring URIImpl::getQueryValue(const std::wstring& key) const {
    return itemValue(getQuery(), key);
}

const std::wstring& URIImpl::getQuery() const {
    return mQuery.get();
}

bool URIImpl::hasFragment() const {
    return !getFragment().empty();
}

std::wstring URIImpl::getFragmentValue(const std::wstring& key) const {
    return itemValue(getFragment(), key);
}

const std::wstring& URIImpl::getFragment() const {
    return mFragment.get();
}

} // namespace gnrx
