/*
 * Builds and measures rule strings whose wide characters are code points but whose lengths count
 * UTF-16 units, and formats a rule call's arguments as text. Concatenation repairs a surrogate
 * pair split across the seam. The formatter walks the operand tags in order and keeps one cursor
 * per value list, because each list holds values of one kind only.
 */
#include "values/RuleText.h"

#include "constants/SharedValues.h"
#include "values/FloatText.h"
#include "values/OperandStack.h"

#include "util/base/UTF16.h"

namespace GC {

using util::isHighSurrogate;
using util::isLowSurrogate;

// A letter followed by U+1F600 gives 1 + 2 = 3, although the view holds two characters.
std::size_t utf16Length(std::wstring_view text) {
    std::size_t n = 0;
    for (const wchar_t ch : text)
        n += utf16Length(ch);
    return n;
}

void appendJoined(std::wstring& out, std::wstring_view tail) {
    if (!out.empty() && !tail.empty() && isHighSurrogate(static_cast<std::uint32_t>(out.back())) &&
        isLowSurrogate(static_cast<std::uint32_t>(tail.front()))) {
        const auto high = static_cast<std::uint32_t>(out.back());
        const auto low = static_cast<std::uint32_t>(tail.front());
        // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The result replaces the high
        // half in place, so the low half must be dropped from the tail before appending.
        out.back() = static_cast<wchar_t>(0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u));
        tail.remove_prefix(1);
    }
    out.append(tail);
}

RuleString concatenate(std::wstring_view a, std::wstring_view b) {
    std::wstring text;
    // An upper bound: a pair joined at the seam makes the result one character shorter.
    text.reserve(a.size() + b.size());
    text.append(a);
    appendJoined(text, b);
    return std::make_shared<const std::wstring>(std::move(text));
}

RuleString makeSharedString(const char16_t* begin, const char16_t* end) {
    if (begin == end)
        return std::make_shared<const std::wstring>();
    return std::make_shared<const std::wstring>(fromUTF16Units(std::u16string_view(begin, end - begin)));
}

const RuleString& boolText(bool value) {
    const constants::SharedStringValues& shared = constants::sharedStringValues();
    return value ? shared.trueText : shared.falseText;
}

} // namespace GC

namespace core {

std::wstring formatRuleArguments(const srb::OperandStack& arguments, const std::vector<std::int32_t>& parameterKinds) {
    std::wstring text;
    const std::size_t count = arguments.tags.size();
    text.reserve(8 * count + 2);
    text += L'(';
    std::size_t nextInt = 0, nextFloat = 0, nextRef = 0;
    for (std::size_t i = 0; i < count; ++i) {
        switch (arguments.tags[i]) {
        case srb::OperandStack::INT:
            // Integers are shown as bools, any non-zero value as true. A missing value reads as
            // false.
            text += nextInt < arguments.ints.size() && arguments.ints[nextInt] != 0 ? L"true" : L"false";
            ++nextInt;
            break;
        case srb::OperandStack::FLOAT:
            if (nextFloat < arguments.floats.size())
                GC::appendFloatText(text, arguments.floats[nextFloat]);
            ++nextFloat;
            break;
        case srb::OperandStack::REFERENCE: {
            const srb::Ref* ref = nextRef < arguments.references.size() ? &arguments.references[nextRef] : nullptr;
            // Advanced before the cases below, so a reference that prints nothing still uses up
            // its place.
            ++nextRef;
            // parameterKinds is indexed by argument position, not by reference number: for tags
            // FLOAT, INT, REFERENCE the reference looks up entry 2.
            if (i >= parameterKinds.size()) {
                text += L"<?>";
            } else if (parameterKinds[i] == -1) {
                // The pointer is type-erased, so the kind must be confirmed before the cast. A
                // null reference has kind Null and adds no text.
                if (ref != nullptr && ref->kind == srb::RefKind::String)
                    text += *static_cast<const std::wstring*>(ref->ptr.get());
            } else if (parameterKinds[i] >= 0 && parameterKinds[i] <= 2) {
                text += L"[]";
            }
            break;
        }
        default:
            break;
        }
        // The separator depends on position alone, so an argument without text still leaves its
        // place visible between commas.
        if (i + 1 < count)
            text += L", ";
    }
    text += L')';
    return text;
}

} // namespace core
