#include "obj/OBJNamePreparator.h"
#include "obj/OBJNumberFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>

namespace {

TEST(OBJNamePreparator, Legalize) {
    struct Case {
        std::wstring name;
        std::uint32_t kind;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"", 0, L"material"},
        {L"", 1, L"mesh"},
        {L"", 2, L"shape"},
        {L"", 3, L"group"},
        {L"", 4, L"texture"},
        {L"roof #2", 3, L"roof__2"},
        {L"a\"b'c\td", 0, L"a_b_c_d"},
        {L"a\nb\vc\fd\re", 1, L"a_b_c_d_e"},
        {L"R&D", 0, L"R&D"},
        {L"no\u00a0break", 1, L"no\u00a0break"},
        {L"caf\u00e9", 2, L"caf\u00e9"},
        {L"caf\u00e9", 4, L"caf\u00e9"},
        {L"ideo\u3000space", 0, L"ideo\u3000space"},
        {L"caf\u00e9 #1.obj", 5, L"caf_ _1.obj"},
    };
    OBJNamePreparator preparator;
    for (const Case& c : cases) {
        std::wstring name = c.name;
        preparator.legalize(name, c.kind);
        EXPECT_EQ(name, c.expected) << "kind " << c.kind;
    }
}

TEST(OBJNamePreparator, WhiteSpaceIsTheAsciiOneUnderAnyCLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    std::wstring name = L"ideo\u3000graphic space\u2003";
    replaceOBJSpecialCharacters(name);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(name, L"ideo\u3000graphic_space\u2003");
}

TEST(OBJNamePreparator, UniquifiesWithUnderscore) {
    OBJNamePreparator preparator;
    auto ns = preparator.newNamespace();
    EXPECT_EQ(preparator.legalizedAndUniquified(L"", 3, ns), L"group");
    EXPECT_NE(preparator.legalizedAndUniquified(L"", 3, ns), L"group");
}

TEST(OBJNumberFormat, Decimals) {
    EXPECT_EQ(objformat::decimalsForPrecision(1), 0);
    EXPECT_EQ(objformat::decimalsForPrecision(0.1), 1);
    EXPECT_EQ(objformat::decimalsForPrecision(0.001), 3);
    EXPECT_EQ(objformat::decimalsForPrecision(0.002), 3);
    EXPECT_EQ(objformat::decimalsForPrecision(0.00001), 5);
}

TEST(OBJNumberFormat, FixedCoordinatesSnapAndRestore) {
    struct Case {
        double precision;
        double value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {1, 2.5, L"2"},          {1, 3.5, L"4"},        {1, 0.4, L"0"},         {1, -0.6, L"-1"}, {1, -1.6, L"-2"},
        {0.001, -0.0004, L"0.000"}, {0.001, 1, L"1.000"}, {0.002, 0.0123456, L"0.012"},
        {0.001, -0.0015, L"-0.002"}, {0.0001, 12345.67891, L"12345.6789"},
        // Within half a step of 0 a value rounds to positive zero (ties to even); beyond it, to a step.
        {1, 0.5, L"0"},          {1, -0.5, L"0"},       {1, static_cast<double>(-0.99999994f), L"-1"},
        {0.001, 0.0009, L"0.001"}, {0.001, -0.0009, L"-0.001"}, {0.00001, -0.000004, L"0.00000"},
    };
    for (const Case& c : cases) {
        std::wostringstream out;
        out.imbue(std::locale::classic());
        {
            objformat::FixedCoordinates fixed(out, c.precision);
            out << fixed.snap(c.value) << L'|';
            fixed.put(c.value);
        }
        out << L' ' << 0.1234567;
        EXPECT_EQ(out.str(), std::wstring(c.text) + L"|" + c.text + L" 0.123457") << c.precision << " " << c.value;
    }
}

} // namespace
