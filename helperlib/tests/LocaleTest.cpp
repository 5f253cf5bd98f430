#include <TervixFileHelperLibEx/Utilities.h>
#include <TervixFileHelperLibEx/VELKLocale.h>

#include "ChildProcess.h"
#include "helperlib/util/Locale.h"
#include "helperlib/util/StringTable.h"

#include "gnrtest/TempDir.h"

#include <ui/UIProvider.h>

#include <gtest/gtest.h>

#include <fstream>

using helpertest::childValue;
using helpertest::inChild;

namespace {

// The table this executable's load looks for.
constexpr const char* TABLE = "ResTervixFileHelperLibEx_tests.strings.json";

std::string utf8(const char16_t* s) {
    return win32compat::toUTF8(s == nullptr ? u"<null>" : s);
}

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A store holding the values under Software\VELK.
void writeSettings(const std::filesystem::path& config, const std::string& values) {
    write(config / "velk" / "settings.json", R"({"keys": {"Software\\VELK": {)" + values + "}}}");
}

helpertest::Environment localeEnv(const gnrtest::TempDir& dir, const char* lang) {
    return {{"LANG", lang},
            {"LC_ALL", ""},
            {"LC_MESSAGES", ""},
            {"LC_NUMERIC", ""},
            {"XDG_DATA_DIRS", dir.path().string()},
            {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"T_DIR", dir.path().string()}};
}

BSTR remaining() {
    BSTR text = nullptr;
    TervixFileHelperLibEx::GetFormattedTimeString(3725, 2048, &text);
    return text;
}

std::string remainingText() {
    BSTR text = remaining();
    const std::string s = utf8(text);
    SysFreeString(text);
    return s;
}

TEST(Locale, FrenchWithItsFolderLoadsItsTable) {
    if (!std::getenv("HELPERLIB_TEST_CHILD")) {
        gnrtest::TempDir dir;
        write(dir / "Tervix" / "bin" / "fr" / TABLE, R"({"102": "FR %ld h %ld m %ld s %ld", "x": "skipped"})");
        inChild(localeEnv(dir, "fr_FR.UTF-8"));
        return;
    }
    EXPECT_EQ(utf8(VELKLocale::GetUILangIDString()), "fr");
    EXPECT_EQ(utf8(VELKLocale::GetUICountryIDString()), "FR");
    EXPECT_EQ(VELKLocale::GetUILocale(), 0x040C);
    EXPECT_EQ(VELKLocale::GetUILangID(), 0x0C);
    EXPECT_EQ(VELKLocale::GetUICountryID(), 1);
    EXPECT_EQ(VELKLocale::GetLocale(), 0x040C);
    EXPECT_EQ(utf8(VELKLocale::GetLangIDString()), "fr");
    // Loading made the table the resource instance; the loading thread speaks French.
    ASSERT_NE(helperlib::resourceInstance(), nullptr);
    EXPECT_EQ(helperlib::threadUILanguage(), 0x040C);
    EXPECT_EQ(remainingText(), "FR 1 h 2 m 5 s 2");
    BSTR text = nullptr;
    TervixFileHelperLibEx::GetFormattedTimeString(30, 2048, &text);
    EXPECT_EQ(utf8(text), "还需约 30 秒，速度为 2 kbps");
    SysFreeString(text);

    HMODULE table = VELKLocale::LoadLocalizedRes(reinterpret_cast<HMODULE>(&remaining));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(utf8(static_cast<helperlib::LocalizedTable*>(table)->texts.at(102).c_str()), "FR %ld h %ld m %ld s %ld");
    VELKLocale::FreeLocalizedRes(table);
    EXPECT_EQ(VELKLocale::LoadLocalizedRes(nullptr), nullptr);
    EXPECT_EQ(VELKLocale::LoadLocalizedResFromFile(u"ResMissing.strings.json"), nullptr);
    EXPECT_FALSE(VELKLocale::SetupEXEOverRide(0x0407));
}

TEST(Locale, FrenchWithoutFolderFallsBackToEnglishButKeepsItsNames) {
    if (!std::getenv("HELPERLIB_TEST_CHILD")) {
        gnrtest::TempDir dir;
        std::filesystem::create_directories(dir / "Tervix" / "bin" / "fr"); // empty: does not count
        write(dir / "Tervix" / "help" / "fr-FR" / "a.chm", "x");
        write(dir / "Tervix" / "help" / "fr" / "a.chm", "x");
        write(dir / "Tervix" / "help" / "fr" / "b.chm", "x");
        write(dir / "Tervix" / "help" / "b.chm", "x");
        write(dir / "Tervix" / "help" / "c.chm", "x");
        inChild(localeEnv(dir, "fr_FR.UTF-8"));
        return;
    }
    const std::filesystem::path help = std::filesystem::path(childValue("T_DIR")) / "Tervix" / "help";
    EXPECT_EQ(VELKLocale::GetUILocale(), 0x0409);
    EXPECT_EQ(utf8(VELKLocale::GetUILangIDString()), "fr");
    EXPECT_EQ(helperlib::resourceInstance(), nullptr);
    std::u16string result;
    EXPECT_EQ(utf8(VELKLocale::GetLocaleHelpFile(u"a", result, u".chm")), (help / "fr-FR" / "a.chm").string());
    EXPECT_EQ(utf8(VELKLocale::GetLocaleHelpFile(u"b.chm", result, u".CHM")), (help / "fr" / "b.chm").string());
    EXPECT_EQ(utf8(VELKLocale::GetLocaleHelpFile(u"c.chm>win", result, u".CHM")), (help / "c.chm").string() + ">win");
    EXPECT_EQ(utf8(VELKLocale::GetLocaleHelpFile(u"none::/x", result, u".CHM")), "::/x");
    EXPECT_EQ(utf8(VELKLocale::GetLocaleHelpFile(nullptr, result, u".CHM")), "");
}

TEST(Locale, EnglishHasNoNamesAndNoTable) {
    if (!std::getenv("HELPERLIB_TEST_CHILD")) {
        gnrtest::TempDir dir;
        write(dir / "Tervix" / "bin" / "en" / TABLE, R"({"102": "EN"})");
        write(dir / "Tervix" / "help" / "Guide.CHM", "x");
        inChild(localeEnv(dir, "C"));
        return;
    }
    EXPECT_EQ(VELKLocale::GetUILocale(), 0x0409);
    EXPECT_EQ(utf8(VELKLocale::GetUILangIDString()), "");
    EXPECT_EQ(utf8(VELKLocale::GetUICountryIDString()), "");
    EXPECT_EQ(utf8(VELKLocale::GetLangIDString()), "");
    EXPECT_EQ(helperlib::resourceInstance(), nullptr);
    EXPECT_EQ(VELKLocale::LoadLocalizedResFromFile(win32compat::toUTF16(TABLE).c_str()), nullptr);
    EXPECT_EQ(VELKLocale::GetLeftToRightMark(), u'\u200E');
    EXPECT_FALSE(VELKLocale::IsRightToLeftLanguage());
    EXPECT_FALSE(VELKLocale::IsRightToLeftUI());
    EXPECT_FALSE(VELKLocale::IsTableRightToLeft());

    std::u16string result;
    const std::string guide = (std::filesystem::path(childValue("T_DIR")) / "Tervix" / "help" / "Guide.CHM").string();
    EXPECT_EQ(utf8(VELKLocale::GetLocaleHelpFile(u"Guide::/topics/a.htm", result, u".CHM")), guide + "::/topics/a.htm");
    EXPECT_EQ(utf8(VELKLocale::GetLocaleHelpFile(win32compat::toUTF16(childValue("T_DIR")).c_str(), result, u".CHM")),
              "");
}

TEST(Locale, UnknownUILanguageIsIgnoredAndOverrideComesTooLate) {
    if (!std::getenv("HELPERLIB_TEST_CHILD")) {
        gnrtest::TempDir dir;
        write(dir / "Tervix" / "bin" / "fr" / TABLE, R"({"102": "FR"})");
        write(dir / "Tervix" / "bin" / "de" / TABLE, R"({"102": "DE"})");
        writeSettings(dir / "config", R"("UILANGID": {"type": "dword", "data": 54})");
        inChild(localeEnv(dir, "fr_FR.UTF-8"));
        return;
    }
    EXPECT_EQ(VELKLocale::GetUILocale(), 0x040C);
    EXPECT_FALSE(VELKLocale::SetupEXEOverRide(0x0407));
    EXPECT_EQ(VELKLocale::GetUILocale(), 0x040C);
}

TEST(Locale, KnownUILanguageWinsOverTheEnvironment) {
    if (!std::getenv("HELPERLIB_TEST_CHILD")) {
        gnrtest::TempDir dir;
        write(dir / "Tervix" / "bin" / "de-DE" / TABLE, R"({"102": "DE %ld"})");
        writeSettings(dir / "config", R"("uilangid": {"type": "dword", "data": 1031})");
        inChild(localeEnv(dir, "fr_FR.UTF-8"));
        return;
    }
    EXPECT_EQ(VELKLocale::GetUILocale(), 0x0407);
    EXPECT_EQ(VELKLocale::GetLocale(), 0x040C);
    EXPECT_EQ(remainingText(), "DE 1");
    VELKLocale::SetThreadLocale();
    EXPECT_EQ(helperlib::threadLocale(), 0x040C);
}

TEST(Locale, RightToLeftLanguageWithoutRightToLeftUILoadsNoTable) {
    if (!std::getenv("HELPERLIB_TEST_CHILD")) {
        gnrtest::TempDir dir;
        write(dir / "Tervix" / "bin" / "ar" / TABLE, R"({"102": "AR"})");
        writeSettings(dir / "config", R"("RTLUI": {"type": "sz", "data": "FALSE"})");
        inChild(localeEnv(dir, "ar_SA.UTF-8"));
        return;
    }
    EXPECT_EQ(VELKLocale::GetUILocale(), 0x0401);
    EXPECT_TRUE(VELKLocale::IsRightToLeftLanguage());
    EXPECT_TRUE(VELKLocale::IsRightToLeft());
    EXPECT_FALSE(VELKLocale::IsRightToLeftUI());
    EXPECT_FALSE(VELKLocale::IsTableRightToLeft());
    EXPECT_EQ(helperlib::resourceInstance(), nullptr);
}

TEST(Locale, RightToLeftLanguageLoadsItsTableByDefault) {
    if (!std::getenv("HELPERLIB_TEST_CHILD")) {
        gnrtest::TempDir dir;
        write(dir / "Tervix" / "bin" / "ar" / TABLE, R"({"102": "AR"})");
        inChild(localeEnv(dir, "ar_SA.UTF-8"));
        return;
    }
    EXPECT_TRUE(VELKLocale::IsRightToLeftUI());
    EXPECT_NE(helperlib::resourceInstance(), nullptr);
    EXPECT_EQ(remainingText(), "AR");
}

TEST(Locale, PosixNamesMapToLanguageIds) {
    struct Case {
        const char* name;
        LANGID id;
    };
    const Case cases[] = {{"C", 0x0409},           {"POSIX", 0x0409}, {"", 0x0409},
                          {"fr_FR.UTF-8", 0x040C}, {"fr_CA", 0x0C0C}, {"fr_BE.UTF-8", 0x040C},
                          {"de_DE@euro", 0x0407},  {"xx_YY", 0x0409}, {"zh_TW.UTF-8", 0x0404}};
    for (const Case& c : cases)
        EXPECT_EQ(helperlib::langIdFromPosixName(c.name), c.id) << c.name;
    EXPECT_TRUE(helperlib::isInstalledLanguage(0x0407));
    EXPECT_TRUE(helperlib::isInstalledLanguage(0x0007));
    EXPECT_FALSE(helperlib::isInstalledLanguage(0));
    EXPECT_FALSE(helperlib::isInstalledLanguage(0x0036));
}

class RecordingProvider final : public ui::UIProvider {
public:
    ui::OpenResult openDocument(const std::filesystem::path& file) override {
        opened.push_back(file.string());
        return answer;
    }
    std::vector<std::string> opened;
    ui::OpenResult answer = ui::OpenResult::Opened;
};

TEST(Locale, HelpGoesToTheOpenDocumentHookUntilItCannotRun) {
    if (!std::getenv("HELPERLIB_TEST_CHILD")) {
        gnrtest::TempDir dir;
        write(dir / "Tervix" / "help" / "Guide.CHM", "x");
        write(dir / "Tervix" / "help" / "Old.HLP", "x");
        inChild(localeEnv(dir, "C"));
        return;
    }
    const std::filesystem::path help = std::filesystem::path(childValue("T_DIR")) / "Tervix" / "help";
    RecordingProvider provider;
    ui::setProvider(&provider);
    int window = 0;
    EXPECT_EQ(VELKLocale::VELK_HtmlHelp(&window, u"Guide::/topics/a.htm", 0, 0), &window);
    EXPECT_EQ(VELKLocale::VELK_WinHelp(nullptr, u"Old", 0, 0), 1);
    ASSERT_EQ(provider.opened.size(), 2u);
    EXPECT_EQ(provider.opened[0], (help / "Guide.CHM").string());
    EXPECT_EQ(provider.opened[1], (help / "Old.HLP").string());
    provider.answer = ui::OpenResult::Unavailable;
    EXPECT_EQ(VELKLocale::VELK_HtmlHelp(&window, u"Guide", 0, 0), nullptr);
    provider.answer = ui::OpenResult::Opened;
    EXPECT_EQ(VELKLocale::VELK_HtmlHelp(&window, u"Guide", 0, 0), nullptr);
    EXPECT_EQ(VELKLocale::VELK_WinHelp(nullptr, u"Old", 0, 0), 0);
    EXPECT_EQ(provider.opened.size(), 3u);
    ui::setProvider(nullptr);
}

TEST(Locale, DesktopHookOpensExistingLocalFilesOnly) {
    // Without xdg-open on PATH the hook cannot run; a missing file is refused before that.
    if (!std::getenv("HELPERLIB_TEST_CHILD")) {
        gnrtest::TempDir dir;
        write(dir / "doc.txt", "x");
        inChild({{"PATH", (dir / "nowhere").string()}, {"T_DIR", dir.path().string()}});
        return;
    }
    const std::filesystem::path dir = childValue("T_DIR");
    EXPECT_EQ(ui::provider().openDocument(dir / "missing.txt"), ui::OpenResult::NotAFile);
    EXPECT_EQ(ui::provider().openDocument(dir), ui::OpenResult::NotAFile);
    EXPECT_EQ(ui::provider().openDocument("doc.txt"), ui::OpenResult::NotAFile);
    EXPECT_EQ(ui::provider().openDocument(dir / "doc.txt"), ui::OpenResult::Unavailable);
}

} // namespace
