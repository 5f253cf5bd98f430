#include "values/RuleText.h"

#include "constants/SharedValues.h"
#include "values/FloatText.h"
#include "values/OperandStack.h"

#include "util/base/UTF16.h"

namespace GC {

namespace {

bool isHighSurrogate(std::uint32_t u) {
    return u >= 0xD800u && u <= 0xDBFFu;
}
bool isLowSurrogate(std::uint32_t u) {
    return u >= 0xDC00u && u <= 0xDFFFu;
}

} // namespace

std::size_t utf16Length(std::wstring_view text) {
    std::size_t n = 0;
    for (const wchar_t ch : text)
        n += utf16Length(ch);
    return n;
}

std::u16string toUTF16Units(std::wstring_view text) {
    std::u16string units;
    units.reserve(text.size());
    util::forEachUTF16Unit(text, [&units](char16_t u) { units.push_back(u); });
    return units;
}

std::wstring fromUTF16Units(std::u16string_view units) {
    std::wstring text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t u = units[i];
        if (isHighSurrogate(u) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            text += static_cast<wchar_t>(0x10000u + ((u - 0xD800u) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else {
            text += static_cast<wchar_t>(u);
        }
    }
    return text;
}

void appendJoined(std::wstring& out, std::wstring_view tail) {
    if (!out.empty() && !tail.empty() && isHighSurrogate(static_cast<std::uint32_t>(out.back())) &&
        isLowSurrogate(static_cast<std::uint32_t>(tail.front()))) {
        const auto high = static_cast<std::uint32_t>(out.back());
        const auto low = static_cast<std::uint32_t>(tail.front());
        out.back() = static_cast<wchar_t>(0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u));
        tail.remove_prefix(1);
    }
    out.append(tail);
}

RuleString concatenate(std::wstring_view a, std::wstring_view b) {
    std::wstring text;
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
            ++nextRef;
            if (i >= parameterKinds.size()) {
                text += L"<?>";
            } else if (parameterKinds[i] == -1) {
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
        if (i + 1 < count)
            text += L", ";
    }
    text += L')';
    return text;
}

} // namespace core
