#pragma once

// Rule strings count UTF-16 code units while wide strings hold code points: lengths, positions
// and cuts of rule strings go through these helpers. A character above U+FFFF is two units; a
// cut between them leaves each surrogate as a character of its own, and joining texts puts a
// high surrogate followed by a low one back together.

#include "values/GCArray.h"

#include "util/base/UTF16.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace srb {
struct OperandStack;
}

namespace GC {

// Number of UTF-16 code units of the text.
std::size_t utf16Length(std::wstring_view text);
// UTF-16 length of one character of a wide string (2 above U+FFFF, else 1).
inline std::size_t utf16Length(wchar_t ch) {
    const auto cp = static_cast<std::uint32_t>(ch);
    return cp > 0xFFFFu && cp <= 0x10FFFFu ? 2 : 1;
}
// The UTF-16 code units of the text, and wide text back from them (util/base/UTF16.h).
using util::fromUTF16Units;
using util::toUTF16Units;

// Appends `tail` to `out`, joining a high surrogate at the end of `out` with a low surrogate at
// the start of `tail`.
void appendJoined(std::wstring& out, std::wstring_view tail);
// A new string of a followed by b (joined as by appendJoined).
RuleString concatenate(std::wstring_view a, std::wstring_view b);

// A new shared string of the UTF-16 units from begin up to, not including, end.
RuleString makeSharedString(const char16_t* begin, const char16_t* end);

// Texts of one element as the array texts and concatenations show it: "true"/"false" (shared),
// the float text, the string itself.
const RuleString& boolText(bool value);

} // namespace GC

namespace core {

// The text of a rule call's arguments, "(1.5, true, abc)": `arguments` in the layout of the
// operand stack (kinds 0 bool, 1 float, 2 reference), `parameterKinds` per parameter -1 for no
// array (the reference is a string), 0, 1, 2 for a bool, float, string array (shown as "[]").
// A reference argument without a parameter kind shows as "<?>".
std::wstring formatRuleArguments(const srb::OperandStack& arguments, const std::vector<std::int32_t>& parameterKinds);

} // namespace core
