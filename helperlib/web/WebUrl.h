#pragma once

#include <string>
#include <string_view>

// URLs of the web requests (UTF-8): canonical form, parts, and the token parameter's rules.
namespace helperlib {

struct WebUrl {
    std::string canonical;
    std::string scheme; // lower case
    std::string host;   // lower case, without brackets
    int port = 0;       // 0 when the URL names none
    std::string path;   // from the first "/", with the query; "/" at least
};

// Dot segments resolved, spaces and bytes outside ASCII percent-encoded; false when the text is
// not an absolute URL with a host.
bool canonicalizeUrl(std::string_view url, WebUrl* out);

// Replaces every occurrence of the legacy host (case ignored) with the current one; nothing when
// either is empty.
void replaceLegacyHost(std::string& url, std::string_view legacy, std::string_view current);

// The path's query holds a "token" parameter.
bool hasTokenParameter(std::string_view pathAndQuery);
// The URL with the value of its token parameter and its user information left out.
std::string urlForLog(std::string_view url);

// Percent-encodes the text as a query value (only unreserved characters stay).
std::string encodeQueryValue(std::string_view text);
// Percent-encodes the text as one path segment (unreserved characters, sub-delimiters, ":" and
// "@" stay).
std::string encodePathSegment(std::string_view text);

// "scheme://host:port" with the default port spelled out; empty when the URL is not understood.
std::string originOf(std::string_view url);

} // namespace helperlib
