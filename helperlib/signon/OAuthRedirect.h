#pragma once

#include <map>
#include <string>
#include <string_view>

// The redirect that brings the authorization code back: the parts of a navigated URL and the
// request head the loopback listener receives. Both come from outside.
namespace helperlib {

struct RedirectURL {
    std::string origin;                               // "scheme://host:port", the default port spelled out
    std::string path;                                 // without the query
    std::map<std::string, std::u16string> parameters; // the first value of each, percent-decoded
};

// False when the text is no absolute URL with a host.
bool parseRedirectURL(std::u16string_view url, RedirectURL& out);

// The method and target of an HTTP request head (up to its blank line); false when it does not
// start with a request line whose target is a path.
bool parseRequestHead(std::string_view head, std::string& method, std::string& target);

} // namespace helperlib
