// Unpacking a package's entries into files through the test archive scheme.
#include "ResolveTestSupport.h"

#include "gnrtest/TempDir.h"
#include "gnrx/URIUtils.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace fs = std::filesystem;

namespace {

using resolvetest::Entries;
using resolvetest::keysOf;
using resolvetest::MapGuard;

// The text is a lookup key, not a file on disk: ArchiveProvider finds the entries by this exact
// string, and the ".tpk" ending makes ArchiveProviderFactory accept it. Its last segment also
// names the folder that unpacking creates inside the unpack directory.
const std::wstring kPackage = L"file:/data/pkg.tpk";

std::string readFile(const fs::path& path) {
    // Binary mode keeps "\r\n" and zero bytes as they are. A path that cannot be opened yields an
    // empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::wstring wide(const fs::path& path) {
    return util::toUTF16FromUTF8(path.string());
}

// Googletest builds a new fixture for each test, and the ArchiveRuntime constructor empties the
// shared world, so entries do not carry over between tests. Entries must be registered before
// unpacking, because the provider reads the world when the map is made.
class Unpack : public testing::Test {
protected:
    // An entry of the package: its key, value URI text and bytes.
    void entry(const std::wstring& key, const std::wstring& value, const std::string& bytes) {
        // Entries keep the order of the calls. Bytes are stored by value, not by key, so two keys
        // with one value share their content and a later call for that value replaces it.
        resolvetest::world().archives[kPackage].emplace_back(key, value);
        resolvetest::world().contents[value] = bytes;
    }

    const gnr::ResolveMap* unpack(gnr::Status& status, const fs::path& directory) {
        return gnr::createResolveMap(kPackage.c_str(), wide(directory).c_str(), &status);
    }

    // The expected value of a file under the unpack directory.
    std::wstring fileURI(const fs::path& file) const { return L"file:" + gnrx::URIUtils::percentEncode(wide(file)); }

    // Declared first and so destroyed last: the extension manager stays published until the log
    // handler and the temporary folder are gone.
    resolvetest::ArchiveRuntime runtime;
    exttest::RecordingHandler log;
    gnrtest::TempDir dir;
};

TEST_F(Unpack, WritesEachEntryAndMapsItsKeysToTheFiles) {
    // The explicit length of 5 is needed because the zero byte would otherwise end the literal
    // after "b".
    const std::string binary("b\0\xff\r\n", 5);
    entry(L"/City/rules/main.srb", L"tpk:file:/data/pkg.tpk!/rules/main.srb", binary);
    entry(L"/City/assets/x.jpg", L"tpk:file:/data/pkg.tpk!/assets/x.jpg", "x");
    entry(L"assets/x.jpg", L"tpk:file:/data/pkg.tpk!/assets/x.jpg", "x");
    // Escapes are decoded first, then characters are replaced one by one with "_": "my%20tex:1"
    // gives "my_tex_1", ".hidden" loses its leading dot, and "%C3%A4%5C" is two characters, a
    // letter and a backslash, hence "__b.txt".
    entry(L"/City/odd", L"tpk:file:/data/pkg.tpk!/my%20tex:1/.hidden/%C3%A4%5Cb.txt", "odd");
    entry(L"/City/nested", L"tgl:tpk:file:/data/pkg.tpk!/models/house.tgl!/tex/wall.png", "wall");
    // The query becomes part of the name, ahead of the extension: "t.png?w=1&h=2" is written as
    // "t_w_1_h_2.png".
    entry(L"/City/query", L"tpk:file:/data/pkg.tpk!/t.png?w=1&h=2", "q");
    // A mimetype fragment decides the extension: "image/png" gives ".png" in place of ".dat",
    // while "text/x" below gives ".unknown". The fragment also enters the name, which keeps the
    // two img.dat entries apart.
    entry(L"/City/png", L"tpk:file:/data/pkg.tpk!/img.dat#mimetype=image/png", "png");
    entry(L"/City/unknown", L"tpk:file:/data/pkg.tpk!/img.dat#mimetype=text/x", "unknown");
    entry(L"/City/empty", L"tpk:file:/data/pkg.tpk!/empty.bin", "");

    // Starting from an error makes the later STATUS_OK check prove that the call set it. The tests
    // of failing runs start from STATUS_OK for the same reason.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const MapGuard map(unpack(status, dir.path()));
    ASSERT_NE(map.get(), nullptr);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(keysOf(map.get()).size(), 9u);

    struct Expected {
        std::wstring key;
        fs::path file;
        std::string bytes;
    };
    const fs::path pkg = dir / "pkg.tpk";
    const Expected expected[] = {
        {L"/City/rules/main.srb", pkg / "rules/main.srb", binary},
        {L"/City/assets/x.jpg", pkg / "assets/x.jpg", "x"},
        {L"assets/x.jpg", pkg / "assets/x.jpg", "x"},
        {L"/City/odd", pkg / "my_tex_1/_hidden/__b.txt", "odd"},
        {L"/City/nested", pkg / "models/house_tgl/tex/wall.png", "wall"},
        {L"/City/query", pkg / "t_w_1_h_2.png", "q"},
        {L"/City/png", pkg / "img_mimetype_image_png.png", "png"},
        {L"/City/unknown", pkg / "img_mimetype_text_x.unknown", "unknown"},
        {L"/City/empty", pkg / "empty.bin", ""},
    };
    for (const Expected& e : expected) {
        EXPECT_STREQ(map->getString(e.key.c_str()), fileURI(e.file).c_str()) << e.key;
        // Needed besides the content check, since readFile alone could not tell a missing
        // "empty.bin" from an empty one.
        EXPECT_TRUE(fs::is_regular_file(e.file)) << e.file;
        EXPECT_EQ(readFile(e.file), e.bytes) << e.file;
    }
    // Keys of one value share one file and one URI object.
    EXPECT_EQ(map->getString(L"assets/x.jpg"), map->getString(L"/City/assets/x.jpg"));
    // Nine entries make eight files because two keys share the value of assets/x.jpg. The count
    // also shows that no extra files are left behind.
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(dir.path()))
        files += item.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 8u);
    // createStream counts up and destroyStream counts down, so zero means that each opened stream
    // went back to its adaptor.
    EXPECT_EQ(resolvetest::world().streamsOpen, 0);
}

// The decoded names differ, but the space and the non-ASCII letter both become "_", so three
// entries want "a_b.txt". The clash is solved by a number before the extension instead of one file
// overwriting another.
TEST_F(Unpack, EqualNamesAreNumbered) {
    entry(L"a", L"tpk:file:/data/pkg.tpk!/a_b.txt", "1");
    entry(L"b", L"tpk:file:/data/pkg.tpk!/a%20b.txt", "2");
    entry(L"c", L"tpk:file:/data/pkg.tpk!/a%C3%A4b.txt", "3");
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const MapGuard map(unpack(status, dir.path()));
    ASSERT_NE(map.get(), nullptr);
    std::set<std::wstring> values;
    for (const wchar_t* key : {L"a", L"b", L"c"}) {
        values.insert(map->getString(key));
        // Each file holds the bytes of its own entry.
        const gnrx::URIPtr uri = resolvetest::ext(map.get()).resolveKey(key);
        // Comparing with a std::wstring compares text; comparing two wchar_t pointers would
        // compare addresses.
        const std::string expectedBytes = key == std::wstring(L"a") ? "1" : key == std::wstring(L"b") ? "2" : "3";
        EXPECT_EQ(readFile(util::toUTF8FromUTF16(uri->getPath())), expectedBytes) << key;
    }
    const fs::path pkg = dir / "pkg.tpk";
    // Comparing sets leaves open which key gets which number. It fixes only that the three values
    // are distinct and have these names.
    EXPECT_EQ(values, (std::set<std::wstring>{fileURI(pkg / "a_b.txt"), fileURI(pkg / "a_b_1.txt"),
                                              fileURI(pkg / "a_b_2.txt")}));
}

TEST_F(Unpack, NoEntryLeavesThePackageFolder) {
    // The leading dot of ".." is replaced like that of a hidden file, so the segment becomes the
    // plain folder name "_." and no longer means the parent.
    entry(L"a", L"tpk:file:/data/pkg.tpk!/../evil.txt", "e");
    entry(L"b", L"tpk:file:/data/pkg.tpk!../up.txt", "u");
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const MapGuard map(unpack(status, dir.path() / "out"));
    ASSERT_NE(map.get(), nullptr) << status;
    // The walk starts at the temporary root, not at the package folder, so that a file written too
    // high is seen too: "out/up.txt" would have the relative path "../up.txt" and fail.
    for (const auto& item : fs::recursive_directory_iterator(dir.path())) {
        if (!item.is_regular_file())
            continue;
        const std::string relative = fs::relative(item.path(), dir / "out" / "pkg.tpk").string();
        EXPECT_NE(relative.substr(0, 2), "..") << item.path();
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "out/pkg.tpk/_./evil.txt"));
}

TEST_F(Unpack, BackslashesAreFileNameCharacters) {
    entry(L"a", L"tpk:file:/data/pkg.tpk!/dir%5Cfile.txt", "a");
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const fs::path target = dir / "back\\slash";
    const MapGuard map(unpack(status, target));
    ASSERT_NE(map.get(), nullptr);
    // The entry's "\" becomes "_"; the directory's stays, as one folder name, and reaches the
    // URI percent-encoded.
    const fs::path file = dir.path() / "back\\slash" / "pkg.tpk" / "dir_file.txt";
    EXPECT_TRUE(fs::is_regular_file(file));
    const gnrx::URIPtr uri = resolvetest::ext(map.get()).resolveKey(L"a");
    EXPECT_NE(uri->getText().find(L"back%5Cslash"), std::wstring::npos) << uri->getText();
    // The URI text holds "%5C", but getPath gives the decoded backslash, so the path can be used
    // to open the file.
    EXPECT_EQ(uri->getPath(), wide(file));
    EXPECT_EQ(readFile(util::toUTF8FromUTF16(uri->getPath())), "a");
}

TEST_F(Unpack, RelativeUnpackDirectoryGivesAbsoluteFileURIs) {
    entry(L"a", L"tpk:file:/data/pkg.tpk!/a.txt", "a");
    const fs::path saved = fs::current_path();
    // The working directory belongs to the whole process. It is changed only around the call and
    // restored before the ASSERT, whose early return would otherwise leave later tests in this
    // folder.
    fs::current_path(dir.path());
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const MapGuard map(gnr::createResolveMap(kPackage.c_str(), L"rel", &status));
    fs::current_path(saved);
    ASSERT_NE(map.get(), nullptr);
    EXPECT_STREQ(map->getString(L"a"), fileURI(dir / "rel/pkg.tpk/a.txt").c_str());
}

TEST_F(Unpack, ValuesThatCannotBeUnpacked) {
    struct Case {
        std::wstring value;
        std::wstring message;
    };
    // The first value names no archive. The second has a raw space, which makes the URI invalid,
    // and its message therefore quotes an empty text and not the value.
    const Case cases[] = {
        {L"file:/data/plain.jpg", L"Cannot unpack non-composite URI 'file:/data/plain.jpg'"},
        {L"tpk:file:/data/pkg.tpk!/a b.txt", L"Cannot extract from invalid URI ''."},
    };
    for (const Case& c : cases) {
        // The fixture lives through both cases, so the archive must be emptied or the second run
        // would still meet the first bad entry.
        resolvetest::world().archives.clear();
        // A good entry beside the bad one shows that a single bad value fails the whole map and is
        // not just skipped.
        entry(L"/City/good.txt", L"tpk:file:/data/pkg.tpk!/good.txt", "g");
        entry(L"/City/bad", c.value, "b");
        exttest::RecordingHandler caseLog;
        gnr::Status status = gnr::STATUS_OK;
        EXPECT_EQ(unpack(status, dir.path()), nullptr) << c.value;
        EXPECT_EQ(status, gnr::STATUS_INVALID_URI) << c.value;
        const std::vector<std::wstring> errors = caseLog.lines(gnr::LOG_ERROR);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], c.message);
    }
}

TEST_F(Unpack, FileThatCannotBeWritten) {
    entry(L"a", L"tpk:file:/data/pkg.tpk!/rules/main.srb", "m");
    const fs::path target = dir / "pkg.tpk/rules/main.srb";
    // A folder at the file's own path makes opening it for writing fail although its parent
    // folders exist.
    fs::create_directories(target);
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(unpack(status, dir.path()), nullptr);
    EXPECT_EQ(status, gnr::STATUS_FILE_WRITE_FAILED);
    const std::vector<std::wstring> errors = log.lines(gnr::LOG_ERROR);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], L"Could not write unpacked file '" + wide(target) + L"'");
    EXPECT_EQ(resolvetest::world().streamsOpen, 0);
}

TEST_F(Unpack, FolderThatCannotBeCreated) {
    entry(L"a", L"tpk:file:/data/pkg.tpk!/rules/main.srb", "m");
    // The temporary stream closes at the end of the statement, so the file is in place before
    // unpacking. It occupies the package folder's name, and the failure is reported with a
    // different status from that of an unwritable file.
    std::ofstream(dir / "pkg.tpk") << "a file where a folder should be";
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(unpack(status, dir.path()), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
}

TEST_F(Unpack, FolderEntriesEmptyFilesAndEveryNameAreUnpacked) {
    // An empty entry with others below its path becomes a folder, as "d" and "d/sub" do. "d/e.txt"
    // is empty too but has nothing below it, so it stays a file.
    entry(L"d", L"tpk:file:/data/pkg.tpk!/d", "");
    entry(L"d/e.txt", L"tpk:file:/data/pkg.tpk!/d/e.txt", "");
    entry(L"d/sub", L"tpk:file:/data/pkg.tpk!/d/sub", "");
    entry(L"d/sub/x.txt", L"tpk:file:/data/pkg.tpk!/d/sub/x.txt", "x");
    entry(L"a#b?c!d", L"tpk:file:/data/pkg.tpk!/a%23b%3Fc%21d.txt", "marks");
    // "%2Fetc" decodes to a name with a leading "/", and fs::path would take such a name as
    // absolute when joining. The file has to end up at "etc/passwd" below the package folder.
    entry(L"rooted", L"tpk:file:/data/pkg.tpk!/%2Fetc/passwd", "rooted");
    // This entry has bytes, yet "f/y.txt" needs "f" as a folder. The folder keeps the name and the
    // bytes go to "f_1", which is also what the map returns for "f".
    entry(L"f", L"tpk:file:/data/pkg.tpk!/f", "content of a file named like a folder");
    entry(L"f/y.txt", L"tpk:file:/data/pkg.tpk!/f/y.txt", "y");
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const MapGuard map(unpack(status, dir.path() / "out"));
    ASSERT_NE(map.get(), nullptr) << status;
    const fs::path pkg = dir.path() / "out" / "pkg.tpk";
    EXPECT_TRUE(fs::is_directory(pkg / "d"));
    EXPECT_TRUE(fs::is_directory(pkg / "d/sub"));
    EXPECT_EQ(readFile(pkg / "d/e.txt"), "");
    EXPECT_EQ(readFile(pkg / "d/sub/x.txt"), "x");
    EXPECT_EQ(readFile(pkg / "a_b_c_d.txt"), "marks");
    EXPECT_EQ(readFile(pkg / "etc/passwd"), "rooted"); // under the package folder
    EXPECT_EQ(readFile(pkg / "f_1"), "content of a file named like a folder");
    EXPECT_EQ(readFile(pkg / "f/y.txt"), "y");
    EXPECT_STREQ(map->getString(L"d"), fileURI(pkg / "d").c_str());
    EXPECT_STREQ(map->getString(L"f"), fileURI(pkg / "f_1").c_str());
    EXPECT_STREQ(map->getString(L"a#b?c!d"), fileURI(pkg / "a_b_c_d.txt").c_str());
    // Both sides are booleans: a relative path starting with ".." is expected for "out" itself,
    // the parent of the package folder, and for nothing else.
    for (const auto& item : fs::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(fs::relative(item.path(), pkg).string().substr(0, 2) == "..", item.path() == pkg.parent_path())
            << item.path();
}

TEST_F(Unpack, AFailedRunRemovesWhatItWrote) {
    // The first two entries come before the failing one in insertion order and in key order, so
    // files and nested folders such as "deep/er" exist by the time the run has to undo them.
    entry(L"a", L"tpk:file:/data/pkg.tpk!/rules/a.srb", "a");
    entry(L"b", L"tpk:file:/data/pkg.tpk!/deep/er/b.txt", "b");
    entry(L"c", L"zzz:file:/data/pkg.tpk!/c.txt", "c"); // no adaptor: the run fails when it gets there
    // The unpack directory and a file in it exist before the run, and both must survive: only what
    // the run itself made may be removed.
    fs::create_directories(dir.path() / "out");
    std::ofstream(dir.path() / "out" / "keep.txt") << "not the run's";
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(unpack(status, dir.path() / "out"), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
    std::vector<std::string> left;
    for (const auto& item : fs::recursive_directory_iterator(dir.path()))
        left.push_back(fs::relative(item.path(), dir.path()).string());
    // The iterator reports a folder before its contents, so these two items can come in one order
    // only.
    EXPECT_EQ(left, (std::vector<std::string>{"out", "out/keep.txt"}));
    EXPECT_EQ(resolvetest::world().streamsOpen, 0);
}

TEST_F(Unpack, EntryWithoutStreamAdaptorEndsTheRun) {
    // The URI is composite and well formed, but ArchiveAdaptorFactory accepts only "tpk" and
    // "tgl". The status is therefore not STATUS_INVALID_URI, which stands for values that cannot
    // be unpacked at all.
    entry(L"a", L"zzz:file:/data/pkg.tpk!/a.txt", "m");
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(unpack(status, dir.path()), nullptr);
    EXPECT_EQ(status, gnr::STATUS_UNSPECIFIED_ERROR);
}

} // namespace
