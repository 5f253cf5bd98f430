#include <gtest/gtest.h>

#include "SetupFixture.h"

#include "PathUtils.h"
#include "PayloadUnpack.h"
#include "Runtime.h"
#include "SelfExtractor.h"

#include "setupruntime/Text.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace setuptest {
namespace {

using namespace setup;
using setupruntime::toUTF16;
using setupruntime::toUTF8;

TEST(SetupPaths, FileNamePartAndStripFileName) {
    struct Case {
        std::u16string path, name, folder;
    };
    for (const Case& c : std::vector<Case>{{u"/a/b/c.txt", u"c.txt", u"/a/b"},
                                           {u"a\\b.txt", u"b.txt", u"a"},
                                           {u"C:x.txt", u"x.txt", u"C:"},
                                           {u"plain", u"plain", u""},
                                           {u"/dir/", u"", u"/dir"}}) {
        SCOPED_TRACE(toUTF8(c.path));
        EXPECT_EQ(FileNamePart(c.path), c.name);
        std::u16string folder = c.path;
        StripFileName(folder);
        EXPECT_EQ(folder, c.folder);
    }
    std::u16string path = u"/x";
    AppendBackslash(path);
    AppendBackslash(path);
    EXPECT_EQ(path, u"/x/");
}

TEST(SetupPaths, CreateDirectoryPathAndDeleteFolderTree) {
    gnrtest::TempDir dir;
    const fs::path tree = dir / "tree";
    // The folders above exist: "already exists" is the last failure of the walk.
    EXPECT_EQ(CreateDirectoryPath(toUTF16((tree / "a/b").string())), EEXIST);
    EXPECT_TRUE(FolderExists(toUTF16((tree / "a/b").string())));
    writeFile(tree / "file", "");
    EXPECT_EQ(CreateDirectoryPath(toUTF16((tree / "file/c/d").string())), ENOTDIR);
    // A read-only file in a read-only folder, and links to a file and a folder outside.
    writeFile(tree / "a/ro.txt", "x");
    fs::permissions(tree / "a/ro.txt", fs::perms::owner_read);
    const fs::path outside = dir / "outside";
    writeFile(outside / "keep.txt", "keep");
    fs::create_directory_symlink(outside, tree / "a/b/folder-link");
    fs::create_symlink(outside / "keep.txt", tree / "file-link");
    fs::permissions(tree / "a", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(PathExists(toUTF16((tree / "file-link").string())));
    EXPECT_EQ(DeleteFolderTree(toUTF16(tree.string() + "/")), 0);
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(readFile(outside / "keep.txt"), "keep");
}

TEST(SetupExit, CodesReduceToAByte) {
    EXPECT_EQ(exitStatus(-1), 255);
    EXPECT_EQ(exitStatus(-2), 254);
    EXPECT_EQ(exitStatus(-3), 253);
    EXPECT_EQ(exitStatus(2), 2);
    EXPECT_EQ(exitStatus(0), 0);
}

TEST(SetupOverlay, RuntimeArchiveSearch) {
    gnrtest::TempDir dir;
    const std::string runtime = readFile(SETUP_SCRIPTED_RUNTIME);
    struct Case {
        const char* name;
        std::size_t filler;
        bool found;
    };
    for (const Case& c : std::vector<Case>{{"at the start", 0, true},
                                           {"straddling", 32768 - 7, true},
                                           {"far behind", 3 * 32768 + 5, true},
                                           {"none", 0, false}}) {
        SCOPED_TRACE(c.name);
        const fs::path package = dir / "package";
        writePackage(package, {.payload = "payload",
                               .filler = std::string(c.filler, '\0'),
                               .runtime = c.found ? runtime : std::string(100, 'x')});
        const int fd = ::open(package.c_str(), O_RDONLY);
        setupruntime::OverlayHeader header;
        ASSERT_TRUE(ReadOverlayHeader(fd, header));
        std::uint64_t position = 0;
        EXPECT_EQ(FindRuntimeArchive(fd, header, position), c.found);
        if (c.found) {
            EXPECT_EQ(position, header.searchStart() + c.filler);
        }
        ::close(fd);
    }
}

// The tests' runtime loaded into this process, with a log and a script of its own.
class SetupRuntimeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sDir = new gnrtest::TempDir;
        writeFile(*sDir / "script.txt", "dialog dlgstdpwd set 5 " + std::string(400, 'p') +
                                            "; cmd 0\n"
                                            "dialog dlgstdpwd cmd 1\n");
        ::setenv("SETUP_RUNTIME_SCRIPT", (*sDir / "script.txt").c_str(), 1);
        ::setenv("SETUP_RUNTIME_LOG", (*sDir / "log.txt").c_str(), 1);
        sModule = ::dlopen(SETUP_SCRIPTED_PBCORE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(sModule, nullptr) << ::dlerror();
        ASSERT_TRUE(bindCore(sModule, core()));
    }
    static void TearDownTestSuite() {
        core() = Core{};
        ::dlclose(sModule);
        delete sDir;
        ::unsetenv("SETUP_RUNTIME_SCRIPT");
        ::unsetenv("SETUP_RUNTIME_LOG");
    }
    static std::string log() { return readFile(*sDir / "log.txt"); }

    static inline gnrtest::TempDir* sDir = nullptr;
    static inline void* sModule = nullptr;
};

TEST_F(SetupRuntimeTest, ExpansionIsOnePassAndLeavesUnknownReferences) {
    setVar(u"A", u"alpha");
    setVar(u"B", u"%A% and %C%"); // stored expanded: C is unknown and stays
    setVar(u"C", u"gamma");
    EXPECT_EQ(evalVar(u"%B%"), u"alpha and %C%");
    EXPECT_EQ(evalVar(u"%A%%A%"), u"alphaalpha");
    EXPECT_EQ(evalVar(u"%n%s%x (%lld #Bytes), %02d/%d"), u"%n%s%x (%lld bytes), %02d/%d");
    EXPECT_EQ(evalVar(u"#Unknown #Next"), u"#Unknown Next >");
    EXPECT_EQ(evalVarBuf(u"%A%", 6), u"al"); // three units with the zero
}

TEST_F(SetupRuntimeTest, FindStringMatchesWholeWords) {
    EXPECT_EQ(std::u16string(core().PBFindString(u"x /s y", u"/s", 1, 0)), u"2");
    EXPECT_EQ(std::u16string(core().PBFindString(u"/srv/x /local", u"/s", 1, 0)), u"0");
    EXPECT_EQ(std::u16string(core().PBFindString(u"/srv/x", u"/s", 0, 0)), u"1");
}

TEST_F(SetupRuntimeTest, PasswordsAreCutTo390Characters) {
    std::u16string password;
    EXPECT_EQ(AskArchivePassword(password), 0);
    EXPECT_EQ(password, std::u16string(390, u'p'));
    EXPECT_EQ(AskArchivePassword(password), 2);
}

TEST_F(SetupRuntimeTest, ProgressWindow) {
    setVar(u"PBEXTHC", u"1");
    setVar(u"PBEXTTEXT", u"Extracting");
    UnpackState& state = unpackState();
    state.silent = false;
    state.cancelled = false;
    core().ShowProgressBox(ProgressDialogProc);
    EXPECT_NE(log().find("show progress 2 0"), std::string::npos) << log(); // Cancel hidden
    EXPECT_NE(log().find("enable progress 1 0"), std::string::npos);
    // A total of 0 never moves the bar; then 50 of 200 is 25 %.
    EXPECT_EQ(OnUnpackNotify(1, 0, 0, nullptr), 0);
    EXPECT_EQ(OnUnpackNotify(2, 5, 0, nullptr), 0);
    EXPECT_EQ(log().find("progress 0"), std::string::npos);
    EXPECT_EQ(OnUnpackNotify(1, 200, 0, nullptr), 0);
    EXPECT_EQ(OnUnpackNotify(2, 50, 0, nullptr), 0);
    EXPECT_NE(log().find("progress 25"), std::string::npos) << log();
    // 64-bit totals.
    EXPECT_EQ(OnUnpackNotify(1, 0, 2, nullptr), 0);
    EXPECT_EQ(OnUnpackNotify(2, 0, 1, nullptr), 0);
    EXPECT_NE(log().find("progress 50"), std::string::npos);
    // Once cancelled, every notification answers -1.
    state.cancelled = true;
    EXPECT_EQ(OnUnpackNotify(5, 0, 0, u"x"), -1);
    state.cancelled = false;
    state.silent = false;
    state.progress = state.bar = state.text = nullptr;
}

} // namespace
} // namespace setuptest
