/*
 * Checks the conversions between wide text and UTF-16 units without a VM, including NULs and lone
 * surrogates, and the length at which the version text is cut.
 */
#include "qnjni/Conversions.h"
#include "src/Lifecycle.h"

#include "util/base/UTF16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The char[] units of a wide text and back: the conversions of the bridge without the VM.
TEST(BridgeText, CodeUnitsAndWideTextRoundTrip) {
    struct Case {
        const char* name;
        std::wstring wide;
        std::u16string units;
    };
    const Case cases[] = {
        {"empty", L"", u""},
        {"embedded NUL", std::wstring(L"a\0b", 3), std::u16string(u"a\0b", 3)},
        {"BMP", L"Gr\u00FC\u00DFe \u20AC", u"Gr\u00FC\u00DFe \u20AC"},
        {"above U+FFFF", L"\U0001F600", u"\xD83D\xDE00"},
        {"lone high surrogate", std::wstring(1, wchar_t(0xD83D)) + L"x", u"\xD83Dx"},
        {"lone low surrogate", std::wstring(1, wchar_t(0xDE00)), u"\xDE00"},
    };
    for (const Case& c : cases) {
        // The vector starts with one unit to show that the conversion appends: the returned count
        // covers the new units alone, and the comparison starts behind the '#'.
        std::vector<jchar> units{u'#'};
        EXPECT_EQ(qnjni::codeUnitsFromWString(c.wide, units), c.units.size()) << c.name;
        EXPECT_EQ(std::u16string(units.begin() + 1, units.end()), c.units) << c.name; // appended
        EXPECT_EQ(util::fromUTF16Units(c.units), c.wide) << c.name;
        EXPECT_EQ(util::toUTF16Units(c.wide), c.units) << c.name;
    }
    // Two UTF-16 units must join into a single wchar_t, which needs a platform where wchar_t has
    // 32 bits.
    EXPECT_EQ(util::fromUTF16Units(u"\U0001F600").size(), 1u);
}

TEST(BridgeText, VersionTextIsCutAt1023Characters) {
    EXPECT_EQ(qnbridge::formatVersion("Gen 1.2", "3.1", "2.0", "release", "2026-12-28"),
              "Gen 1.2 SRLC 3.1 SRL 2.0 release 2026-12-28");
    // The first field alone passes the limit, so nothing of the other four is left in the result.
    const std::string longName(2000, 'n');
    const std::string text = qnbridge::formatVersion(longName.c_str(), "a", "b", "c", "d");
    EXPECT_EQ(text, std::string(1023, 'n'));
}

} // namespace
