#pragma once

#include <string>
#include <string_view>

namespace dozovo {

// "data:" + mime + ";base64," + the Base64 of the text (standard alphabet, padded, no line
// breaks) with every character but letters, digits and - _ . ! ~ * ' ( ) escaped as %XX.
std::string dataURI(std::string_view text, std::string_view mime);

// The text with & < > " ' as character references.
std::string escapeHTML(std::string_view text);

// The page shown in place of a frame that failed to load; the URL and the error text escaped.
std::string errorPage(std::string_view failedURL, std::string_view errorText, int code);

} // namespace dozovo
