#include "WebUrl.h"

#include <uriparser/Uri.h>

#include <cctype>
#include <vector>

namespace helperlib {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string range(const UriTextRangeA& r) {
    return r.first != nullptr && r.afterLast != nullptr ? std::string(r.first, r.afterLast) : std::string();
}

std::string lowerText(std::string text) {
    for (char& c : text)
        c = lower(c);
    return text;
}

// The query's parameters, each as name (without its value).
std::vector<std::pair<std::size_t, std::size_t>> valueRanges(std::string_view url, std::string_view name) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    const std::size_t query = url.find('?');
    if (query == std::string_view::npos)
        return ranges;
    const std::size_t end = std::min(url.find('#', query), url.size());
    std::size_t pos = query + 1;
    while (pos <= end) {
        std::size_t next = url.find('&', pos);
        if (next == std::string_view::npos || next > end)
            next = end;
        const std::string_view item = url.substr(pos, next - pos);
        const std::size_t eq = item.find('=');
        const std::string_view key = item.substr(0, eq);
        if (lowerText(std::string(key)) == name && eq != std::string_view::npos)
            ranges.emplace_back(pos + eq + 1, next);
        else if (lowerText(std::string(key)) == name)
            ranges.emplace_back(next, next);
        pos = next + 1;
    }
    return ranges;
}

} // namespace

bool canonicalizeUrl(std::string_view url, WebUrl* out) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F) {
            text += '%';
            text += HEX[c >> 4];
            text += HEX[c & 15];
        } else {
            text += static_cast<char>(c);
        }
    }
    UriUriA uri;
    const char* errorPos = nullptr;
    if (uriParseSingleUriA(&uri, text.c_str(), &errorPos) != URI_SUCCESS)
        return false;
    struct Free {
        UriUriA* u;
        ~Free() { uriFreeUriMembersA(u); }
    } guard{&uri};
    if (uri.scheme.first == nullptr || uri.hostText.first == nullptr || uri.hostText.first == uri.hostText.afterLast)
        return false;
    if (uriNormalizeSyntaxA(&uri) != URI_SUCCESS)
        return false;
    int chars = 0;
    if (uriToStringCharsRequiredA(&uri, &chars) != URI_SUCCESS)
        return false;
    std::string canonical(static_cast<std::size_t>(chars) + 1, '\0');
    if (uriToStringA(canonical.data(), &uri, chars + 1, nullptr) != URI_SUCCESS)
        return false;
    canonical.resize(std::char_traits<char>::length(canonical.c_str()));
    out->scheme = lowerText(range(uri.scheme));
    out->host = lowerText(range(uri.hostText));
    const std::string port = range(uri.portText);
    out->port = 0;
    if (!port.empty()) {
        if (port.size() > 5)
            return false;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        }
        out->port = std::stoi(port);
        if (out->port == 0 || out->port > 65535)
            return false;
    }
    // The path and query follow the authority.
    const std::size_t authority = canonical.find("//");
    const std::size_t start =
        authority == std::string::npos ? std::string::npos : canonical.find_first_of("/?#", authority + 2);
    std::string path = start == std::string::npos ? std::string() : canonical.substr(start);
    if (const std::size_t hash = path.find('#'); hash != std::string::npos)
        path.erase(hash);
    if (path.empty() || path.front() != '/')
        path.insert(0, "/");
    out->path = std::move(path);
    out->canonical = std::move(canonical);
    return true;
}

void replaceLegacyHost(std::string& url, std::string_view legacy, std::string_view current) {
    if (legacy.empty() || current.empty())
        return;
    const std::string lowerLegacy = lowerText(std::string(legacy));
    std::string result;
    std::size_t pos = 0;
    const std::string lowerUrl = lowerText(url);
    while (true) {
        const std::size_t hit = lowerUrl.find(lowerLegacy, pos);
        if (hit == std::string::npos)
            break;
        result.append(url, pos, hit - pos);
        result.append(current);
        pos = hit + legacy.size();
    }
    result.append(url, pos, std::string::npos);
    url = std::move(result);
}

bool hasTokenParameter(std::string_view pathAndQuery) {
    return !valueRanges(pathAndQuery, "token").empty();
}

std::string urlForLog(std::string_view url) {
    std::string out(url);
    const auto ranges = valueRanges(url, "token");
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
        out.erase(it->first, it->second - it->first);
    // User information ("user:password@") before the host is left out with its "@".
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t end = std::min(out.find_first_of("/?#", start), out.size());
        const std::size_t at = out.rfind('@', end == 0 ? 0 : end - 1);
        if (at != std::string::npos && at >= start && at < end)
            out.erase(start, at + 1 - start);
    }
    return out;
}

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Percent-encodes every byte that is neither unreserved nor one of `keep` (ASCII rules, whatever
// the locale).
std::string percentEncode(std::string_view text, std::string_view keep) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (unreserved(c) || (c != 0 && keep.find(static_cast<char>(c)) != std::string_view::npos)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

} // namespace

std::string encodeQueryValue(std::string_view text) {
    return percentEncode(text, {});
}

std::string encodePathSegment(std::string_view text) {
    return percentEncode(text, "!$&'()*+,;=:@");
}

std::string originOf(std::string_view url) {
    WebUrl parts;
    if (!canonicalizeUrl(url, &parts))
        return {};
    const int port = parts.port != 0 ? parts.port : parts.scheme == "https" ? 443 : parts.scheme == "http" ? 80 : 0;
    return parts.scheme + "://" + parts.host + ":" + std::to_string(port);
}

} // namespace helperlib
