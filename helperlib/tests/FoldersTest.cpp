#include <TervixFileHelperLibEx/VelkOSDir.h>

#include "ChildProcess.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using helpertest::childValue;
using helpertest::inChild;

namespace {

std::string utf8(const char16_t* s) {
    return s == nullptr ? "<null>" : win32compat::toUTF8(s);
}
std::u16string wide(const std::string& s) {
    return win32compat::toUTF16(s);
}
std::string env(const char* name) {
    return childValue(name);
}

TEST(Folders, PathExamplesWithSlashes) {
    gnrtest::TempDir dir;
    if (!inChild({{"VELK_OS_DATADIR_LOCAL_DONOTUSE", ""}, {"T_DIR", dir.path().string()}}))
        return;
    const std::string local = env("T_DIR") + "/Local";
    ASSERT_TRUE(VelkOSDir::SetAppDataLocalDir(wide(local).c_str()));
    EXPECT_EQ(env("VELK_OS_DATADIR_LOCAL_DONOTUSE"), local + "/");
    std::u16string path;
    EXPECT_EQ(utf8(VelkOSDir::GetAppDataLocalDir(path, nullptr, false)), local);
    EXPECT_EQ(utf8(VelkOSDir::GetAppDataLocalDir(path, u"Foo/Bar", true)), local + "/Velk/Foo/Bar");
    EXPECT_EQ(utf8(VelkOSDir::GetAppDataLocalDir(path, u"\\velk\\Foo\\", true)), local + "/velk/Foo/");
    EXPECT_EQ(utf8(VelkOSDir::GetAppDataLocalDir(path, u"\\Velk\\Cache\\", false)), local + "/Velk/Cache/");
    EXPECT_EQ(utf8(VelkOSDir::GetAppDataLocalDir(path, u"/VELK/x", true)), local + "/VELK/x");
    EXPECT_EQ(utf8(path.c_str()), local + "/VELK/x");
    EXPECT_TRUE(std::filesystem::is_directory(local));
    // Resolved: a later setter answers true and changes nothing.
    EXPECT_TRUE(VelkOSDir::SetAppDataLocalDir(u"/nonexistent/elsewhere"));
    EXPECT_EQ(utf8(VelkOSDir::GetAppDataLocalDir(path, nullptr, false)), local);
    EXPECT_FALSE(std::filesystem::exists("/nonexistent/elsewhere"));
}

TEST(Folders, OverrideIsTakenVerbatimAndLeftAlone) {
    gnrtest::TempDir dir;
    if (!inChild({{"VELK_OS_DATADIR_LOCAL_DONOTUSE", dir.path().string()},
                  {"VELK_OS_DATADIR_MYDOCUMENTS_DONOTUSE", (dir / "missing").string()},
                  {"XDG_DOCUMENTS_DIR", (dir / "Docs").string()},
                  {"T_DIR", dir.path().string()}}))
        return;
    const std::string d = env("T_DIR");
    std::u16string path;
    EXPECT_EQ(utf8(VelkOSDir::GetAppDataLocalDir(path, u"a", false)), d + "/a");
    EXPECT_EQ(env("VELK_OS_DATADIR_LOCAL_DONOTUSE"), d);
    EXPECT_TRUE(VelkOSDir::SetAppDataLocalDir(u"/nonexistent"));
    EXPECT_EQ(utf8(VelkOSDir::GetAppDataLocalDir(path, nullptr, false)), d);
    // A variable that names no folder is overwritten by the answer.
    EXPECT_EQ(utf8(VelkOSDir::GetMyDocumentsDir(path, u"x", true)), d + "/Docs/Tervix/x");
    EXPECT_EQ(env("VELK_OS_DATADIR_MYDOCUMENTS_DONOTUSE"), d + "/Docs/");
}

TEST(Folders, SystemFoldersComeFromTheXdgVariables) {
    gnrtest::TempDir dir;
    if (!inChild({{"XDG_DATA_HOME", (dir / "data").string()},
                  {"XDG_CONFIG_HOME", (dir / "config").string()},
                  {"XDG_DATA_DIRS", (dir / "common").string() + ":/usr/share"},
                  {"XDG_DOCUMENTS_DIR", ""},
                  {"HOME", (dir / "home").string()},
                  {"T_DIR", dir.path().string()},
                  {"VELK_OS_DATADIR_LOCAL_DONOTUSE", ""},
                  {"VELK_OS_DATADIR_ROAMING_DONOTUSE", ""},
                  {"VELK_OS_DATADIR_COMMON_DONOTUSE", ""},
                  {"VELK_OS_DATADIR_MYDOCUMENTS_DONOTUSE", ""}})) {
        return;
    }
    const std::string d = env("T_DIR");
    std::filesystem::create_directories(d + "/config");
    std::ofstream(d + "/config/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    std::u16string path;
    EXPECT_EQ(utf8(VelkOSDir::GetAppDataLocalDir(path, u"", false)), d + "/data/");
    EXPECT_EQ(utf8(VelkOSDir::GetAppDataRoamingDir(path, u"p", true)), d + "/config/Velk/p");
    EXPECT_EQ(utf8(VelkOSDir::GetAppDataCommonDir(path, nullptr, false)), d + "/common");
    EXPECT_EQ(utf8(VelkOSDir::GetMyDocumentsDir(path, nullptr, true)), d + "/home/Dokumente/Tervix");
    EXPECT_EQ(env("VELK_OS_DATADIR_ROAMING_DONOTUSE"), d + "/config/");
    EXPECT_EQ(env("VELK_OS_DATADIR_COMMON_DONOTUSE"), d + "/common/");
}

} // namespace
