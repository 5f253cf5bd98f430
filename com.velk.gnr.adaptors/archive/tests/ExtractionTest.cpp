// Safe extraction: hostile archives of both formats never write outside the output folder, and
// ordinary ones extract byte for byte with their modes and times.
#include "gnrarchive/Extraction.h"
#include "gnrarchive/LocaleGuard.h"
#include "gnrarchivetest/ArchiveWriters.h"

#include "gnrtest/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using gnrarchive::ExtractionError;
using gnrarchive::ExtractionFolder;
using gnrarchivetest::Item;

// A file that is missing or can't be opened reads as an empty string, not as an error, so
// comparing with non-empty text also proves that the file exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are on file before the caller's next step.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

enum class Format { SEVENZIP, ZIP };

// Set `stored` when a test must find an item's bytes unchanged inside the archive, as flipByte
// does; compressed data would not contain the marker text.
void writeArchive(Format format, const fs::path& path, const std::vector<Item>& items, bool stored = false) {
    if (format == Format::SEVENZIP)
        gnrarchivetest::write7z(path, items, stored);
    else
        gnrarchivetest::writeZip(path, items, stored);
}

// Extracts every item in order; the text of the first failure, empty when all were written.
std::string extractAll(const fs::path& archive, const fs::path& folder, std::uint64_t budget = 0) {
    UTF8LocaleGuard locale;
    // Only std::runtime_error becomes a returned text; an exception of another kind leaves this
    // function and fails the calling test. The loop ends at the first throw, so items after the
    // failing one are not attempted.
    try {
        SevenZipReader reader(archive.string());
        // The default of 0 does not mean a limit of zero bytes: tests that leave the budget out
        // expect their items to be written.
        ExtractionFolder out(folder.string(), budget);
        for (; !reader.atEnd(); reader.next())
            out.extract(reader);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

// Directories are listed as well as files, so a leftover empty folder shows up. Sorting is needed
// because directory iteration has no fixed order and callers compare with literal lists.
std::vector<std::string> listTree(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// Flips the first byte of the only occurrence of `marker` in the file.
void flipByte(const fs::path& path, const std::string& marker) {
    std::string bytes = readFile(path);
    const std::size_t at = bytes.find(marker);
    // The ASSERT macros return from the function they stand in, which is why this helper returns
    // void. Requiring a single match ensures that the changed byte is the item's content and not
    // another copy.
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(marker, at + 1), std::string::npos);
    // Turns the marker's 'M' (0x4D) into 'm' (0x6D). The length stays the same, so the archive's
    // offsets and sizes still hold and just the checksum disagrees.
    bytes[at] ^= 0x20;
    writeFile(path, bytes);
}

class Formats : public testing::TestWithParam<Format> {};

TEST_P(Formats, HostileArchivesWriteNothingOutsideTheFolder) {
    struct Case {
        const char* what;
        std::vector<Item> items;
        bool corrupt = false;
    };
    // Names are resolved against dir/out, so "../x" and "a/../../x" would both land at dir/x, and
    // the link target "../sentinel" is the real folder dir/sentinel. The initialisers follow
    // Item's field order: name, bytes, directory, linkTarget.
    const std::vector<Case> cases = {
        {"dot-dot", {{"../x", "escaped"}}},
        {"absolute", {{"/abs/x", "escaped"}}},
        {"backslash dot-dot", {{"..\\..\\x", "escaped"}}},
        {"drive", {{"C:x", "escaped"}}},
        {"nested dot-dot", {{"a/../../x", "escaped"}}},
        {"symlink entry", {{"link", "", false, "../sentinel"}}},
        {"symlink, then through it", {{"link", "", false, "../sentinel"}, {"link/inner.txt", "escaped"}}},
        {"bad CRC", {{"data.txt", "MARKER-0123456789-payload"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gnrtest::TempDir dir;
        fs::create_directory(dir / "out");
        // The link target has to exist: with a dangling link, a write through it would fail by
        // itself and prove nothing.
        fs::create_directory(dir / "sentinel");
        writeFile(dir / "sentinel" / "kept.txt", "kept");
        // The corrupt flag doubles as `stored`, because the marker must be readable in the file
        // for the flip below.
        writeArchive(GetParam(), dir / "a.arc", c.items, c.corrupt);
        if (c.corrupt)
            flipByte(dir / "a.arc", "MARKER-0123456789");
        const std::string failure = extractAll(dir / "a.arc", dir / "out");
        EXPECT_NE(failure, "");
        EXPECT_EQ(listTree(dir / "sentinel"), std::vector<std::string>{"kept.txt"});
        EXPECT_EQ(readFile(dir / "sentinel" / "kept.txt"), "kept");
        EXPECT_FALSE(fs::exists(dir / "x"));
        EXPECT_FALSE(fs::exists(dir / "abs"));
        EXPECT_EQ(listTree(dir / "out"), std::vector<std::string>{}) << "no partial file, no link";
    }
}

TEST_P(Formats, ItemsExtractWithTheirBytesModesAndTimes) {
    gnrtest::TempDir dir;
    // 307207 bytes is an odd count, so the last chunk is a partial one for any even chunk size.
    const std::string big(300 * 1024 + 7, 'b'); // several chunks
    // ZIP keeps times in two-second steps, so the value must be even to come back exactly; this
    // one ends at second 40 of its minute.
    const std::time_t when = 1600000000;
    // "bin/run.sh" has no entry for "bin", so extraction has to create the parent folder itself.
    // Items without a mode get no Unix attributes in the ZIP.
    writeArchive(GetParam(), dir / "a.arc",
                 {{"assets", "", true},
                  {"assets/straße.txt", "non-ASCII name\n", false, "", 0, when},
                  {"bin/run.sh", "#!/bin/sh\n", false, "", 0750},
                  {"odd", "setuid dropped", false, "", 06777},
                  {"big.bin", big},
                  {"replaced.txt", "new"},
                  {"readonly.txt", "new too"}});
    fs::create_directory(dir / "out");
    writeFile(dir / "target.txt", "link target");
    // The link's target lies outside the output folder: the item must replace the link itself and
    // leave target.txt as it was.
    fs::create_symlink(dir / "target.txt", dir / "out" / "replaced.txt");
    writeFile(dir / "out" / "readonly.txt", "old");
    // An ordinary user can't open this file for writing, so extraction has to replace it. The
    // later 0644 check shows that the old file's mode is not carried over.
    fs::permissions(dir / "out" / "readonly.txt", fs::perms::owner_read);

    ASSERT_EQ(extractAll(dir / "a.arc", dir / "out"), "");
    EXPECT_EQ(readFile(dir / "out" / "assets" / "straße.txt"), "non-ASCII name\n");
    EXPECT_EQ(readFile(dir / "out" / "bin" / "run.sh"), "#!/bin/sh\n");
    EXPECT_EQ(readFile(dir / "out" / "big.bin"), big);
    EXPECT_EQ(readFile(dir / "out" / "replaced.txt"), "new");
    EXPECT_FALSE(fs::is_symlink(dir / "out" / "replaced.txt"));
    EXPECT_EQ(readFile(dir / "target.txt"), "link target");
    EXPECT_EQ(readFile(dir / "out" / "readonly.txt"), "new too");

    // lstat looks at the entry itself, not at what a link points to. The 07777 mask keeps the
    // setuid, setgid and sticky bits, so a leak of those would show.
    const auto modeOf = [&](const char* name) {
        struct stat s {};
        EXPECT_EQ(::lstat((dir / "out" / name).c_str(), &s), 0);
        return s.st_mode & 07777;
    };
    // The stored 0750 becomes 0755: the expected modes here are 0755 for items with execute bits
    // and 0644 for the others, not the archive's exact bits.
    EXPECT_EQ(modeOf("bin/run.sh"), 0755u);
    EXPECT_EQ(modeOf("odd"), 0755u) << "no owner or special bits";
    EXPECT_EQ(modeOf("big.bin"), 0644u);
    EXPECT_EQ(modeOf("readonly.txt"), 0644u);
    struct stat s {};
    ASSERT_EQ(::stat((dir / "out" / "assets" / "straße.txt").c_str(), &s), 0);
    EXPECT_EQ(s.st_mtim.tv_sec, when);
}

TEST_P(Formats, ALinkBelowTheFolderIsNeverWrittenThrough) {
    gnrtest::TempDir dir;
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "sentinel");
    // Here the link is already in the folder and stands as a parent of the item's path, which is
    // refused; a link at the item's own final name is replaced instead.
    fs::create_directory_symlink(dir / "sentinel", dir / "out" / "sub");
    writeArchive(GetParam(), dir / "a.arc", {{"sub/inner.txt", "escaped"}});
    EXPECT_NE(extractAll(dir / "a.arc", dir / "out"), "");
    EXPECT_TRUE(fs::is_empty(dir / "sentinel"));
}

TEST_P(Formats, ItemsBeforeAFailureStay) {
    gnrtest::TempDir dir;
    fs::create_directory(dir / "out");
    writeArchive(GetParam(), dir / "a.arc", {{"first.txt", "first"}, {"../x", "escaped"}, {"third.txt", "third"}});
    EXPECT_NE(extractAll(dir / "a.arc", dir / "out"), "");
    EXPECT_EQ(listTree(dir / "out"), std::vector<std::string>{"first.txt"});
}

// An archive that unpacks to more than the budget is refused before the item that does not fit
// is written, and what it had written is removed; what was in the folder before stays.
TEST_P(Formats, ExtractionsOverTheBudgetAreRefusedAndLeaveNothing) {
    constexpr std::uint64_t BUDGET = 1 << 20;
    const std::string big(64 << 20, '\0'); // a few KiB packed
    struct Case {
        const char* what;
        std::vector<Item> items;
        bool refused;
    };
    // The sums sit on the boundary: 524289 + 524288 = 1048577 is one byte over and refused, while
    // 524288 + 524288 = 1048576 is accepted.
    const Case cases[] = {
        {"one item far over", {{"big.bin", big}}, true},
        {"items under it, then one over",
         {{"a/first.txt", "first"}, {"a/b/second.txt", std::string(BUDGET / 2, 'x')}, {"c/big.bin", big}},
         true},
        {"together over",
         {{"one.bin", std::string(BUDGET / 2 + 1, 'x')}, {"two.bin", std::string(BUDGET / 2, 'y')}},
         true},
        {"exactly the budget",
         {{"one.bin", std::string(BUDGET / 2, 'x')}, {"d/two.bin", std::string(BUDGET / 2, 'y')}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gnrtest::TempDir dir;
        // "a" exists beforehand and the second case writes into it, so the clean-up must remove
        // a/first.txt and a/b but keep "a" and keep.txt.
        fs::create_directories(dir / "out" / "a");
        writeFile(dir / "out" / "a" / "keep.txt", "kept");
        writeArchive(GetParam(), dir / "a.arc", c.items);
        // Shows that the archive's own size is under the budget, so a refusal must come from the
        // unpacked size.
        ASSERT_LT(fs::file_size(dir / "a.arc"), BUDGET);
        const std::string error = extractAll(dir / "a.arc", dir / "out", BUDGET);
        if (c.refused) {
            EXPECT_NE(error.find("the archive unpacks to more than the budget of 1048576 bytes"), std::string::npos)
                << error;
            EXPECT_EQ(listTree(dir / "out"), (std::vector<std::string>{"a", "a/keep.txt"}));
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(fs::file_size(dir / "out" / "d" / "two.bin"), BUDGET / 2);
        }
    }
}

TEST(ArchiveExtraction, DefaultBudgetIsTheSmallerOfItsCapAndTheFreeSpace) {
    gnrtest::TempDir dir;
    const fs::space_info space = fs::space(dir.path());
    // The comparison comes before the subtraction because the values are unsigned: with less free
    // space than the margin, the difference would wrap to a huge number instead of 0.
    const std::uint64_t expected = std::min<std::uint64_t>(gnrarchive::MAX_EXTRACTION_BUDGET,
                                                           space.available > gnrarchive::EXTRACTION_SPACE_MARGIN
                                                               ? space.available - gnrarchive::EXTRACTION_SPACE_MARGIN
                                                               : 0);
    ExtractionFolder out(dir.path().string());
    // The free space moves with other writers: within a few MiB.
    EXPECT_NEAR(static_cast<double>(out.budget()), static_cast<double>(expected), 64.0 * (1 << 20));
}

// The lambda supplies the test name suffix, which must be unique. A further Format value needs its
// own name here, since anything but ZIP is called "SevenZip".
INSTANTIATE_TEST_SUITE_P(Archive, Formats, testing::Values(Format::SEVENZIP, Format::ZIP),
                         [](const auto& info) { return info.param == Format::ZIP ? "Zip" : "SevenZip"; });

TEST(ArchiveExtraction, ItemPathComponents) {
    using V = std::vector<std::string>;
    // Both slash kinds separate components; empty and "." components are dropped, and an empty
    // name becomes "[Content]" so that there is still something to write to.
    EXPECT_EQ(gnrarchive::itemPathComponents("a/b\\c.txt"), (V{"a", "b", "c.txt"}));
    EXPECT_EQ(gnrarchive::itemPathComponents("a//./b/"), (V{"a", "b"}));
    EXPECT_EQ(gnrarchive::itemPathComponents(""), V{"[Content]"});
    EXPECT_EQ(gnrarchive::itemPathComponents("..a/b..c"), (V{"..a", "b..c"}));
    EXPECT_EQ(gnrarchive::itemPathComponents("xy:z/c:z"), (V{"xy:z", "c:z"})) << "a drive: one letter, first";
    // "a/.." is refused although it would resolve to the folder itself: a ".." component is
    // rejected outright, not cancelled against the one before it. "..a" passes above because only
    // a whole ".." component counts.
    for (const char* refused : {"/x", "\\x", "..", "a/..", "a\\..\\b", "C:", "c:\\x", "Z:x"})
        EXPECT_THROW(gnrarchive::itemPathComponents(refused), ExtractionError) << refused;
}

TEST(ArchiveExtraction, AnEncryptedItemIsRefused) {
    gnrtest::TempDir dir;
    fs::create_directory(dir / "out");
    // The archive is a ready-made fixture because the test writers pass no password and so can't
    // produce encrypted items.
    EXPECT_NE(extractAll(fs::path(GNR_ARCHIVE_FIXTURES) / "encrypted-items.rpk", dir / "out"), "");
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

} // namespace
