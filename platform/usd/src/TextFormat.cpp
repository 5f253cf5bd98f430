#include "usdl/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace usdl::text {

namespace {

bool isIdentifierStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isIdentifierChar(char c) {
    return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

template <class T> void appendNumber(std::string& out, T value) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    if (result.ec != std::errc())
        throw std::logic_error("number text does not fit");
    out.append(buffer, result.ptr);
}

template <class T> std::string formatNumber(T value) {
    std::string out;
    appendNumber(out, value);
    return out;
}

void refuseNul(std::string_view text, const char* what) {
    if (text.find('\0') != std::string_view::npos)
        throw std::invalid_argument(std::string(what) + " holds a NUL character");
}

void appendEscaped(std::string& out, char c, bool keepNewline) {
    switch (c) {
    case '\\':
        out += "\\\\";
        return;
    case '"':
        out += "\\\"";
        return;
    case '\n':
        out += keepNewline ? "\n" : "\\n";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
        char hex[8];
        std::snprintf(hex, sizeof(hex), "\\x%02x", byte);
        out += hex;
        return;
    }
    out += c;
}

} // namespace

bool isIdentifier(std::string_view name) {
    if (name.empty() || !isIdentifierStart(name.front()))
        return false;
    for (const char c : name)
        if (!isIdentifierChar(c))
            return false;
    return true;
}

bool isPropertyName(std::string_view name) {
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = name.find(':', start);
        if (!isIdentifier(name.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start)))
            return false;
        if (colon == std::string_view::npos)
            return true;
        start = colon + 1;
    }
}

std::string formatDouble(double value) {
    return formatNumber(value);
}

std::string formatFloat(float value) {
    return formatNumber(value);
}

void appendDouble(std::string& out, double value) {
    appendNumber(out, value);
}

void appendFloat(std::string& out, float value) {
    appendNumber(out, value);
}

std::string quoteString(std::string_view value) {
    refuseNul(value, "a string");
    const bool multiLine = value.find('\n') != std::string_view::npos;
    const char* quote = multiLine ? "\"\"\"" : "\"";
    std::string out = quote;
    for (const char c : value)
        appendEscaped(out, c, multiLine);
    out += quote;
    return out;
}

std::string quoteAssetPath(std::string_view path) {
    refuseNul(path, "an asset path");
    if (path.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("an asset path holds a line break");
    if (path.find('@') == std::string_view::npos)
        return "@" + std::string(path) + "@";
    std::string out = "@@@";
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path.compare(i, 3, "@@@") == 0) {
            out += "\\@@@";
            i += 2;
        } else {
            out += path[i];
        }
    }
    // One or two "@" may end the path: the text format reads up to two before the closing "@@@".
    out += "@@@";
    return out;
}

} // namespace usdl::text
