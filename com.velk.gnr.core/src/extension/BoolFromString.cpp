#include "gnrx/BoolFromString.h"

#include "util/base/LowerCaseASCII.h"

namespace gnrx {

namespace {

// ASCII letters only, so the answer never depends on the process locale.
template <typename Char> unsigned char parseBool(const std::basic_string<Char>& text) {
    const std::basic_string<Char> lower = util::toLowerASCII(text);
    auto is = [&lower](const char* word) {
        std::basic_string<Char> w;
        for (const char* p = word; *p != '\0'; ++p)
            w.push_back(Char(*p));
        return lower == w;
    };
    return (is("1") || is("yes") || is("true")) ? 1 : 0;
}

} // namespace

unsigned char boolFromString(const std::wstring& text) {
    return parseBool(text);
}

unsigned char boolFromString(const std::string& text) {
    return parseBool(text);
}

} // namespace gnrx
