/*
 * Checks the file helpers on real trees in temporary folders: existence, sizes, unique folder
 * names, deletion and search. Links out of the tree or back into it show whether a helper follows
 * them.
 */
#include <TervixFileHelperLibEx/Utilities.h>

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace TervixFileHelperLibEx;

namespace {

std::u16string wide(const std::filesystem::path& p) {
    return win32compat::toUTF16(p.string());
}

void touch(const std::filesystem::path& p, const std::string& text = "x") {
    std::ofstream(p) << text;
}

TEST(FileHelpers, ExistenceSizeAndUniqueNames) {
    gnrtest::TempDir dir;
    touch(dir / "f.txt", "12345");
    std::filesystem::create_directory(dir / "pkg");
    std::filesystem::create_directory(dir / "pkg1");
    EXPECT_TRUE(FileExists(wide(dir / "f.txt").c_str()));
    EXPECT_FALSE(FileExists(wide(dir / "pkg").c_str()));
    EXPECT_TRUE(DirectoryExists(wide(dir / "pkg").c_str()));
    EXPECT_FALSE(DirectoryExists(wide(dir / "f.txt").c_str()));
    EXPECT_FALSE(FileExists(nullptr));
    EXPECT_EQ(FileSize64(wide(dir / "f.txt").c_str()), 5);
    // Folders and missing paths both give 0, so the size alone does not tell them from an empty
    // file.
    EXPECT_EQ(FileSize64(wide(dir / "pkg").c_str()), 0);
    EXPECT_EQ(FileSize64(wide(dir / "missing").c_str()), 0);

    BSTR name = SysAllocString(wide(dir / "pkg").c_str());
    // Counting starts at the second argument: pkg and pkg1 are taken, so the result is pkg2. The
    // string is passed by address and may be replaced, so the caller frees what it holds
    // afterwards.
    GetUniqueDirectoryName(&name, 1);
    EXPECT_EQ(std::u16string(name), wide(dir / "pkg2"));
    SysFreeString(name);
    name = SysAllocString(wide(dir / "none").c_str());
    GetUniqueDirectoryName(&name, 1);
    // A name that is still free comes back without a number.
    EXPECT_EQ(std::u16string(name), wide(dir / "none"));
    SysFreeString(name);
}

TEST(FileHelpers, DeleteDirectoryNeverFollowsLinks) {
    gnrtest::TempDir dir;
    // Lies outside the tree to delete; keep.txt would be lost if either link were followed.
    const auto sentinel = dir / "sentinel";
    std::filesystem::create_directory(sentinel);
    touch(sentinel / "keep.txt");
    const auto tree = dir / "tree";
    std::filesystem::create_directories(tree / "ro" / "deeper");
    touch(tree / "ro" / "deeper" / "a.txt");
    touch(tree / "ro" / "b.txt");
    std::filesystem::create_directory_symlink(sentinel, tree / "link");
    std::filesystem::create_symlink(sentinel / "keep.txt", tree / "filelink");
    ::chmod((tree / "ro" / "b.txt").c_str(), 0444);
    ::chmod((tree / "ro").c_str(), 0555);

    // Nonzero means success. Removing an entry needs write permission on its folder, which "ro"
    // lacks, so for an ordinary user the deletion has to restore that first.
    EXPECT_NE(DeleteDirectory(wide(tree).c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(tree));
    EXPECT_TRUE(std::filesystem::exists(sentinel / "keep.txt"));

    // A link to a folder is not a folder to delete.
    std::filesystem::create_directory_symlink(sentinel, dir / "alias");
    EXPECT_EQ(DeleteDirectory(wide(dir / "alias").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(sentinel / "keep.txt"));
    EXPECT_EQ(DeleteDirectory(wide(dir / "missing").c_str()), 0);
}

TEST(FileHelpers, FindFileInDirectoryKeepsTheTopMatchAndSurvivesCycles) {
    // Either listing order ends with the top folder's match: found first, it ends the listing;
    // found after the subfolder, it replaces the subfolder's.
    for (const char* subName : {"0sub", "zsub"}) {
        // "0sub" sorts before top.msd and "zsub" after it, though the real listing order is up to
        // the file system.
        gnrtest::TempDir dir;
        std::filesystem::create_directory(dir / subName);
        touch(dir / subName / "inner.MSD");
        touch(dir / "top.msd");
        touch(dir / "other.txt");
        // Leads back to the top folder, so a search that followed it would go round in circles.
        std::filesystem::create_directory_symlink(dir.path(), dir / subName / "cycle");
        BSTR found = nullptr;
        // The pattern is in capitals and top.msd is not: case does not matter.
        EXPECT_TRUE(FindFileInDirectory(wide(dir.path()).c_str(), u".MSD", &found));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(std::u16string(found), wide(dir / "top.msd")) << subName;
        SysFreeString(found);
    }
    gnrtest::TempDir empty;
    BSTR found = nullptr;
    // Finding nothing is still a success; only the pointer, left null, tells the difference.
    EXPECT_TRUE(FindFileInDirectory(wide(empty.path()).c_str(), u".msd", &found));
    EXPECT_EQ(found, nullptr);
}

} // namespace
