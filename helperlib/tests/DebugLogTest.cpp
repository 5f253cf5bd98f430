/*
 * Checks when the debug log is written, its exact bytes, and what it refuses to write to. Each
 * test stores the DebugLog switch in a settings file and then calls inChild, so that the logging
 * happens in a child process that reads this file through its environment. The parent leaves after
 * that call; the child runs the same body from the top.
 */
#include <TervixFileHelperLibEx/Utilities.h>

#include "ChildProcess.h"
#include "DebugLogReader.h"
#include "helperlib/util/DebugLog.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using helpertest::childValue;
using helpertest::inChild;
using TervixFileHelperLibEx::WriteToLog;

namespace {

// debugLog goes into the JSON as it stands, so callers pass a complete value object. The stream is
// a temporary that closes at the end of its statement, so the file is complete before a child
// starts.
void writeStore(const std::filesystem::path& config, const std::string& debugLog) {
    std::filesystem::create_directories(config / "velk");
    std::ofstream(config / "velk" / "settings.json")
        << R"({"keys": {"SOFTWARE\\VELK\\Tervix Online\\": {"DebugLog": )" + debugLog + "}}}";
}

// T_DIR is needed because the child builds a TempDir of its own when it runs the body again; only
// the variable tells it the parent's folder.
helpertest::Environment logEnv(const gnrtest::TempDir& dir) {
    return {{"TMPDIR", dir.path().string()},
            {"VELK_OS_DIR_DONOTUSE", ""},
            {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"T_DIR", dir.path().string()}};
}

TEST(DebugLog, OffWithoutTheSwitchOrWithAValueOfAnotherType) {
    for (const char* value : {"", R"({"type": "sz", "data": "1"})", R"({"type": "dword", "data": 0})"}) {
        gnrtest::TempDir dir;
        // The empty string stands for having no settings file.
        if (value[0] != 0)
            writeStore(dir / "config", value);
        // The parent goes on to the next value. A child starts the loop over and returns in its
        // first round, so the value it tests is the one in the parent's settings file, not the one
        // in its own loop variable.
        if (!inChild(logEnv(dir)))
            continue;
        WriteToLog(u"x", true, false);
        EXPECT_FALSE(std::filesystem::exists(helperlib::debugLogPath())) << value;
        return;
    }
}

TEST(DebugLog, ExactBytesOfEntries) {
    gnrtest::TempDir dir;
    writeStore(dir / "config", R"({"type": "dword", "data": 1})");
    if (!inChild(logEnv(dir)))
        return;
    const std::string path = helperlib::debugLogPath();
    EXPECT_EQ(path,
              childValue("T_DIR") + "/DebugLog-" + std::to_string(::getpid()) + "-TervixFileHelperLibEx_tests.log");
    // Trailing blanks are dropped and a line end is added: three code units, 6 bytes.
    WriteToLog(u"x  ", true, false);
    EXPECT_EQ(helpertest::readLogBytes(path), std::string("x\0\r\0\n\0", 6));
    // Text that looks like a format is written as it stands, and without the second argument no
    // line end follows.
    WriteToLog(u"100%d\u4E2D", false, false);
    // A null text adds nothing to the file.
    WriteToLog(nullptr, false, false);
    // 6 bytes from before, 10 for the five ASCII characters and 2 for U+4E2D, low byte first, make
    // 18. The literal is split because a digit after \0 would become part of the octal escape.
    EXPECT_EQ(helpertest::readLogBytes(path), std::string("x\0\r\0\n\0"
                                                          "1\0"
                                                          "0\0"
                                                          "0\0"
                                                          "%\0"
                                                          "d\0"
                                                          "\x2D\x4E",
                                                          18));
}

TEST(DebugLog, TimeStampIsTheCLibraryDateForm) {
    gnrtest::TempDir dir;
    writeStore(dir / "config", R"({"type": "dword", "data": 1})");
    if (!inChild(logEnv(dir)))
        return;
    WriteToLog(u"y \t", true, true);
    // Python reads the UTF-16LE file and parses the stamp with the C locale's "%c".
    const std::string script = std::string(GNR_PYTHON3) +
                               " -c 'import sys,time,locale; locale.setlocale(locale.LC_ALL, \"C\");"
                               " t=open(sys.argv[1],\"rb\").read().decode(\"utf-16-le\");"
                               " assert t.endswith(\" : y\\r\\n\"), repr(t);"
                               " s=time.mktime(time.strptime(t[:-6], \"%c\"));"
                               " assert abs(s-time.time()) < 60, (t, s)' '" +
                               helperlib::debugLogPath() + "'";
    // The script cuts the 6 characters of " : y\r\n" off the end and allows the stamp to be up to
    // a minute from the present.
    EXPECT_EQ(std::system(script.c_str()), 0);
    const std::optional<std::string> text = helpertest::readLogText(helperlib::debugLogPath());
    ASSERT_TRUE(text);
    // A C locale date such as "Thu Jan  1 00:00:00 1970" has 24 characters, the day being padded;
    // " : " and "y\r\n" add 3 each.
    EXPECT_EQ(text->size(), 24u + 3 + 3);
}

TEST(DebugLog, NeverWritesThroughALinkAndTriesAgainLater) {
    gnrtest::TempDir dir;
    writeStore(dir / "config", R"({"type": "dword", "data": 1})");
    if (!inChild(logEnv(dir)))
        return;
    const std::string path = helperlib::debugLogPath();
    const std::filesystem::path target = std::filesystem::path(childValue("T_DIR")) / "target.txt";
    std::ofstream(target) << "precious";
    std::filesystem::create_symlink(target, path);
    WriteToLog(u"a", true, false);
    std::filesystem::remove(path);
    // A hard link is itself a regular file, so a check for symbolic links alone would let this
    // entry through to the target.
    std::filesystem::create_hard_link(target, path);
    WriteToLog(u"b", true, false);
    std::ifstream in(target);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "precious");
    std::filesystem::remove(path);
    // With the name free again the log is created, and only this entry is in it: the two refused
    // ones were dropped, not kept for later.
    WriteToLog(u"c", true, false);
    EXPECT_EQ(helpertest::readLogBytes(path), std::string("c\0\r\0\n\0", 6));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
}

// Anything at the log's name but a regular file of the user's is left alone, and a FIFO without a
// reader does not hold the entry (nor every other thread that logs).
TEST(DebugLog, RefusesAnythingButARegularFileOfTheUser) {
    gnrtest::TempDir dir;
    writeStore(dir / "config", R"({"type": "dword", "data": 1})");
    if (!inChild(logEnv(dir)))
        return;
    namespace fs = std::filesystem;
    const std::string path = helperlib::debugLogPath();
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> check;
    };
    // Shared by the steps of the second case: make opens it, check reads and closes it.
    int reader = -1;
    const Case cases[] = {
        {"FIFO without a reader", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         [&] { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path))); }},
        {"FIFO with a reader",
         [&] {
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
             // Without O_NONBLOCK, opening the reading end would wait for a writer that never
             // comes.
             reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
             ASSERT_GE(reader, 0);
         },
         [&] {
             char byte = 0;
             // 0 means that no writer has the FIFO open, -1 that there is nothing to read; 1 would
             // mean that a byte of the entry got in.
             EXPECT_LE(::read(reader, &byte, 1), 0);
             ::close(reader);
         }},
        {"folder", [&] { fs::create_directory(path); }, [&] { EXPECT_TRUE(fs::is_empty(path)); }},
        {"file of another user",
         [&] {
             std::ofstream(path) << "theirs";
             // Only root can give a file away. For other users, taking away the write permission
             // stands in for a file that is not theirs.
             if (::geteuid() == 0)
                 ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
             else
                 ASSERT_EQ(::chmod(path.c_str(), 0400), 0); // not ours to open for writing
         },
         [&] {
             std::ifstream in(path);
             EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "theirs");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        WriteToLog(u"a", true, false);
        c.check();
        // Frees the name for the next case; remove also takes the folder, as it is empty.
        fs::remove(path);
    }
    WriteToLog(u"c", true, false);
    EXPECT_EQ(helpertest::readLogBytes(path), std::string("c\0\r\0\n\0", 6));
}

} // namespace
