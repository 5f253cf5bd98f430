/*
 * Checks which temporary folder VelkOSDir reports, creates, marks and removes, and how its buffer
 * forms answer. The library works on process-wide state, namely environment variables and a folder
 * tied to process exit, so each test runs its real body in a child process started through inChild
 * with the variables from tempEnv. The parent either returns at once or, after the child has
 * ended, inspects what is left on disk. Paths travel to the child in variables, because its own
 * TempDir object is a different folder.
 */
#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "ChildProcess.h"
#include "helperlib/util/FileTree.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

using helpertest::childValue;
using helpertest::inChild;

namespace {

std::string utf8(const char16_t* s) {
    return s == nullptr ? "<null>" : win32compat::toUTF8(s);
}

// T_DIR repeats the system folder since the library rewrites the others: with a private folder in
// use, even TMPDIR names that folder, and the child would have nothing left to compare with.
helpertest::Environment tempEnv(const std::filesystem::path& system, const std::filesystem::path& config) {
    return {{"TMPDIR", system.string()},
            {"TMP", ""},
            {"TEMP", ""},
            {"VELK_OS_DIR_DONOTUSE", ""},
            {"XDG_CONFIG_HOME", config.string()},
            {"T_DIR", system.string()}};
}

bool hasMarker(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("ProcessID-", 0) == 0)
            return true;
    }
    return false;
}

// The first GetTempPathW call comes before SetTempPath on purpose. It fixes the system folder as
// the answer, so the later SetTempPath(nullptr, ...) returns true yet changes nothing.
TEST(TempPath, LazyDefaultIsTheSystemFolderWithoutMarker) {
    gnrtest::TempDir dir;
    if (!inChild(tempEnv(dir.path(), dir / "config")))
        return;
    const std::string system = childValue("T_DIR") + "/";
    EXPECT_EQ(utf8(VelkOSDir::GetTempPathW()), system);
    EXPECT_EQ(childValue("TMP"), system);
    EXPECT_EQ(childValue("TEMP"), system);
    EXPECT_EQ(childValue("VELK_OS_DIR_DONOTUSE"), system);
    EXPECT_FALSE(hasMarker(system));
    EXPECT_TRUE(VelkOSDir::SetTempPath(nullptr, false, false));
    EXPECT_EQ(utf8(VelkOSDir::GetTempPathW()), system);
    EXPECT_EQ(std::string(VelkOSDir::GetTempPathA()), system);
    EXPECT_EQ(utf8(VelkOSDir::GetOrrinTempFolder(1234).c_str()), system + "TervixOrrin1234");
}

// The same test body runs in three processes: the parent looks for leftovers, the child creates
// the folder, and the grandchild inherits it.
TEST(TempPath, PrivateFolderIsPrivateMarkedInheritedAndRemovedAtExit) {
    gnrtest::TempDir dir;
    if (!std::getenv("HELPERLIB_TEST_CHILD")) {
        inChild(tempEnv(dir.path(), dir / "config"));
        // The child's private folder went with it.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_NE(entry.path().filename().string().rfind("VLK", 0), 0u) << entry.path();
        return;
    }
    // This branch has to come before SetTempPath, as the grandchild must see what the library does
    // with an inherited folder alone.
    if (std::getenv("T_GRANDCHILD") != nullptr) {
        // Inherited: taken verbatim, nothing registered or marked.
        EXPECT_EQ(utf8(VelkOSDir::GetTempPathW()), childValue("VELK_OS_DIR_DONOTUSE"));
        EXPECT_EQ(childValue("VELK_OS_DIR_DONOTUSE"), childValue("T_PARENT_TEMP"));
        return;
    }
    ASSERT_TRUE(VelkOSDir::SetTempPath(nullptr, false, false));
    const std::string folder = utf8(VelkOSDir::GetTempPathW());
    const std::string system = childValue("T_DIR") + "/";
    ASSERT_EQ(folder.rfind(system + "VLK", 0), 0u) << folder;
    EXPECT_EQ(folder.back(), '/');
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "ProcessID-" + std::to_string(::getpid())));
    for (const char* name : {"VELK_OS_DIR_DONOTUSE", "TMP", "TEMP", "TMPDIR"})
        EXPECT_EQ(childValue(name), folder) << name;
    EXPECT_EQ(utf8(VelkOSDir::GetOrrinTempFolder(7).c_str()), folder + "TervixOrrin7");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    EXPECT_EQ(helpertest::runSelf({{"T_GRANDCHILD", "1"}, {"T_PARENT_TEMP", folder}},
                                  {std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()}),
              0);
    // The grandchild has exited by now; its exit must not take away a folder that belongs to this
    // process.
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(TempPath, DontDeleteTempKeyKeepsTheFolderUnregistered) {
    gnrtest::TempDir dir;
    if (!std::getenv("HELPERLIB_TEST_CHILD")) {
        // The settings file has to exist before the child starts. In the raw string each double
        // backslash is JSON escaping for a single one.
        std::filesystem::create_directories(dir / "config" / "velk");
        std::ofstream(dir / "config" / "velk" / "settings.json")
            << R"({"keys": {"SOFTWARE\\VELK\\DONTDELETETEMP": {}}})";
        inChild(tempEnv(dir.path(), dir / "config"));
        int kept = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            kept += entry.path().filename().string().rfind("VLK", 0) == 0 ? 1 : 0;
        EXPECT_EQ(kept, 1);
        return;
    }
    ASSERT_TRUE(VelkOSDir::SetTempPath(nullptr, false, false));
    EXPECT_FALSE(std::filesystem::exists(utf8(VelkOSDir::GetTempPathW()) + "ProcessID-" + std::to_string(::getpid())));
}

TEST(TempPath, BufferFormsCompareTheirOwnLengths) {
    gnrtest::TempDir dir;
    if (!inChild(tempEnv(dir.path(), dir / "config")))
        return;
    const std::string base = childValue("T_DIR") + "/";
    // Keeps 27 - base.size() from wrapping round in unsigned arithmetic.
    ASSERT_LT(base.size(), 28u);
    const std::string padded = base + std::string(27 - base.size(), 'x') + "\xC3\xA4"; // 28 characters, 29 bytes
    ASSERT_TRUE(VelkOSDir::SetTempPath(win32compat::toUTF16(padded).c_str(), true, false));
    const std::u16string folder = VelkOSDir::GetTempPathW();
    // The 28 characters plus the slash the library appends; in UTF-8 the same folder takes 30
    // bytes.
    ASSERT_EQ(folder.size(), 29u);

    WCHAR wbuffer[40];
    std::fill(std::begin(wbuffer), std::end(wbuffer), u'#');
    // A buffer that is too small yields the size needed with the terminator, 29 + 1 = 30; one that
    // fits yields the length without it, 29.
    EXPECT_EQ(VelkOSDir::GetTempPathW(5, wbuffer), 30u);
    EXPECT_EQ(wbuffer[0], u'#');
    EXPECT_EQ(VelkOSDir::GetTempPathW(29, wbuffer), 30u);
    EXPECT_EQ(VelkOSDir::GetTempPathW(30, wbuffer), 29u);
    EXPECT_EQ(std::u16string(wbuffer), folder);

    // UTF-8 is one byte longer: a buffer between the two lengths gets nothing.
    char buffer[40];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    EXPECT_EQ(VelkOSDir::GetTempPathA(30, buffer), 31u);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(buffer[30], '#');
    EXPECT_EQ(VelkOSDir::GetTempPathA(31, buffer), 30u);
    EXPECT_EQ(std::string(buffer), win32compat::toUTF8(folder));
}

TEST(TempPath, ThirtyCharacterFolderAndBufferOfFive) {
    gnrtest::TempDir dir;
    if (!inChild(tempEnv(dir.path(), dir / "config")))
        return;
    const std::string base = childValue("T_DIR") + "/";
    ASSERT_LT(base.size(), 29u);
    // Already ends in a slash, so the length stays 30 and the call below asks for 31.
    const std::string thirty = base + std::string(29 - base.size(), 'y') + "/";
    ASSERT_TRUE(VelkOSDir::SetTempPath(win32compat::toUTF16(thirty).c_str(), true, true));
    WCHAR buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(VelkOSDir::GetTempPathW(5, buffer), 31u);
    for (WCHAR c : buffer)
        EXPECT_EQ(c, u'#');
}

} // namespace
