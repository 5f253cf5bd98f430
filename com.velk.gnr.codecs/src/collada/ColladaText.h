#pragma once

// Small text helpers of the document writers.

#include "util/base/StringConversion.h"

#include <COLLADABUURI.h>

#include <string>

namespace collada {

inline std::string utf8(const std::wstring& text) {
    return util::toUTF8FromUTF16(text);
}

// The reference "#id".
inline COLLADABU::URI fragment(const std::string& id) {
    return COLLADABU::URI(COLLADABU::String(), id);
}

} // namespace collada
