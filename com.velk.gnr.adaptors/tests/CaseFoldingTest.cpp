// Extension tests of the adaptors fold only A to Z, so the process locale changes nothing.
#include "AdaptorUtils.h"
#include "SevenZip.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Sets the global C locale for one test and puts "C" back afterwards.
class GlobalLocale {
public:
    explicit GlobalLocale(const char* name) : mSet(std::setlocale(LC_ALL, name) != nullptr) {}
    ~GlobalLocale() { std::setlocale(LC_ALL, "C"); }
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;
    bool isSet() const { return mSet; }

private:
    bool mSet;
};

void expectLocaleIndependentAnswers() {
    EXPECT_TRUE(hasExtension(gnrx::URI::create(L"file:/d/A.ZIP"), L".zip"));
    EXPECT_TRUE(hasExtension(gnrx::URI::create(L"file:/d/a.RPK"), L".rpk"));
    EXPECT_TRUE(isZipArchiveFile(gnrx::URI::create(L"file:/d/MAP.ZIP")));
    // Letters outside A to Z are compared as they are ("%C3%84" is a capital A with diaeresis).
    const gnrx::URIPtr umlaut = gnrx::URI::create(L"file:/d/a.%C3%84b");
    ASSERT_EQ(umlaut->getExtension(), L".\u00C4b");
    EXPECT_FALSE(hasExtension(umlaut, L".\u00E4b"));
    EXPECT_TRUE(hasExtension(umlaut, L".\u00C4B"));
    // ".BIN" is a glTF buffer whatever the locale does with "I".
    const gnrx::URIPtr item = gnrx::URI::create(L"rpk:file:/p/a.rpk!/m/scene.BIN#off=0&len=4&mimetype=image/png");
    EXPECT_EQ(resolveGLTFBufferURI(item)->getScheme(), L"gltf");
}

TEST(AdaptorCaseFolding, ClassicLocale) {
    expectLocaleIndependentAnswers();
}

TEST(AdaptorCaseFolding, UTF8LocaleLeavesNonASCIILettersAlone) {
    const GlobalLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.isSet());
    expectLocaleIndependentAnswers();
}

TEST(AdaptorCaseFolding, TurkishLocaleStillMatchesUpperCaseI) {
    const GlobalLocale locale("tr_TR.UTF-8");
    if (!locale.isSet())
        GTEST_SKIP() << "locale tr_TR.UTF-8 is not installed";
    expectLocaleIndependentAnswers();
}

} // namespace
