// Number texts, colours and name rules of the stand-in SDK.
#include "datasmith/DatasmithCore.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <stdexcept>

namespace {

// Switches the C and C++ global locales for one test.
class GermanLocale {
public:
    // A null second argument only asks for the current locale. The result is copied into a string
    // because a later setlocale call may overwrite the buffer it points to.
    GermanLocale() : mSaved(std::setlocale(LC_ALL, nullptr)) {
        mActive = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        // std::locale throws for a name the system does not know, so the C++ locale is switched
        // only after the C call has succeeded.
        if (mActive)
            std::locale::global(std::locale("de_DE.UTF-8"));
    }
    ~GermanLocale() {
        std::setlocale(LC_ALL, mSaved.c_str());
        // The classic locale is the one a C++ program starts with.
        std::locale::global(std::locale::classic());
    }
    bool active() const { return mActive; }

private:
    std::string mSaved;
    bool mActive = false;
};

} // namespace

TEST(DatasmithText, SanitizeFloatIsShortestFixedText) {
    struct Case {
        double value;
        int digits;
        const wchar_t* expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The second number is the least count of decimals: 0.5 with 3 is padded to 0.500, 1.25 with 0
    // keeps both of its decimals, and 7.0 with 0 loses the point. Large values are written out
    // without an exponent.
    const Case cases[] = {
        {3.0, 1, L"3.0"},
        {0.1, 1, L"0.1"},
        {1e21, 1, L"1000000000000000000000.0"},
        {-0.0, 1, L"-0.0"},
        {std::nan(""), 1, L"nan"},
        {inf, 1, L"inf"},
        {-inf, 1, L"-inf"},
        {0.5, 3, L"0.500"},
        {1.25, 0, L"1.25"},
        {7.0, 0, L"7"},
        {double(0.1f), 1, L"0.10000000149011612"},
    };
    GermanLocale german; // the text must not depend on it
    for (const Case& c : cases)
        EXPECT_EQ(FString::SanitizeFloat(c.value, c.digits).str(), c.expected) << c.value;
}

TEST(DatasmithText, PrintfImplOfAColourIsTheSameUnderAGermanLocale) {
    GermanLocale german;
    // German text uses a decimal comma, which is what could leak in; without that locale the test
    // would prove nothing.
    if (!german.active())
        GTEST_SKIP() << "no de_DE.UTF-8 locale (scripts/install-deps installs locales-all)";
    const FLinearColor color(FColor(255, 127, 0, 255));
    const FString text = FString::PrintfImpl(L"(R=%f,G=%f,B=%f,A=%f)", double(color.R), double(color.G),
                                             double(color.B), double(color.A));
    EXPECT_EQ(text.str(), L"(R=1.000000,G=0.212231,B=0.000000,A=1.000000)");
    // Without the sRGB curve 0.212231 * 255 is 54.1, hence 54 and not the original 127.
    EXPECT_EQ(color.ToFColor(false), FColor(255, 54, 0, 255));
    EXPECT_EQ(FString::PrintfImpl(L"%d%% of %s", -42, L"x").str(), L"-42% of x");
}

TEST(DatasmithText, PrintfImplRefusesOtherConversions) {
    // Even a width as in %5f or a lone percent sign is refused rather than passed through.
    for (const wchar_t* format : {L"%x", L"%5f", L"%", L"%ls", L"%g"})
        EXPECT_THROW(FString::PrintfImpl(format, 1), std::invalid_argument) << format;
}

TEST(DatasmithColour, ConversionsClampRoundAndCopy) {
    // 1.5 and -0.2 are clamped to 255 and 0; 0.5 * 255 = 127.5 rounds to 128 and 63.75 to 64.
    EXPECT_EQ(FLinearColor(1.5f, -0.2f, 0.5f, 0.25f).ToFColor(false), FColor(255, 0, 128, 64));
    EXPECT_EQ(FLinearColor(std::nanf(""), 0.0f, 1.0f, 1.0f).ToFColor(false), FColor(0, 0, 255, 255));
    const FLinearColor copied(FVector4(0.25, 2.0, -1.0, 0.5));
    // Copying from a vector does not clamp: 2.0 and -1.0 stay as they are.
    EXPECT_EQ(copied.R, 0.25f);
    EXPECT_EQ(copied.G, 2.0f);
    EXPECT_EQ(copied.B, -1.0f);
    EXPECT_EQ(copied.A, 0.5f);
    // sRGB bytes survive a round trip through the linear colour.
    for (int b = 0; b < 256; ++b) {
        // The counter is an int because a uint8_t would wrap at 255 and the loop would not end.
        const auto v = static_cast<uint8_t>(b);
        const FColor c(v, v, v, v);
        EXPECT_EQ(FLinearColor(c).ToFColor(true), c) << b;
    }
}

TEST(DatasmithNames, SanitizeObjectNameKeepsLettersDigitsAndNonAscii) {
    EXPECT_EQ(FDatasmithUtils::SanitizeObjectName(FString(L"a b.c-d_e\u00e9\U0001F600/1")).str(),
              L"a_b_c-d_e\u00e9\U0001F600_1");
    // An empty object name stays empty, whereas an empty file name becomes "_".
    EXPECT_EQ(FDatasmithUtils::SanitizeObjectName(FString(L"")).str(), L"");
}

TEST(DatasmithNames, SanitizeFileNameStaysInsideItsFolder) {
    struct Case {
        std::wstring name, expected;
    };
    const std::wstring long300(300, L'x');
    // Names made only of dots, or empty, cannot serve as files and become "_"; in "../x" replacing
    // the slash is enough. The last case shows the limit of 200.
    const Case cases[] = {
        {L"../x", L".._x"},
        {L"..", L"_"},
        {L".", L"_"},
        {L"", L"_"},
        {L"a/b\\c:d", L"a_b_c_d"},
        {L"a*b?c\"d<e>f|g\x01h", L"a_b_c_d_e_f_g_h"},
        {L"name.ext", L"name.ext"},
        {long300, std::wstring(200, L'x')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FDatasmithUtils::SanitizeFileName(FString(c.name)).str(), c.expected);
    // 199 bytes of ASCII and a two-byte character: the character does not fit and is dropped whole.
    const std::wstring cut = std::wstring(199, L'a') + L"\u00e9";
    EXPECT_EQ(FDatasmithUtils::SanitizeFileName(FString(cut)).str(), std::wstring(199, L'a'));
    // 198 bytes plus the two of the last character make exactly 200, so nothing is cut.
    const std::wstring fits = std::wstring(198, L'a') + L"\u00e9";
    EXPECT_EQ(FDatasmithUtils::SanitizeFileName(FString(fits)).str(), fits);
}
