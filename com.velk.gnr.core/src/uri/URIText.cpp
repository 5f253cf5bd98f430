/*
 * Provides the text steps between the encoded bytes of a URI and the wide strings and paths its
 * users see. normalizePath() and isAllowedURIText() prepare a text for the parser, the percent and
 * UTF-8 functions convert its parts, and the path functions cut elements out of a decoded path.
 * The path functions return views, so the string passed in must outlive the result.
 */
#include "uri/URIText.h"

#include "constants/UriConstants.h"
#include "support/HexDigit.h"
#include "util/base/PercentEncoding.h"
#include "util/base/StringConversion.h"

#include <array>
#include <charconv>

namespace gnrx::uri {

namespace {

using CharTable = std::array<bool, 128>;

// RFC 3986 unreserved and reserved characters, and "%".
const CharTable& allowedInURI() {
    // Built once, on first use. Its 128 entries cover ASCII alone, so larger bytes have to be
    // ruled out before indexing.
    static const CharTable table = [] {
        CharTable t{};
        for (const char* c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
             *c != '\0'; ++c)
            t[static_cast<unsigned char>(*c)] = true;
        return t;
    }();
    return table;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    // The search goes on in the source behind the hit, so text just produced is not looked at
    // again: "/a/././b" becomes "/a/./b". `from` must not be empty, or pos would stop moving.
    for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(text, pos, hit - pos);
        out.append(to);
    }
    out.append(text, pos, std::string::npos);
    text = std::move(out);
}

std::size_t lastElementStart(std::wstring_view path) noexcept {
    for (std::size_t i = path.size(); i > 0; --i)
        if (isPathSeparator(path[i - 1]))
            return i;
    return 0;
}

} // namespace

bool isAllowedURIText(std::string_view text) noexcept {
    const CharTable& table = allowedInURI();
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || !table[b])
            return false;
    }
    return true;
}

std::string normalizePath(std::string text) {
    if (text.empty())
        return text;
    // Backslashes go first so that the next steps see them as slashes: "a\.\b" turns into "a/./b"
    // and then "a/b".
    replaceAll(text, constants::URI_BACKSLASH, constants::URI_SLASH);
    replaceAll(text, constants::URI_SLASH_DOT_SLASH, constants::URI_SLASH);
    if (text.starts_with(constants::URI_DOT_SLASH))
        text.erase(0, constants::URI_DOT_SLASH.size());
    return text;
}

std::string percentEncode(std::string_view text) {
    return util::percentEncode(std::string(text));
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test keeps i + 2 inside the text. Output is not decoded again: "%2541" gives
        // "%41", and a cut-off "%4" is copied.
        if (text[i] == '%' && text.size() - i >= 3) {
            const int hi = core::hexDigitValue(static_cast<unsigned char>(text[i + 1]));
            const int lo = core::hexDigitValue(static_cast<unsigned char>(text[i + 2]));
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::wstring fromUTF8(std::string_view text) {
    return util::toUTF16FromUTF8(std::string(text), util::ConversionMode::skip);
}

std::string toUTF8(std::wstring_view text) {
    return util::toUTF8FromUTF16(std::wstring(text));
}

std::string toLowerHex(std::uint64_t value) {
    // Sixteen digits hold any 64-bit value, so to_chars cannot run out of room; it writes no
    // terminator, hence the end pointer below.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    return std::string(buffer, result.ptr);
}

bool isPathSeparator(wchar_t c) noexcept {
    return c == L'/' || c == L'\\';
}

std::wstring_view lastPathElement(std::wstring_view path) noexcept {
    // This view points at a literal, not into `path`, so no position in the path may be computed
    // from it.
    if (!path.empty() && isPathSeparator(path.back()))
        return L".";
    return path.substr(lastElementStart(path));
}

std::wstring_view pathExtension(std::wstring_view path) noexcept {
    const std::wstring_view element = lastPathElement(path);
    if (element == L"." || element == L"..")
        return {};
    // A leading dot counts as well: for "/a/.cfg" the extension is ".cfg" and the base name is
    // empty.
    const std::size_t dot = element.rfind(L'.');
    if (dot == std::wstring_view::npos)
        return {};
    return element.substr(dot);
}

std::wstring_view pathBaseName(std::wstring_view path) noexcept {
    const std::wstring_view element = lastPathElement(path);
    return element.substr(0, element.size() - pathExtension(path).size());
}

std::wstring_view pathWithoutFilename(std::wstring_view path) noexcept {
    return path.substr(0, lastElementStart(path));
}

std::wstring_view pathWithoutExtension(std::wstring_view path) noexcept {
    return path.substr(0, path.size() - pathExtension(path).size());
}

} // namespace gnrx::uri
