// USDZ packages: read by Python's zipfile (with a check of their layout) and by unzip; what the
// writer refuses; the target name never holding a partial package. Real OpenUSD opens a package
// of hand-written layers in the usdcheck run (UsdCheck.PackageOfLayers).

#include "usdl/ZipFileWriter.h"
#include "usdl/Stage.h"
#include "usdl/UsdaReader.h"

#include "gnrtest/KeptFolder.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using usdl::UsdZipFileWriter;

// Makes the parent folders first, so that member names with slashes can be written directly. The
// stream is a temporary and closes at the end of the statement, so the file is complete when the
// writer reads it.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Quotes for the shell, which keeps spaces and backslashes as they are. The text itself must not
// contain a single quote, as that would end the quoting.
std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// The command's exit status, or -1 if the shell did not exit normally. A program that is not
// installed gives the shell's 127, so a machine without python3 or unzip fails these tests.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Python's check of the package's layout, with its expected member names in order.
int checkPackage(const fs::path& package, const std::vector<std::string>& names) {
    std::string command = "python3 " + quoted(USDZ_CHECK_SCRIPT) + " " + quoted(package.string());
    for (const std::string& name : names)
        command += " " + quoted(name);
    return run(command);
}

// Names directly in the folder, without descending. They are sorted because directory iteration
// has no fixed order and the tests compare whole lists.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The name serves twice: as the path below the content folder and as the name inside the package.
struct Member {
    std::string name;
    std::string bytes;
};

// Members of awkward sizes, so that every alignment needs a different padding.
const std::vector<Member> MEMBERS{
    {"root.usda", "#usda 1.0\n"},
    {"assets/materials.usda", "#usda 1.0\n(\n    metersPerUnit = 1\n)\n"},
    {"assets/\xc3\xa9t\xc3\xa9.usda", std::string(1000, 'x')},
    {"assets/textures/a.png", std::string(1, '\0')},
    {"assets/textures/empty.png", ""},
    {"assets/textures/b.png", std::string(4097, '\x7f')},
};

TEST(UsdZipFileWriter, PackagesReadByPythonAndUnzip) {
    gnrtest::TempDir dir;
    std::vector<std::string> names;
    for (const Member& m : MEMBERS) {
        writeFile(dir / "content" / m.name, m.bytes);
        names.push_back(m.name);
    }
    // The umask belongs to the whole process, so it is set only around CreateNew and then put
    // back. Fixing it makes the expected mode the same on every machine: 0666 less 022 is 0644. It
    // also means that the mask in force at CreateNew counts, not the one at Save.
    const mode_t saved = ::umask(022);
    UsdZipFileWriter writer = UsdZipFileWriter::CreateNew((dir / "model.usdz").string());
    ::umask(saved);
    ASSERT_TRUE(writer);
    for (const Member& m : MEMBERS)
        EXPECT_EQ(writer.AddFile((dir / "content" / m.name).string(), m.name), m.name);
    EXPECT_TRUE(writer.Save());
    // A saved writer is finished and tests false.
    EXPECT_FALSE(writer);

    // Has to come before the extraction below, which adds the folder "out". Two entries mean that
    // the temporary file is gone.
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"content", "model.usdz"}));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "model.usdz").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u) << "the usual mode less the umask";
    EXPECT_EQ(checkPackage(dir / "model.usdz", names), 0);
    EXPECT_EQ(run("unzip -tqq " + quoted((dir / "model.usdz").string())), 0);
    // Unpacks in a folder of its own, since the package's "assets" and "root.usda" would otherwise
    // land beside the content they are compared with.
    EXPECT_EQ(run("cd " + quoted(dir.path().string()) + " && mkdir out && cd out && unzip -qq ../model.usdz"), 0);
    for (const Member& m : MEMBERS)
        EXPECT_EQ(fileText(dir / "out" / m.name), m.bytes) << m.name;
}

TEST(UsdZipFileWriter, TargetIsReplacedOnlyBySave) {
    gnrtest::TempDir dir;
    writeFile(dir / "root.usda", "#usda 1.0\n");
    writeFile(dir / "model.usdz", "old");
    {
        // This writer goes out of scope without Save or Discard, so its destructor has to remove
        // the temporary file and leave the old target alone.
        UsdZipFileWriter writer = UsdZipFileWriter::CreateNew((dir / "model.usdz").string());
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer.AddFile((dir / "root.usda").string(), "root.usda"), "root.usda");
        // The three entries are root.usda, the old model.usdz and the temporary file.
        EXPECT_EQ(folderEntries(dir.path()).size(), 3u) << "a temporary file beside the target";
        EXPECT_EQ(fileText(dir / "model.usdz"), "old");
    }
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"model.usdz", "root.usda"}));
    EXPECT_EQ(fileText(dir / "model.usdz"), "old");

    // The same steps with Save: now the old content gives way to a package that passes the check.
    UsdZipFileWriter writer = UsdZipFileWriter::CreateNew((dir / "model.usdz").string());
    EXPECT_EQ(writer.AddFile((dir / "root.usda").string(), "root.usda"), "root.usda");
    EXPECT_TRUE(writer.Save());
    EXPECT_EQ(checkPackage(dir / "model.usdz", {"root.usda"}), 0);
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"model.usdz", "root.usda"}));
}

TEST(UsdZipFileWriter, RefusalsLeaveNoPackage) {
    gnrtest::TempDir dir;
    writeFile(dir / "root.usda", "#usda 1.0\n");
    // The parent folder does not exist, and CreateNew refuses instead of making it.
    EXPECT_FALSE(UsdZipFileWriter::CreateNew((dir / "missing" / "model.usdz").string()));
    EXPECT_FALSE(UsdZipFileWriter::CreateNew(""));

    struct Case {
        const char* what;
        std::string file;
        std::string name;
    };
    // A sparse file of 4 GiB: refused by its size, before a byte is read.
    { std::ofstream big(dir / "big.bin", std::ios::binary); }
    // 2^32 is 4294967296, one more than a 32-bit size field of a ZIP record can hold. The cast
    // comes before the shift because a 32-bit integer cannot be shifted by 32.
    fs::resize_file(dir / "big.bin", std::uint64_t(1) << 32);
    const std::vector<Case> cases{
        {"missing file", (dir / "none.usda").string(), "none.usda"},
        {"a folder", dir.path().string(), "folder"},
        {"absolute name", (dir / "root.usda").string(), "/root.usda"},
        {"backslash", (dir / "root.usda").string(), "assets\\root.usda"},
        {"4 GiB", (dir / "big.bin").string(), "big.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UsdZipFileWriter writer = UsdZipFileWriter::CreateNew((dir / "model.usdz").string());
        ASSERT_TRUE(writer);
        // A good member goes in first, so each refusal meets a package already begun and has to
        // leave nothing of it behind.
        EXPECT_EQ(writer.AddFile((dir / "root.usda").string(), "root.usda"), "root.usda");
        EXPECT_EQ(writer.AddFile(c.file, c.name), "");
        // A refused member may leave the writer usable or not; the test allows both. Either way
        // the Save that follows must fail, and no model.usdz may appear.
        if (writer)
            writer.Discard();
        EXPECT_FALSE(writer.Save());
        EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"big.bin", "root.usda"}));
    }
    // A target that cannot be replaced: a folder that is not empty.
    writeFile(dir / "taken.usdz" / "inside", "x");
    // The obstacle shows only at Save: the member is still accepted, then the finished package
    // cannot take the folder's place. The listing below proves that the temporary file is removed
    // in this case too.
    UsdZipFileWriter writer = UsdZipFileWriter::CreateNew((dir / "taken.usdz").string());
    EXPECT_EQ(writer.AddFile((dir / "root.usda").string(), "root.usda"), "root.usda");
    EXPECT_FALSE(writer.Save());
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"big.bin", "root.usda", "taken.usdz"}));
}

// OpenUSD opens the package by its first layer and resolves a texture inside it.
TEST(UsdCheck, PackageOfLayers) {
    // The folder's name comes from the running test, here "UsdCheck.PackageOfLayers". The
    // round-trip test below spells that name out, so renaming this test means changing it there.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const gnrtest::KeptFolder folder("GNR_USDCHECK_OUTPUT", std::string("UsdCheck.") + info->name());
    gnrtest::TempDir content;
    // Only the eight bytes of the PNG signature: the tests look at the texture's path and never at
    // its pixels.
    writeFile(content / "assets" / "textures" / "a.png", std::string("\x89PNG\r\n\x1a\n", 8));
    writeFile(content / "assets" / "geometry.usda", R"(#usda 1.0
(
    metersPerUnit = 1
)

def Xform "geometry"
{
    def Mesh "mesh"
    {
        int[] faceVertexCounts = [3]
        int[] faceVertexIndices = [0, 1, 2]
        point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
    }
}
)");
    // Both paths are relative to this layer, so they hold in the content folder and, with the same
    // member names, inside the package.
    writeFile(content / "pkg.usda", R"(#usda 1.0
(
    metersPerUnit = 1
)

def Xform "pkg"
{
    def "placed" (
        prepend references = @./assets/geometry.usda@</geometry>
    )
    {
    }

    def Shader "texture"
    {
        uniform token info:id = "UsdUVTexture"
        asset inputs:file = @./assets/textures/a.png@
    }
}
)");
    // The package goes to the kept folder and not to the temporary one, because the round-trip
    // test looks for its flattened form there. The order of the names matters: pkg.usda has to be
    // the first member.
    UsdZipFileWriter writer = UsdZipFileWriter::CreateNew((folder.path() / "pkg.usdz").string());
    for (const char* name : {"pkg.usda", "assets/geometry.usda", "assets/textures/a.png"})
        ASSERT_EQ(writer.AddFile((content / name).string(), name), name);
    ASSERT_TRUE(writer.Save());
    EXPECT_EQ(checkPackage(folder.path() / "pkg.usdz", {"pkg.usda", "assets/geometry.usda", "assets/textures/a.png"}),
              0);
}

// What OpenUSD made of the package: the referenced mesh and the texture inside the package.
TEST(UsdCheckRoundTrip, PackageOfLayers) {
    // Needs the output of an OpenUSD run that happens after the test above, so it is skipped
    // unless both variables are set. Of the second only its presence counts.
    const char* out = std::getenv("GNR_USDCHECK_OUTPUT");
    if (out == nullptr || std::getenv("GNR_USDCHECK_FLATTENED") == nullptr)
        GTEST_SKIP() << "outside the usdcheck run";
    const fs::path flattened = fs::path(out) / "UsdCheck.PackageOfLayers" / "flattened" / "pkg.usda";
    const std::string text = fileText(flattened);
    const usdl::SdfLayerData layer = usdl::readUsda(text, flattened.string());
    // The reference puts the children of /geometry under /pkg/placed, so the mesh is found there
    // only if the layer inside the package was resolved.
    EXPECT_NE(layer.findPrim(usdl::SdfPath("/pkg/placed/mesh")), nullptr);
    // A path into a package is written as the package followed by the member in brackets. The
    // search begins at the package's file name, so the folder in front of it does not matter.
    EXPECT_NE(text.find("pkg.usdz[assets/textures/a.png]@"), std::string::npos) << text;
}

} // namespace
