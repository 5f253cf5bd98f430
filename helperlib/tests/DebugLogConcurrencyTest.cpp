/*
 * Checks that two threads logging at once, from the very first entry on, lose and mix nothing. The
 * body runs in a child process, whose environment points at the settings that switch the log on.
 */
#include <TervixFileHelperLibEx/Utilities.h>

#include "ChildProcess.h"
#include "DebugLogReader.h"
#include "helperlib/util/DebugLog.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

TEST(DebugLogConcurrency, TwoThreadsWritingTheFirstEntriesMakeOneFileOfWholeEntries) {
    gnrtest::TempDir dir;
    std::filesystem::create_directories(dir / "config" / "velk");
    std::ofstream(dir / "config" / "velk" / "settings.json")
        << R"({"keys": {"SOFTWARE\\VELK\\Tervix Online": {"DebugLog": {"type": "dword", "data": 1}}}})";
    if (!helpertest::inChild({{"TMPDIR", dir.path().string()},
                              {"VELK_OS_DIR_DONOTUSE", ""},
                              {"XDG_CONFIG_HOME", (dir / "config").string()}}))
        return;
    constexpr int ENTRIES = 200;
    auto writer = [](char16_t tag) {
        // Forty equal letters, so two entries written into each other show up as a line with both.
        const std::u16string entry = std::u16string(40, tag);
        for (int i = 0; i < ENTRIES; ++i)
            TervixFileHelperLibEx::WriteToLog(entry.c_str(), true, false);
    };
    std::thread a(writer, u'a');
    std::thread b(writer, u'b');
    a.join();
    b.join();
    const std::optional<std::string> text = helpertest::readLogText(helperlib::debugLogPath());
    ASSERT_TRUE(text);
    std::istringstream lines(*text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // getline removes the "\n" and leaves the "\r" of the line end.
        ASSERT_TRUE(line == std::string(40, 'a') + "\r" || line == std::string(40, 'b') + "\r") << line;
    }
    // 400 lines: an entry lost while the file was being created would be missing here.
    EXPECT_EQ(count, 2 * ENTRIES);
}

} // namespace
