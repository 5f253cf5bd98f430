#include <TervixFileHelperLibEx/Utilities.h>

#include "helperlib/util/DebugLog.h"
#include "helperlib/util/FormatMask.h"
#include "helperlib/util/StringTable.h"

#include "ChildProcess.h"
#include "DebugLogReader.h"
#include "gnrtest/TempDir.h"

#include <settingsstore/SettingsStore.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <memory>

using namespace TervixFileHelperLibEx;

namespace {

struct BSTRHolder {
    BSTR s = nullptr;
    explicit BSTRHolder(const char16_t* text) : s(SysAllocString(text)) {}
    ~BSTRHolder() { SysFreeString(s); }
    std::u16string text() const {
        return s == nullptr ? std::u16string(u"<null>") : std::u16string(s, SysStringLen(s));
    }
};

std::string utf8(const std::u16string& s) {
    return win32compat::toUTF8(s);
}

TEST(FormatMask, CasesOfTheMaskLanguage) {
    struct Case {
        const char16_t* value;
        const char16_t* mask;
        LANGID locale;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"1234567", u"#,###,###", 0x0409, u"1,234,567"},
        {u"12", u"(###)", 0x0409, u"(12#)"},
        {u"ab12", u">&&", 0x0409, u"AB12"},
        {u"abc", u"@*", 0x0409, u""},
        {u"123abc", u"#*-", 0x0409, u"123-abc"},
        {u"1234567", u"#,###,###", 0x0407, u"1.234.567"},
        {u"ab", u"**", 0x0409, u"ab"},
        {u"12.5", u"##.#", 0x0407, u"12,5"},
        {u"ab", u"\\#&&", 0x0409, u"#ab"},
        {u"AbC", u"<???", 0x0409, u"abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(helperlib::applyFormatMask(c.value, c.mask, helperlib::separatorsFor(c.locale))),
                  utf8(c.expected))
            << utf8(c.value) << " with " << utf8(c.mask) << " under " << c.locale;
    }
    // The exported form takes the user locale's separators (English without a locale here) and
    // counts null as empty.
    BSTR s = ApplyFormatMask(nullptr, u"(#)");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::u16string(s, SysStringLen(s)), u"(#)");
    SysFreeString(s);
}

TEST(TextHelpers, TableOfUtilities) {
    BSTRHolder url(u"HTTPS://HOST:8080/PORTAL/HOME");
    EXPECT_TRUE(StripHTTP(&url.s));
    EXPECT_EQ(url.text(), u"HOST:8080");
    BSTRHolder rooted(u"/PORTAL/HOME");
    EXPECT_TRUE(StripHTTP(&rooted.s));
    EXPECT_EQ(rooted.text(), u"/PORTAL/HOME");

    BSTRHolder name(u"a b-c.d");
    RepairFileName(&name.s);
    EXPECT_EQ(name.text(), u"a_b_c_d");
    BSTRHolder empty(u"");
    RepairFileName(&empty.s);
    EXPECT_EQ(empty.text(), u"");

    EXPECT_TRUE(IsURL(u"  WWW.HOST"));
    EXPECT_TRUE(IsURL(u"https:x"));
    EXPECT_FALSE(IsURL(u"ftp://HOST"));
    EXPECT_FALSE(IsURL(nullptr));
    EXPECT_TRUE(IsMissingProtocolInURL(u"WWW.HOST"));
    EXPECT_FALSE(IsMissingProtocolInURL(u"HTTPS://HOST"));
    EXPECT_FALSE(IsMissingProtocolInURL(u" http://HOST"));

    EXPECT_EQ(Bytes2Mbs(1048575), 0);
    EXPECT_EQ(Bytes2Mbs(-1048576), -1);
    EXPECT_EQ(Bytes2Mbs(-1048575), 0);
    EXPECT_EQ(Bytes2Mbs(std::int64_t(5) << 40), 5L << 20);

    EXPECT_EQ(IsDots(u"..."), 0);
    EXPECT_EQ(IsDots(u".."), 1);
    EXPECT_EQ(IsDots(u"."), 1);
    EXPECT_EQ(IsDots(nullptr), 0);

    // ASCII moves by 32; another letter goes to its own case partner, never 32 code points away.
    EXPECT_EQ(S_ValueChar(u'a', 1, 0), u'A');
    EXPECT_EQ(S_ValueChar(u'A', 0, 1), u'a');
    EXPECT_EQ(S_ValueChar(u'a', 1, 1), u'A');
    EXPECT_EQ(S_ValueChar(u'1', 1, 0), u'1');
    EXPECT_EQ(S_ValueChar(u'\u0101', 1, 0), u'\u0100');
    EXPECT_EQ(S_ValueChar(u'\u0100', 0, 1), u'\u0101');
    EXPECT_EQ(S_ValueChar(u'\u00E4', 1, 0), u'\u00C4');
    EXPECT_EQ(S_ValueChar(u'\u03C9', 1, 0), u'\u03A9');
    EXPECT_EQ(S_ValueChar(u'\u0436', 1, 0), u'\u0416');
    EXPECT_EQ(S_ValueChar(u'\u4E2D', 1, 0), u'\u4E2D');
    EXPECT_EQ(S_ValueChar(u'\u00DF', 1, 0), u'\u00DF');

    EXPECT_TRUE(IsDesktopApplication());
    EXPECT_FALSE(IsOstrevaApplication());
    EXPECT_EQ(IsAppRunning(u""), 1);
    EXPECT_EQ(IsAppRunning(u"TERVIXFILEHELPERLIBEX_TESTS"), 1);
    EXPECT_EQ(IsAppRunning(u"no-such-program-xyz"), 0);
}

TEST(TextHelpers, RemainingTimeTexts) {
    BSTRHolder text(u"old");
    GetFormattedTimeString(3725, 2048, &text.s);
    EXPECT_EQ(utf8(text.text()), utf8(helperlib::formatText(helperlib::builtinText(102), {1, 2, 5, 2})));
    EXPECT_EQ(utf8(text.text()), "还需约 1 小时 2 分 5 秒，速度为 2 kbps");
    GetFormattedTimeString(125, 4096, &text.s);
    EXPECT_EQ(utf8(text.text()), "还需约 2 分 5 秒，速度为 4 kbps");
    GetFormattedTimeString(59, 1023, &text.s);
    EXPECT_EQ(utf8(text.text()), "还需约 59 秒，速度为 0 kbps");
    GetFormattedTimeString(0, 2048, &text.s);
    EXPECT_EQ(text.text(), u"");
    GetFormattedTimeString(-5, 2048, &text.s);
    EXPECT_EQ(text.text(), u"");
}

} // namespace

namespace {

// A settings file damaged while the library runs: the first write that meets it fails and says
// so in the debug log, once; the file stays as it is.
TEST(SettingsProblems, ADamagedSettingsFileIsLoggedOnceAndKept) {
    gnrtest::TempDir dir;
    const std::filesystem::path file = dir / "config" / "velk" / "settings.json";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file)
        << R"({"keys": {"SOFTWARE\\VELK\\Tervix Online\\": {"DebugLog": {"type": "dword", "data": 1}}}})";
    if (!helpertest::inChild({{"TMPDIR", dir.path().string()},
                              {"VELK_OS_DIR_DONOTUSE", ""},
                              {"XDG_CONFIG_HOME", (dir / "config").string()},
                              {"T_DIR", dir.path().string()}}))
        return;
    TervixFileHelperLibEx::WriteToLog(u"started", true, false);
    const std::filesystem::path store =
        std::filesystem::path(helpertest::childValue("T_DIR")) / "config" / "velk" / "settings.json";
    std::ofstream(store, std::ios::trunc) << "{damaged";
    EXPECT_FALSE(settingsstore::writeDword("Software\\VELK", "A", 1));
    EXPECT_FALSE(settingsstore::writeString("Software\\VELK", "B", "x"));
    const std::string log = helpertest::readLogText(helperlib::debugLogPath()).value_or("");
    const std::string message = "Settings file " + store.string() + " is not valid JSON";
    const std::size_t first = log.find(message);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(message, first + 1), std::string::npos) << log;
    std::ifstream in(store);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{damaged");
}

} // namespace
