// The package archive reader over the tree's archive reader: opening by the first two bytes,
// item look-up, extraction of whole archives and single items, and refused archives.
#include "helperlib/package/SevenZipReader.h"

#include "gnrarchivetest/ArchiveWriters.h"
#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using gnrarchivetest::Item;
using velkSevenZip::C7ZipReader;

// What the two seams below answer. They are shared by the tests in this program, so a test that
// changes one sets it back before it ends.
bool gLibraryMissing = false;
// 0 is not a limit of no bytes: the tests that leave it so extract 200000 bytes from one item.
std::uint64_t gExtractionBudget = 0;

std::u16string wide(const fs::path& p) {
    return win32compat::toUTF16(p.string());
}

// A missing file reads as empty, so an expected text fails the comparison without an exception.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the bytes are on disk when a reader
// opens the path.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

fs::path fixture(const char* name) {
    return fs::path(GNR_ARCHIVE_FIXTURES) / name;
}

} // namespace

namespace testseams {
// These two stand outside the unnamed namespaces, since the library has to link to them.
bool sevenZipLibraryMissing() {
    return gLibraryMissing;
}
std::uint64_t packageExtractionBudget() {
    return gExtractionBudget;
}
} // namespace testseams

namespace {

TEST(SevenZipReader, InitializeAnswersTheLibrarysPresence) {
    C7ZipReader reader;
    gLibraryMissing = true;
    // The checks up to the reset are EXPECTs, which go on after a failure, so the flag is set back
    // in any case. The same reader then initializes after its failed first try.
    EXPECT_EQ(reader.Initialize(), E_FAIL);
    EXPECT_EQ(reader.Open(wide(fixture("listed.rpk")).c_str()), E_FAIL) << "not initialized";
    gLibraryMissing = false;
    EXPECT_EQ(reader.Initialize(), S_OK);
    EXPECT_EQ(reader.Open(wide(fixture("listed.rpk")).c_str()), S_OK);
}

TEST(SevenZipReader, OpenTakesTheFirstTwoBytes) {
    gnrtest::TempDir dir;
    gnrarchivetest::writeZip(dir / "a.zip", {{"a.txt", "a"}});
    const std::string zip = readFile(dir / "a.zip");
    // A ZIP archive behind a prefix starting "pk" is read from its central directory.
    writeFile(dir / "lower.zip", "pk-prefix" + zip);
    // A valid archive but for its first two bytes: its refusal shows that they decide before the
    // rest is looked at.
    writeFile(dir / "other.zip", "XK" + zip.substr(2));
    // Too short to hold the two bytes, as is the empty file after it.
    writeFile(dir / "short", "P");
    writeFile(dir / "empty", "");
    // Passes the test of the first bytes and fails only when the archive itself is read.
    writeFile(dir / "broken.zip", "PK but nothing else");
    struct Case {
        const char* what;
        std::u16string path;
        HRESULT result;
    } cases[] = {
        {"ZIP", wide(dir / "a.zip"), S_OK},
        {"7z", wide(fixture("listed.rpk")), S_OK},
        {"lower-case pk", wide(dir / "lower.zip"), S_OK},
        {"other bytes", wide(dir / "other.zip"), E_FAIL},
        {"one byte", wide(dir / "short"), E_FAIL},
        {"empty file", wide(dir / "empty"), E_FAIL},
        {"missing file", wide(dir / "missing.zip"), E_FAIL},
        {"not an archive", wide(dir / "broken.zip"), E_FAIL},
        {"empty path", u"", E_INVALIDARG},
    };
    // A new reader for each case, so no listing is left over from the case before.
    for (const Case& c : cases) {
        C7ZipReader reader;
        ASSERT_EQ(reader.Initialize(), S_OK);
        EXPECT_EQ(reader.Open(c.path.c_str()), c.result) << c.what;
        // "a.txt" is found in the opened ZIP archives only: the 7z package opens but does not hold
        // it, and a refused file leaves nothing to look in.
        EXPECT_EQ(reader.HasItem(u"a.txt"), c.result == S_OK && c.path != wide(fixture("listed.rpk"))) << c.what;
    }
    C7ZipReader reader;
    ASSERT_EQ(reader.Initialize(), S_OK);
    EXPECT_EQ(reader.Open(nullptr), E_INVALIDARG);
}

TEST(SevenZipReader, ItemsAreFoundIgnoringCaseAndSeparators) {
    gnrtest::TempDir dir;
    // The indexes checked below follow the order of writing: 0, 1 and 2.
    gnrarchivetest::writeZip(
        dir / "a.zip", {{"readme.txt", "r"}, {"\\velkinfo\\item.pkinfo", "<pkinfo/>"}, {"assets/äb.txt", "umlaut"}});
    C7ZipReader reader;
    ASSERT_EQ(reader.Initialize(), S_OK);
    EXPECT_EQ(reader.FindItem(u"readme.txt"), -1) << "no archive yet";
    ASSERT_EQ(reader.Open(wide(dir / "a.zip").c_str()), S_OK);
    EXPECT_EQ(reader.FindItem(u"README.TXT"), 0);
    // The stored name starts with a backslash, yet it is found without one and with either
    // separator.
    EXPECT_EQ(reader.FindItem(u"VELKINFO\\ITEM.PKINFO"), 1);
    EXPECT_EQ(reader.FindItem(u"velkinfo/item.pkinfo"), 1);
    // Case is ignored beyond ASCII too: the capital umlaut finds the small one.
    EXPECT_EQ(reader.FindItem(u"ASSETS\\ÄB.TXT"), 2);
    // The archive has no entry for the folder itself; it exists only as part of a path and so is
    // no item.
    EXPECT_EQ(reader.FindItem(u"assets"), -1);
    EXPECT_EQ(reader.FindItem(nullptr), -1);
    EXPECT_TRUE(reader.HasItem(u"Readme.Txt"));
    // Names are compared whole; a name without its extension finds nothing.
    EXPECT_FALSE(reader.HasItem(u"readme"));

    // A second Open drops the first listing.
    ASSERT_EQ(reader.Open(wide(fixture("listed.rpk")).c_str()), S_OK);
    EXPECT_EQ(reader.FindItem(u"README.TXT"), -1);
    // Only that the item exists is asked, since its place in the fixture's order does not matter
    // here.
    EXPECT_GE(reader.FindItem(u"ASSETS\\STRAßE.TXT"), 0);
}

TEST(SevenZipReader, ArchivesExtractByteForByte) {
    gnrtest::TempDir dir;
    // The 7-Zip tool's solid LZMA2 package.
    C7ZipReader reader;
    ASSERT_EQ(reader.Initialize(), S_OK);
    ASSERT_EQ(reader.Open(wide(fixture("listed.rpk")).c_str()), S_OK);
    ASSERT_EQ(reader.ExtractAll(wide(dir / "seven").c_str()), S_OK) << "the folder is created";
    EXPECT_EQ(readFile(dir / "seven" / ".ws" / "rules" / "main.srb"), "main rule\n");
    EXPECT_EQ(readFile(dir / "seven" / "assets" / "straße.txt"), "non-ASCII name\n");
    EXPECT_EQ(readFile(dir / "seven" / "assets" / "my file.txt"), "name with a space\n");
    // An item without bytes must still become a file. Its existence is tested first because
    // `file_size` throws for a missing one.
    EXPECT_TRUE(fs::is_regular_file(dir / "seven" / "assets" / "empty.txt"));
    EXPECT_EQ(fs::file_size(dir / "seven" / "assets" / "empty.txt"), 0u);

    const std::string big(200000, 'z');
    // A folder entry, a non-ASCII name inside it, an item of 200000 bytes and one without a name,
    // read by the reader that just had the 7z package open.
    gnrarchivetest::writeZip(dir / "a.zip",
                             {{"docs", "", true}, {"docs/Ünïcode.txt", "text"}, {"big.bin", big}, {"", "unnamed"}});
    ASSERT_EQ(reader.Open(wide(dir / "a.zip").c_str()), S_OK);
    ASSERT_EQ(reader.ExtractAll(wide(dir / "zip").c_str()), S_OK);
    EXPECT_EQ(readFile(dir / "zip" / "docs" / "Ünïcode.txt"), "text");
    EXPECT_EQ(readFile(dir / "zip" / "big.bin"), big);
    EXPECT_EQ(readFile(dir / "zip" / "[Content]"), "unnamed") << "an item without a name";

    // One item lands at the folder plus its path, its folders created.
    ASSERT_EQ(reader.ExtractItem(u"DOCS\\ünïcode.txt", wide(dir / "one").c_str()), S_OK);
    // The file is named as the archive spells it, "docs/Ünïcode.txt", not as the caller asked for
    // it.
    EXPECT_EQ(readFile(dir / "one" / "docs" / "Ünïcode.txt"), "text");
    EXPECT_FALSE(fs::exists(dir / "one" / "big.bin"));
    EXPECT_EQ(reader.ExtractItem(u"missing.txt", wide(dir / "one").c_str()), E_FAIL);
}

TEST(SevenZipReader, RefusedExtractions) {
    gnrtest::TempDir dir;
    C7ZipReader reader;
    ASSERT_EQ(reader.Initialize(), S_OK);
    EXPECT_EQ(reader.ExtractAll(wide(dir / "out").c_str()), E_FAIL) << "no archive";
    ASSERT_EQ(reader.Open(wide(fixture("listed.rpk")).c_str()), S_OK);
    // A missing target folder is created, as above, but not its missing parent.
    EXPECT_EQ(reader.ExtractAll(wide(dir / "missing" / "out").c_str()), E_FAIL) << "one level only";
    writeFile(dir / "file", "x");
    EXPECT_EQ(reader.ExtractAll(wide(dir / "file").c_str()), E_FAIL) << "not a folder";
    EXPECT_EQ(reader.ExtractAll(u""), E_FAIL);

    // "../escaped.txt" below "out" would land at `escaped.txt` beside it, which is the path
    // checked after the refusal.
    gnrarchivetest::writeZip(dir / "hostile.zip", {{"first.txt", "first"}, {"../escaped.txt", "x"}});
    ASSERT_EQ(reader.Open(wide(dir / "hostile.zip").c_str()), S_OK);
    EXPECT_EQ(reader.ExtractAll(wide(dir / "out").c_str()), E_FAIL);
    EXPECT_EQ(readFile(dir / "out" / "first.txt"), "first") << "items before the failure stay";
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));

    // The package opens, as its listing is readable; it is the item's extraction that fails, and
    // no partial file may stay.
    ASSERT_EQ(reader.Open(wide(fixture("encrypted-items.rpk")).c_str()), S_OK);
    EXPECT_EQ(reader.ExtractItem(u"a.txt", wide(dir / "enc").c_str()), E_FAIL);
    EXPECT_FALSE(fs::exists(dir / "enc" / "a.txt"));
}

// A small archive that unpacks to more than the budget is refused and leaves nothing, in both
// formats and for a single item too.
TEST(SevenZipReader, ExtractionsOverTheBudgetLeaveNothing) {
    gnrtest::TempDir dir;
    gExtractionBudget = 1 << 20;
    // The second item unpacks to 64 MiB against a budget of 1 MiB. Being all zeros it packs to
    // very little, and the first item alone is far below the limit.
    const std::vector<Item> items = {{"docs/first.txt", "first"}, {"data/big.bin", std::string(64 << 20, '\0')}};
    gnrarchivetest::writeZip(dir / "bomb.zip", items);
    gnrarchivetest::write7z(dir / "bomb.7z", items);
    int n = 0;
    for (const char* archive : {"bomb.zip", "bomb.7z"}) {
        SCOPED_TRACE(archive);
        // The archive file is itself smaller than the budget, so a refusal must come from the
        // unpacked size.
        ASSERT_LT(fs::file_size(dir / archive), 1u << 20);
        C7ZipReader reader;
        ASSERT_EQ(reader.Initialize(), S_OK);
        ASSERT_EQ(reader.Open(wide(dir / archive).c_str()), S_OK);
        // `n` grows once a round and names both folders: "all1" and "one1", then "all2" and
        // "one2".
        const fs::path all = dir / ("all" + std::to_string(++n));
        EXPECT_EQ(reader.ExtractAll(wide(all).c_str()), E_FAIL);
        // `is_empty` throws for a missing path, so the folder must be there and hold nothing. Even
        // the small first item is absent, unlike after the refused path above, where earlier items
        // stay.
        EXPECT_TRUE(fs::is_empty(all));
        const fs::path one = dir / ("one" + std::to_string(n));
        EXPECT_EQ(reader.ExtractItem(u"data/big.bin", wide(one).c_str()), E_FAIL);
        // For a single item it is left open whether the folder was made before the refusal.
        EXPECT_TRUE(!fs::exists(one) || fs::is_empty(one));
        // Within the budget the same reader extracts.
        EXPECT_EQ(reader.ExtractItem(u"docs/first.txt", wide(one).c_str()), S_OK);
        EXPECT_EQ(readFile(one / "docs" / "first.txt"), "first");
    }
    // Back to 0, or the next tests would extract under this limit.
    gExtractionBudget = 0;
}

} // namespace
