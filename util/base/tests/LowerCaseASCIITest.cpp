#include "util/base/LowerCaseASCII.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LowerCaseASCII, FoldsOnlyTheLettersAToZ) {
    struct Case {
        std::wstring text, expected;
    };
    const Case cases[] = {
        {L".RPK", L".rpk"},
        {L"AZaz", L"azaz"},
        {L"@[`{", L"@[`{"},                             // the neighbours of both letter ranges
        {L"\u00C4\u00D6\u00DC", L"\u00C4\u00D6\u00DC"}, // Latin-1 capitals stay
        {L"\u0130I", L"\u0130i"},                       // dotted capital I stays, plain I is i
        {L"\u0391\u0410", L"\u0391\u0410"},             // Greek and Cyrillic capitals stay
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util::toLowerASCII(c.text), c.expected);
    }
    EXPECT_EQ(util::toLowerASCII(std::string("TRUE\xC3\x84")), "true\xC3\x84");
}

TEST(LowerCaseASCII, EqualityIgnoresOnlyASCIILetterCase) {
    EXPECT_TRUE(util::equalsIgnoreCaseASCII(L".ZIP", L".zip"));
    EXPECT_TRUE(util::equalsIgnoreCaseASCII(L"", L""));
    EXPECT_FALSE(util::equalsIgnoreCaseASCII(L".zip", L".zi"));
    EXPECT_FALSE(util::equalsIgnoreCaseASCII(L".\u00C4b", L".\u00E4b"));
    EXPECT_FALSE(util::equalsIgnoreCaseASCII(L".z\u0131p", L".zip")); // dotless i is no i
}

} // namespace
