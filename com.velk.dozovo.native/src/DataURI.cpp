#include "DataURI.h"

#include "util/base/Base64.h"

namespace dozovo {

namespace {

bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
}

} // namespace

std::string dataURI(std::string_view text, std::string_view mime) {
    const std::string base64 = util::encodeBase64(text.data(), text.size());
    std::string out = "data:";
    out.append(mime);
    out += ";base64,";
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (const char c : base64) {
        if (unreserved(c)) {
            out.push_back(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(HEX[byte >> 4]);
            out.push_back(HEX[byte & 0xF]);
        }
    }
    return out;
}

std::string escapeHTML(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string errorPage(std::string_view failedURL, std::string_view errorText, int code) {
    return "<html><body bgcolor=\"white\"><h2>Failed to load URL " + escapeHTML(failedURL) + " with error " +
           escapeHTML(errorText) + " (" + std::to_string(code) + ").</h2></body></html>";
}

} // namespace dozovo
