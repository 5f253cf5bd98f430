#pragma once

// Messages of the polygon operations that name the running rule.
#include "operations/OperationContext.h"

#include <string>

namespace core::ops {

// before + the rule name + after, every byte of the rule name widened to one character.
inline std::wstring ruleMessage(const OperationContext& context, const wchar_t* before, const wchar_t* after) {
    const std::string rule = context.ruleName();
    std::wstring text(before);
    for (const char c : rule)
        text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    text += after;
    return text;
}

// printf's "%d" of a count, in the classic locale.
inline std::wstring countText(std::size_t n) {
    return std::to_wstring(n);
}

} // namespace core::ops
