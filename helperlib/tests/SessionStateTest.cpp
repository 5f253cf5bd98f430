/*
 * Drives the session-state calls and the companion they start from child processes, so that
 * folders, environment and companion are a test's own. Each body first calls `inSessionChild`,
 * which lays out the folders and the machine store and goes on in the child; where it answers
 * false, the test returns or, in the last test, inspects what the child left. The fake companion
 * appends its start and its arguments to a record file, and comparing that file whole shows both
 * what was sent and that nothing was sent twice. Stored values are also read and altered directly
 * in the settings store, past the calls under test.
 */
#include <TervixFileHelperLibEx/Encrypt.h>
#include <TervixFileHelperLibEx/SessionState.h>

#include "ChildProcess.h"
#include "DebugLogReader.h"
#include "ScriptedUI.h"
#include "gnrtest/TempDir.h"
#include "helperlib/util/ProtectionKey.h"
#include "helperlib/util/Settings.h"
#include "helperlib/web/Credentials.h"
#include "helperlib/web/ProxyDialog.h"

#include <companion/Companion.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace testseams {
std::filesystem::path settingsMachineStorePath();
} // namespace testseams

// The machine-wide store of a test's child, else the fixed one.
std::filesystem::path testseams::settingsMachineStorePath() {
    // Read anew at each call, so the variable set for the child decides there, while a process
    // without it keeps the fixed path.
    const char* store = std::getenv("HELPERLIB_MACHINE_STORE");
    return store != nullptr ? std::filesystem::path(store) : std::filesystem::path("/etc/velk/settings.json");
}

using namespace TervixFileHelperLibEx;
using helpertest::childValue;

namespace {

// Ends in a backslash like the names in the store. "Perform Check" is not here but in the
// "Settings\" key below it, as the machine store written further down shows.
constexpr const char* CONNECTION_KEY = "Software\\VELK\\Tervix Connection\\";

// A missing file gives an empty string, so comparing a record that was not written fails as a
// plain mismatch instead of throwing.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A child with folders of its own, the fake companion as the shared companion program (unless
// `withCompanion` is false), a short bound and "Perform Check" as given (none when negative).
bool inSessionChild(const gnrtest::TempDir& dir, bool withCompanion = true, int performCheck = -1) {
    // The folders have to exist before the files below are written: neither `copy_file` nor
    // `ofstream` creates a parent folder.
    std::filesystem::create_directories(dir / "tmp");
    // The XDG rules want the runtime folder open to its owner alone, hence the mode set on it.
    std::filesystem::create_directories(dir / "run");
    ::chmod((dir / "run").c_str(), 0700);
    // `XDG_DATA_DIRS` below names "share", so this copy stands where a shared installation's
    // program would.
    if (withCompanion) {
        std::filesystem::create_directories(dir / "share" / "Tervix" / "bin");
        std::filesystem::copy_file(GNR_FAKE_COMPANION, dir / "share" / "Tervix" / "bin" / "TervixConnection");
    }
    // With `performCheck` 0 the text ends in "data": 0}}}}, closing the value, its key, "keys" and
    // the whole. The doubled backslashes are JSON escapes, so the key's name holds single ones.
    // The temporary stream closes at the end of the statement, before the child can read the file.
    std::ofstream(dir / "machine.json")
        << (performCheck < 0
                ? std::string(R"({"keys": {}})")
                : R"({"keys": {"Software\\VELK\\Tervix Connection\\Settings\\": {"Perform Check": {"type": "dword", "data": )" +
                      std::to_string(performCheck) + "}}}}");
    // Each folder a call may write to is led into `dir`. `T_DIR` hands the body the folder where
    // these files lie; the bodies look for the record there and not below their own `dir`.
    return helpertest::inChild({{"TMPDIR", (dir / "tmp").string()},
                                {"XDG_CONFIG_HOME", (dir / "config").string()},
                                {"XDG_DATA_HOME", (dir / "data").string()},
                                {"XDG_DATA_DIRS", (dir / "share").string()},
                                {"XDG_RUNTIME_DIR", (dir / "run").string()},
                                {"HELPERLIB_MACHINE_STORE", (dir / "machine.json").string()},
                                {"FAKE_COMPANION_RECORD", (dir / "record.txt").string()},
                                {"FAKE_COMPANION_IDLE_MS", "1500"},
                                {"VELK_OS_DIR_DONOTUSE", ""},
                                {"T_DIR", dir.path().string()}});
}

// The three texts in the order of `ReadSessionState`'s outputs; a null output becomes an empty
// text.
struct SignIn {
    bool ok;
    std::u16string first, second, third;
};

// Reads the stored sign-in and copies the strings before freeing them, so the result outlives
// them. Starting from null lets a refused read be told by its outputs, and `SysFreeString` takes
// null.
SignIn read() {
    BSTR a = nullptr, b = nullptr, c = nullptr;
    const bool ok = ReadSessionState(&a, &b, &c);
    SignIn s{ok, a ? a : u"", b ? b : u"", c ? c : u""};
    // The first output is set exactly when the call succeeds; a refused read must not hand out a
    // string.
    EXPECT_EQ(ok, a != nullptr);
    SysFreeString(a);
    SysFreeString(b);
    SysFreeString(c);
    return s;
}

// The host's name as the companion is given it: two lower-case digits a byte, the closing zero
// included, so "Te" would become "546500". The literal has to match the name under which these
// tests run.
std::string hostNameHex() {
    std::string hex;
    char digits[3];
    std::string name = "TervixFileHelperLibEx_session_tests";
    // Unsigned, since a negative `char` would be widened with its sign and print as eight digits,
    // of which the buffer keeps two wrong ones.
    for (unsigned char ch : name + std::string(1, '\0')) {
        std::snprintf(digits, sizeof digits, "%02x", ch);
        hex += digits;
    }
    return hex;
}

TEST(SessionState, SaveReadClearAndOneMonitorStart) {
    gnrtest::TempDir dir;
    if (!inSessionChild(dir))
        return;
    const std::filesystem::path record = std::filesystem::path(childValue("T_DIR")) / "record.txt";
    // Nothing is stored yet, so the read has to fail and not give three empty texts as a success.
    EXPECT_FALSE(read().ok);
    ASSERT_TRUE(SaveSessionState(u"someone", u"pässwörd-中文", u"https://portal.example/"));
    SignIn s = read();
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.first, u"someone");
    EXPECT_EQ(s.second, u"pässwörd-中文");
    EXPECT_EQ(s.third, u"https://portal.example/");
    // The second save replaces the first sign-in whole. The record below still shows one start for
    // both, since the companion runs on from the first.
    ASSERT_TRUE(SaveSessionState(u"a", u"b", u"c"));
    EXPECT_EQ(read().second, u"b");
    // One start, with 999 and the host's name.
    EXPECT_EQ(readFile(record), "start\nTervixConnection 999 " + hostNameHex() + "\n");

    // An empty text clears the stored sign-in.
    EXPECT_FALSE(SaveSessionState(u"a", u"", u"c"));
    // The value itself is gone from the store, not merely refused on reading.
    EXPECT_FALSE(settingsstore::readBinary(settingsstore::Hive::CurrentUser, CONNECTION_KEY, "Session State"));
    EXPECT_FALSE(read().ok);
    // The bar separates the stored texts: "a|b", "b", "c" would read back as "a", "b", "b". Such a
    // text is refused and leaves no sign-in.
    EXPECT_FALSE(SaveSessionState(u"a|b", u"b", u"c"));
    EXPECT_FALSE(read().ok);
    // One missing output is enough for the read to be refused.
    BSTR x = nullptr;
    EXPECT_FALSE(ReadSessionState(&x, &x, nullptr));
    EXPECT_EQ(readFile(record), "start\nTervixConnection 999 " + hostNameHex() + "\n");
}

TEST(SessionState, StoredTextsNeedTheirThirdBar) {
    gnrtest::TempDir dir;
    if (!inSessionChild(dir, false))
        return;
    // The save below succeeds without a companion too; the low bound keeps it from waiting long
    // for one.
    ASSERT_TRUE(settingsstore::writeDword(CONNECTION_KEY, "Companion Wait", 200));
    ASSERT_TRUE(SaveSessionState(u"a", u"b", u"c"));
    // Dereferenced without a test, which holds because the save before it was asserted.
    const std::vector<std::uint8_t> good =
        *settingsstore::readBinary(settingsstore::Hive::CurrentUser, CONNECTION_KEY, "Session State");
    // Records of "a|b|c" (no third bar) and "a||c|" (an empty text) are refused.
    for (const char16_t* text : {u"a|b|c", u"a||c|"}) {
        VARIANT record;
        ASSERT_EQ(EncryptString(u"{6D1C3F0A-52B7-4E8D-9A41-0C7E2B95F3D6}", text, &record), S_OK);
        // The record is a byte array inside the VARIANT, its length the first bound's `cElements`.
        // The bytes are copied into the store before `VariantClear` frees them.
        const auto* data = static_cast<const std::uint8_t*>(record.parray->pvData);
        settingsstore::writeBinary(CONNECTION_KEY, "Session State",
                                   std::vector<std::uint8_t>(data, data + record.parray->rgsabound[0].cElements));
        VariantClear(&record);
        EXPECT_FALSE(read().ok);
    }
    // An altered record counts as absent.
    std::vector<std::uint8_t> altered = good;
    // One flipped bit inside the record is enough to have it refused.
    altered[20] ^= 1;
    settingsstore::writeBinary(CONNECTION_KEY, "Session State", altered);
    EXPECT_FALSE(read().ok);
    // The untouched bytes read again, which pins the refusal on the flipped bit and shows that a
    // refused read does not spoil later ones.
    settingsstore::writeBinary(CONNECTION_KEY, "Session State", good);
    EXPECT_TRUE(read().ok);
}

TEST(SessionState, ChecksOffClearTheSignInWithoutStarting) {
    gnrtest::TempDir dir;
    if (!inSessionChild(dir, true, 0))
        return;
    const std::filesystem::path record = std::filesystem::path(childValue("T_DIR")) / "record.txt";
    // The save still answers true although its sign-in is gone by the next line: true does not
    // promise that a read will succeed.
    ASSERT_TRUE(SaveSessionState(u"a", u"b", u"c")); // its monitor start clears it at once
    EXPECT_FALSE(read().ok);
    EXPECT_EQ(settingsstore::readDword(settingsstore::Hive::CurrentUser, CONNECTION_KEY, "Connection Status"), 0u);
    // 1 tells that no monitor was started; with checks on and a companion present the call answers
    // 0.
    EXPECT_EQ(StartTervixOnlineSessionMonitor(5), 1);
    // The companion writes "start" as soon as it runs, so a missing record proves that neither the
    // save nor the monitor call launched it.
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_TRUE(NotifyTervixConnection(true));
    RefreshConnectionMonitor();
    EXPECT_TRUE(NotifyTervixConnection(false));
    // One start serves the three calls, whose lines follow in call order. Nothing follows the
    // number here, unlike the monitor's line with the host's name.
    EXPECT_EQ(readFile(record), "start\nTervixConnection 980 \nTervixConnection 998 \nTervixConnection 990 \n");
}

TEST(SessionState, WithoutACompanionTheCallsEndWithinTheBound) {
    gnrtest::TempDir dir;
    if (!inSessionChild(dir, false))
        return;
    ASSERT_TRUE(settingsstore::writeDword(CONNECTION_KEY, "Companion Wait", 300));
    // A steady clock, so that setting the system time cannot upset the measure. The bound of 3
    // seconds covers the three calls together.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StartTervixOnlineSessionMonitor(7), 1);
    EXPECT_FALSE(NotifyTervixConnection(false));
    RefreshConnectionMonitor();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(SessionState, TheStatusTextReachesTheBlock) {
    gnrtest::TempDir dir;
    if (!inSessionChild(dir))
        return;
    const std::filesystem::path record = std::filesystem::path(childValue("T_DIR")) / "record.txt";
    ::shm_unlink(companion::statusBlockName().c_str());
    // 128 characters of two bytes each fill the block to its last byte, so there is no room for a
    // closing zero. The text is set before the monitor starts and has to reach the block
    // nevertheless.
    SetAfCoreStatus(std::u16string(128, u'\u00E9').c_str());
    EXPECT_EQ(StartTervixOnlineSessionMonitor(42), 0);
    EXPECT_EQ(readFile(record), "start\nTervixConnection 42 " + hostNameHex() + "\n");
    const int fd = ::shm_open(companion::statusBlockName().c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    // Filled with question marks first, so bytes that were not read show in the comparison.
    std::string bytes(companion::STATUS_BLOCK_SIZE, '?');
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    std::string expected;
    // The length is given because the second byte is zero, at which a plain literal would end:
    // U+00E9 is E9 00 in UTF-16LE.
    for (int i = 0; i < 128; ++i)
        expected += std::string("\xE9\0", 2);
    EXPECT_EQ(bytes, expected);
    SetAfCoreStatus(nullptr);
    ::shm_unlink(companion::statusBlockName().c_str());
}

TEST(SessionStateConcurrency, TwoSavesAtOnceStartTheMonitorOnce) {
    gnrtest::TempDir dir;
    if (!inSessionChild(dir))
        return;
    const std::filesystem::path record = std::filesystem::path(childValue("T_DIR")) / "record.txt";
    std::atomic<bool> go{false};
    // Both threads spin until `go` is set, after both have been created, so that their saves
    // overlap as closely as possible.
    auto save = [&](const char16_t* user) {
        while (!go.load()) {
        }
        EXPECT_TRUE(SaveSessionState(user, u"secret", u"https://portal.example/"));
    };
    std::thread a(save, u"first"), b(save, u"second");
    go = true;
    a.join();
    b.join();
    EXPECT_EQ(readFile(record), "start\nTervixConnection 999 " + hostNameHex() + "\n");
    const SignIn s = read();
    EXPECT_TRUE(s.ok);
    // Either save may come last, but the stored sign-in is one of them whole and readable.
    EXPECT_TRUE(s.first == u"first" || s.first == u"second");
}

// No file below the test's configuration, data and temporary folders holds the password.
TEST(SecretsAtRest, NoPlainPasswordInAnyFile) {
    gnrtest::TempDir dir;
    // False comes back once the child has finished, so this branch inspects its files. The child
    // skips it and runs the part after the `return`.
    if (!inSessionChild(dir)) {
        const std::u16string password = u"S3cr3t-π";
        const std::string utf8 = win32compat::toUTF8(password);
        // The same text as it lies in memory, two bytes a unit, to find copies written without
        // conversion to UTF-8.
        const std::string utf16(reinterpret_cast<const char*>(password.data()), password.size() * 2);
        std::size_t files = 0;
        bool sawLog = false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            if (!entry.is_regular_file())
                continue;
            ++files;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(bytes.find(utf8), std::string::npos) << entry.path();
            EXPECT_EQ(bytes.find(utf16), std::string::npos) << entry.path();
            if (entry.path().filename().string().rfind("DebugLog-", 0) == 0) {
                sawLog = true;
                const std::optional<std::string> text = helpertest::readLogText(entry.path());
                ASSERT_TRUE(text);
                // Both messages must be there: credentials were first asked for and later taken
                // from the store, so the scan covers both ways through the code.
                EXPECT_NE(text->find("Asking user for credentials...\r\n"), std::string::npos);
                EXPECT_NE(text->find("Retrieving credentials from registry...\r\n"), std::string::npos);
            }
        }
        EXPECT_TRUE(sawLog);
        // The count keeps the search from passing merely because the child wrote nothing.
        EXPECT_GE(files, 4u); // the store, the key, the log and the companion's record
        return;
    }
    ASSERT_TRUE(settingsstore::writeDword("SOFTWARE\\VELK\\Tervix Online", "DebugLog", 1));
    ASSERT_TRUE(SaveSessionState(u"someone", u"S3cr3t-π", u"https://portal.example/"));
    EXPECT_EQ(read().second, u"S3cr3t-π");
    helperlibtest::ScriptedProvider ui;
    ui.script = [](helperlibtest::ScriptedDialog& d) {
        d.type(CProxyDialog::IDC_USER_NAME, u"someone");
        d.type(CProxyDialog::IDC_PASSWORD, u"S3cr3t-π");
        d.click(IDOK);
    };
    std::atomic<bool> proxyFlag{false}, serverFlag{false};
    CCredentials credentials(helperlib::CALLER_KEY, proxyFlag, serverFlag);
    // Two rounds over proxy and server. The first round asks once for each, the second is answered
    // from what was stored, hence two dialogs for four calls.
    for (bool proxy : {true, false, true, false}) {
        BSTR user = nullptr, password = nullptr;
        ASSERT_TRUE(credentials.GetCredentials(proxy, u"host", &user, &password));
        EXPECT_EQ(std::u16string(password), u"S3cr3t-π");
        SysFreeString(user);
        SysFreeString(password);
    }
    EXPECT_EQ(ui.dialogs.size(), 2u);
}

} // namespace
