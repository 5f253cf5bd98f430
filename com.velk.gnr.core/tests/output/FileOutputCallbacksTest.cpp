/*
 * Drives file output objects over temporary folders and compares the statuses they return, the
 * error lines they log and the bytes they leave on disk with expected ones. A typical test builds
 * an object over a base folder, opens a named block, writes through the returned handle, closes it
 * and reads the file back with readFile. Reading comes after the close or after the object's
 * destruction, because written text may sit in a buffer until then. Objects remember the names
 * they have written, so tests that need a name afresh create a new object. Path joining and
 * suffixing are also tested directly as plain string functions.
 */
#include "OutputTestSupport.h"

#include "gnr/FileOutputCallbacks.h"
#include "gnrtest/LogRecorder.h"
#include "gnrtest/TempDir.h"
#include "gnrx/SizedTextOutput.h"
#include "gnrx/WrittenBlockNames.h"
#include "output/DefaultSRLHandler.h"
#include "output/OutputPaths.h"
#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using gnr::SimpleOutputCallbacks;
using outputtest::bytes;
using outputtest::FileOutputPtr;
using outputtest::readFile;

namespace {

// The wide string made from the base lives until the end of this statement, so its pointer is
// valid for the duration of create. A failed create comes back as an empty pointer, which
// CreateFailures relies on.
FileOutputPtr makeFileOutput(const fs::path& base, SimpleOutputCallbacks::StringEncoding encoding,
                             const wchar_t* log = nullptr, gnr::Status* status = nullptr) {
    return FileOutputPtr(gnr::FileOutputCallbacks::create(base.wstring().c_str(), encoding, log, status));
}

// Fixes the class name and content type, so a test varies just the name, encoding and mode. The
// result is the block's handle, and 0 means that the open failed. The default mode ALWAYS replaces
// a file left on disk by someone else.
std::uint64_t openBlock(gnr::FileOutputCallbacks& out, const wchar_t* name, gnr::Status* status,
                        SimpleOutputCallbacks::StringEncoding encoding = SimpleOutputCallbacks::SE_UTF8,
                        SimpleOutputCallbacks::OpenMode mode = SimpleOutputCallbacks::ALWAYS) {
    return out.open(L"test.Encoder", gnr::CT_GEOMETRY, name, encoding, mode, status);
}

// Looks at lines logged at error level. Comparing a prefix lets a test leave out the end of a
// message, such as the system's own error text.
bool hasLineStartingWith(const gnrtest::LogRecorder& log, const std::wstring& start) {
    // rfind with position 0 can match at the start of the line and nowhere else, so a message that
    // merely contains the text does not count.
    for (const auto& line : log.lines(gnr::LOG_ERROR))
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// Decodes UTF-16 bytes with glibc's iconv; "UTF-16" takes its byte order from the mark.
std::wstring decodeUTF16WithIconv(const std::string& input) {
    // WCHAR_T is glibc's name for the encoding of wchar_t, so the output can be used as a
    // std::wstring without a further step.
    iconv_t cd = iconv_open("WCHAR_T", "UTF-16");
    // iconv_open signals failure with the value -1 cast to its handle type, not with a null
    // pointer.
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv_open failed");
    // iconv takes a pointer to non-const characters and moves it along, hence the copy.
    std::string in = input;
    // UTF-16 uses at least two bytes per character, so one wchar_t per input byte is more than
    // enough. The extra element keeps the buffer non-empty for an empty input.
    std::vector<wchar_t> out(input.size() + 1);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * sizeof(wchar_t);
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // Input left over would mean a text cut short, so it counts as a failure just as an error
    // result does.
    if (result == static_cast<size_t>(-1) || inLeft != 0)
        throw std::runtime_error("iconv failed");
    // iconv lowers outLeft by the bytes it writes, so capacity minus rest is the length. With a
    // 4-byte wchar_t, a mark and two plain characters are 6 bytes: the buffer has 7 elements or 28
    // bytes, 20 are left, and (28 - 20) / 4 gives 2 characters.
    return std::wstring(out.data(), (out.size() * sizeof(wchar_t) - outLeft) / sizeof(wchar_t));
}

} // namespace

// The base folder itself is made by the test, because folders are created below an existing base
// and not the base too, as the next test shows.
TEST(FileOutputCallbacks, CreatesMissingFoldersUnderAnExistingBase) {
    gnrtest::TempDir dir;
    const fs::path base = dir / "out";
    fs::create_directory(base);
    auto out = makeFileOutput(base, SimpleOutputCallbacks::SE_UTF8);
    ASSERT_NE(out, nullptr);

    for (const wchar_t* name : {L"a/b/c.obj", L"d\\e\\f.obj"}) {
        // Presetting an error makes the check below prove that open itself reported success.
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const auto handle = openBlock(*out, name, &status);
        ASSERT_EQ(status, gnr::STATUS_OK) << name;
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(out->write(handle, reinterpret_cast<const std::uint8_t*>("v"), 1), gnr::STATUS_OK);
        EXPECT_EQ(out->close(handle), gnr::STATUS_OK);
    }
    EXPECT_TRUE(fs::is_directory(base / "a"));
    EXPECT_TRUE(fs::is_directory(base / "a" / "b"));
    EXPECT_EQ(readFile(base / "a" / "b" / "c.obj"), "v");
    EXPECT_EQ(readFile(base / "d" / "e" / "f.obj"), "v"); // "\" separates folders
}

// Creating the object succeeds although its base does not exist; the failure shows up at the first
// open. The folder "a" must not be made either, since that would bring the base into being.
TEST(FileOutputCallbacks, MissingBaseFailsAndCreatesNothing) {
    gnrtest::TempDir dir;
    const fs::path base = dir / "missing";
    auto out = makeFileOutput(base, SimpleOutputCallbacks::SE_UTF8);
    ASSERT_NE(out, nullptr);
    gnrtest::ScopedLogRecorder log;
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(openBlock(*out, L"a/c.obj", &status), 0u);
    EXPECT_EQ(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
    EXPECT_FALSE(fs::exists(base));
    // Error 2 is ENOENT on Linux. The expected prefix stops at the bracket, so the system's
    // wording after it does not matter.
    EXPECT_TRUE(hasLineStartingWith(log, L"Could not open file '" + (base / "a/c.obj").wstring() + L"', error = 2 ("));
}

// With an empty base the name is used unchanged as a path, so a leading slash keeps its meaning.
// Below a non-empty base the same slash would be just a separator.
TEST(FileOutputCallbacks, EmptyBaseTakesTheNameAsPath) {
    gnrtest::TempDir dir;
    auto out = makeFileOutput(fs::path(), SimpleOutputCallbacks::SE_UTF8);
    ASSERT_NE(out, nullptr);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    // The "." component shows that such a name reaches the same file as the plain path read back
    // below.
    const fs::path target = dir / "." / "plain.txt";
    const auto handle = openBlock(*out, target.wstring().c_str(), &status);
    ASSERT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(out->write(handle, L"t"), gnr::STATUS_OK);
    EXPECT_EQ(out->close(handle), gnr::STATUS_OK);
    EXPECT_EQ(readFile(dir / "plain.txt"), "t");

    // No folder is created without a base directory.
    EXPECT_EQ(openBlock(*out, (dir / "new" / "x.txt").wstring().c_str(), &status), 0u);
    EXPECT_EQ(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
    EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST(FileOutputCallbacks, OpenModeIfNotExistingKeepsAnExistingFile) {
    gnrtest::TempDir dir;
    { std::ofstream(dir / "kept.txt") << "old"; }
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    gnr::Status status = gnr::STATUS_OK;
    // The file was made by a plain stream, not by this object, so the refusal must come from the
    // file on disk and not from remembered names.
    EXPECT_EQ(
        openBlock(*out, L"kept.txt", &status, SimpleOutputCallbacks::SE_UTF8, SimpleOutputCallbacks::IF_NOT_EXISTING),
        0u);
    EXPECT_EQ(status, gnr::STATUS_FILE_ALREADY_EXISTS);
    EXPECT_EQ(readFile(dir / "kept.txt"), "old");

    // Exclusive creation: of two opens of a new name, only the first succeeds.
    const auto first =
        openBlock(*out, L"new.txt", &status, SimpleOutputCallbacks::SE_UTF8, SimpleOutputCallbacks::IF_NOT_EXISTING);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(
        openBlock(*out, L"new.txt", &status, SimpleOutputCallbacks::SE_UTF8, SimpleOutputCallbacks::IF_NOT_EXISTING),
        0u);
    // The first block is still open and nothing has been written to it, so the file already exists
    // from the open on.
    EXPECT_EQ(status, gnr::STATUS_FILE_ALREADY_EXISTS);
    EXPECT_EQ(out->close(first), gnr::STATUS_OK);

    // Mode 0 replaces.
    const auto replaced = openBlock(*out, L"kept.txt", &status);
    // The refused open at the top did not use up the name, so this one gets kept.txt itself and
    // not kept_1.txt.
    ASSERT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(out->write(replaced, L"new"), gnr::STATUS_OK);
    EXPECT_EQ(out->close(replaced), gnr::STATUS_OK);
    EXPECT_EQ(readFile(dir / "kept.txt"), "new");
}

// One object never writes a file twice: a repeated name gets the next free "_<n>" before its
// extension, also when an earlier suffixed file took the name a later block asks for.
TEST(FileOutputCallbacks, RepeatedNamesGetTheNextFreeSuffix) {
    // The name each block is written under, as its encoder learns it while the block is open:
    // the name given, or with a suffix in the form given ("\\" as "/").
    struct Case {
        const wchar_t* name;
        // Path below the temporary folder where the content must land. It uses "/" and has no "."
        // components, unlike the name the block reports.
        const char* file;
        const wchar_t* written;
    };
    // The order of the rows matters, since a suffix depends on the names taken before. After "x_1"
    // and "x", a second "x" finds "x_1" taken and becomes "x_2", so a later request for "x_2"
    // becomes "x_2_1". The three spellings of a/b.obj mean one file and share one count, while the
    // reported name keeps its "./". A name that needs no suffix is reported exactly as given,
    // backslash included.
    const std::vector<Case> cases = {
        {L"-1_model", "-1_model", L"-1_model"},
        {L"-1_model", "-1_model_1", L"-1_model_1"},
        {L"-1_model", "-1_model_2", L"-1_model_2"},
        {L"a/b.obj", "a/b.obj", L"a/b.obj"},
        {L"a\\b.obj", "a/b_1.obj", L"a/b_1.obj"},
        {L"a/./b.obj", "a/b_2.obj", L"a/./b_2.obj"},
        {L"x_1", "x_1", L"x_1"},
        {L"x", "x", L"x"},
        {L"x", "x_2", L"x_2"},
        {L"x_2", "x_2_1", L"x_2_1"},
        {L".log", ".log", L".log"},
        {L".log", ".log_1", L".log_1"},
        {L"v.1/name", "v.1/name", L"v.1/name"},
        {L"v.1/name", "v.1/name_1", L"v.1/name_1"},
        {L"t.tar.gz", "t.tar.gz", L"t.tar.gz"},
        {L"t.tar.gz", "t.tar_1.gz", L"t.tar_1.gz"},
        {L"c\\d.png", "c/d.png", L"c\\d.png"},
    };
    gnrtest::TempDir dir;
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    // The written name is offered through a second interface of the same object, reached by a cast
    // across the class hierarchy.
    auto* names = dynamic_cast<gnrx::WrittenBlockNames*>(out.get());
    ASSERT_NE(names, nullptr);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const auto handle = openBlock(*out, cases[i].name, &status);
        ASSERT_EQ(status, gnr::STATUS_OK) << i;
        // A name is available from open to close; after the close the same call gives null, which
        // the end of the loop checks.
        ASSERT_NE(names->writtenName(handle), nullptr) << i;
        EXPECT_EQ(std::wstring(names->writtenName(handle)), cases[i].written) << i;
        EXPECT_EQ(gnrx::writtenBlockName(out.get(), handle, cases[i].name), cases[i].written) << i;
        // The row number is the content, so reading the files back shows which block landed in
        // which file.
        EXPECT_EQ(out->write(handle, std::to_wstring(i).c_str()), gnr::STATUS_OK);
        EXPECT_EQ(out->close(handle), gnr::STATUS_OK);
        EXPECT_EQ(names->writtenName(handle), nullptr) << "closed";
    }
    // is_regular_file adds 1 for a file and 0 for a folder. A count equal to the number of rows
    // shows that no block replaced another and that no stray file was made.
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        files += entry.is_regular_file();
    EXPECT_EQ(files, cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(readFile(dir / cases[i].file), std::to_string(i)) << cases[i].file;

    // Suffixes are given at open: two blocks of one name may be open at once.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const auto first = openBlock(*out, L"open", &status);
    const auto second = openBlock(*out, L"open", &status);
    // Writing in the reverse order of the opens shows that the name was settled at open and that
    // the two handles lead to separate files.
    EXPECT_EQ(out->write(second, L"2"), gnr::STATUS_OK);
    EXPECT_EQ(out->write(first, L"1"), gnr::STATUS_OK);
    EXPECT_EQ(out->close(first), gnr::STATUS_OK);
    EXPECT_EQ(out->close(second), gnr::STATUS_OK);
    EXPECT_EQ(readFile(dir / "open"), "1");
    EXPECT_EQ(readFile(dir / "open_1"), "2");

    // The report blocks the handler opens by name count as repeats too.
    for (const char* text : {"first", "second"}) {
        // Report blocks are opened by name without a handle reaching the caller, so the suffix can
        // be seen just in the file names: the second "lot" becomes "lot_1".
        ASSERT_EQ(out->openSRLReport(L"lot"), gnr::STATUS_OK);
        EXPECT_EQ(out->srlReportString(0, 1, L"k", util::fromOSNarrow(text).c_str()), gnr::STATUS_OK);
        EXPECT_EQ(out->closeSRLReport(), gnr::STATUS_OK);
    }
    // The value is searched for within the file, which leaves the layout of the report line out of
    // this test.
    EXPECT_NE(readFile(dir / "lot").find("first"), std::string::npos);
    EXPECT_NE(readFile(dir / "lot_1").find("second"), std::string::npos);
}

// Mode IF_NOT_EXISTING refuses a name this object wrote; mode ALWAYS gives a name that mode
// IF_NOT_EXISTING opened a suffix; another object replaces the files in the order of its opens.
TEST(FileOutputCallbacks, RepeatsAcrossModesAndObjects) {
    gnrtest::TempDir dir;
    // Returns the status of the open, while write and close are checked here. A refused open gives
    // handle 0 and skips both.
    const auto writeBlock = [](gnr::FileOutputCallbacks& out, const wchar_t* name, const wchar_t* text,
                               SimpleOutputCallbacks::OpenMode mode) {
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const auto handle = openBlock(out, name, &status, SimpleOutputCallbacks::SE_UTF8, mode);
        if (handle != 0) {
            EXPECT_EQ(out.write(handle, text), gnr::STATUS_OK);
            EXPECT_EQ(out.close(handle), gnr::STATUS_OK);
        }
        return status;
    };
    {
        // The inner scope ends this object, and its remembered names with it, before the files are
        // read. The refused "b" uses up no suffix, so "e" goes to m_1. "d" goes to k_1 because
        // this object already wrote k, although in the other mode.
        auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
        EXPECT_EQ(writeBlock(*out, L"m", L"a", SimpleOutputCallbacks::ALWAYS), gnr::STATUS_OK);
        EXPECT_EQ(writeBlock(*out, L"m", L"b", SimpleOutputCallbacks::IF_NOT_EXISTING),
                  gnr::STATUS_FILE_ALREADY_EXISTS);
        EXPECT_EQ(writeBlock(*out, L"k", L"c", SimpleOutputCallbacks::IF_NOT_EXISTING), gnr::STATUS_OK);
        EXPECT_EQ(writeBlock(*out, L"k", L"d", SimpleOutputCallbacks::ALWAYS), gnr::STATUS_OK);
        EXPECT_EQ(writeBlock(*out, L"m", L"e", SimpleOutputCallbacks::ALWAYS), gnr::STATUS_OK);
    }
    EXPECT_EQ(readFile(dir / "m"), "a");
    EXPECT_EQ(readFile(dir / "k"), "c");
    EXPECT_EQ(readFile(dir / "k_1"), "d");
    EXPECT_EQ(readFile(dir / "m_1"), "e");
    {
        // A new object starts with no names taken. Its first "m" therefore replaces "a" with "f"
        // and its second replaces the "e" in m_1 with "g", while k is still refused because the
        // file exists on disk.
        auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
        EXPECT_EQ(writeBlock(*out, L"m", L"f", SimpleOutputCallbacks::ALWAYS), gnr::STATUS_OK);
        EXPECT_EQ(writeBlock(*out, L"m", L"g", SimpleOutputCallbacks::ALWAYS), gnr::STATUS_OK);
        EXPECT_EQ(writeBlock(*out, L"k", L"h", SimpleOutputCallbacks::IF_NOT_EXISTING),
                  gnr::STATUS_FILE_ALREADY_EXISTS);
    }
    EXPECT_EQ(readFile(dir / "m"), "f");
    EXPECT_EQ(readFile(dir / "m_1"), "g");
    EXPECT_EQ(readFile(dir / "k"), "c");

    // A failed open leaves its name free for the next.
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    { std::ofstream(dir / "plainfile") << "x"; }
    gnrtest::ScopedLogRecorder log;
    // A plain file stands where the folder is needed, so the open fails whatever the mode.
    EXPECT_EQ(writeBlock(*out, L"plainfile/x", L"i", SimpleOutputCallbacks::ALWAYS), gnr::STATUS_COULD_NOT_OPEN_FILE);
    fs::remove(dir / "plainfile");
    EXPECT_EQ(writeBlock(*out, L"plainfile/x", L"j", SimpleOutputCallbacks::ALWAYS), gnr::STATUS_OK);
    // Had the failed open claimed the name, this text would be in x_1 instead.
    EXPECT_EQ(readFile(dir / "plainfile" / "x"), "j");
}

// Tests the string function alone: the caller supplies the number, and no file or remembered name
// is consulted.
TEST(FileOutputCallbacks, SuffixGoesBeforeTheExtensionOfTheLastComponent) {
    struct Case {
        const wchar_t* name;
        std::uint64_t number;
        const wchar_t* suffixed;
    };
    // The last dot of the last component decides, so the dot in the folder "a.b" is passed over. A
    // dot that starts the component begins no extension, which makes ".log" become ".log_1". A
    // trailing dot counts as an empty extension, giving "x_1.".
    const std::vector<Case> cases = {
        {L"-1_model", 1, L"-1_model_1"},
        {L"base_0.obj", 2, L"base_0_2.obj"},
        {L"a.b/c", 1, L"a.b/c_1"},
        {L"a.b/c.d", 3, L"a.b/c_3.d"},
        {L".log", 1, L".log_1"},
        {L"d/.log", 1, L"d/.log_1"},
        {L"x.", 1, L"x_1."},
        {L"", 1, L"_1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::suffixedBlockName(c.name, c.number), c.suffixed) << c.name;
}

TEST(FileOutputCallbacks, TextBytesByEncoding) {
    struct Case {
        SimpleOutputCallbacks::StringEncoding encoding;
        const wchar_t* text;
        std::string expected;
    };
    // U+1F600 needs a surrogate pair: 0x1F600 - 0x10000 is 0xF600, whose upper bits 0x3D give D83D
    // and lower bits 0x200 give DE00, stored low byte first after the mark FF FE. A line feed
    // becomes CR LF even after an existing CR, hence the doubled 0D. The cast value 3 is accepted
    // by open and write but leaves the file empty.
    const std::vector<Case> cases = {
        {SimpleOutputCallbacks::SE_UTF16, L"x", bytes({0xFF, 0xFE, 0x78, 0x00})},
        {SimpleOutputCallbacks::SE_UTF16, L"\U0001F600", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE})},
        {SimpleOutputCallbacks::SE_UTF16, L"", bytes({0xFF, 0xFE})},
        {SimpleOutputCallbacks::SE_UTF8, L"a\nb", bytes({0x61, 0x0D, 0x0A, 0x62})},
        {SimpleOutputCallbacks::SE_UTF8, L"a\r\nb", bytes({0x61, 0x0D, 0x0D, 0x0A, 0x62})},
        {SimpleOutputCallbacks::SE_UTF8, L"\u00E9\U0001F600", bytes({0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80})},
        {SimpleOutputCallbacks::SE_NATIVE, L"\u00E9\n", bytes({0xC3, 0xA9, 0x0D, 0x0A})},
        {static_cast<SimpleOutputCallbacks::StringEncoding>(3), L"abc", ""},
    };
    gnrtest::TempDir dir;
    // The object is created with UTF-8 while the blocks use several encodings, so the bytes must
    // follow the encoding given to open.
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    int n = 0;
    for (const auto& c : cases) {
        const std::wstring name = L"text" + std::to_wstring(n++) + L".txt";
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const auto handle = openBlock(*out, name.c_str(), &status, c.encoding);
        ASSERT_EQ(status, gnr::STATUS_OK);
        EXPECT_EQ(out->write(handle, c.text), gnr::STATUS_OK);
        EXPECT_EQ(out->close(handle), gnr::STATUS_OK);
        // n was already advanced when the name was built, so n - 1 is the index of the current
        // case.
        EXPECT_EQ(readFile(dir / name), c.expected) << "case " << n - 1;
    }
}

// Long text is narrowed in parts on the batch threads, a round of parts at a time: the bytes stay
// those of the narrowing on one thread, with a line feed on either side of a part's end, a text
// that is not a whole number of parts, and a character beyond ASCII near the end (the rounds
// before it written, the rest narrowed on the calling thread).
TEST(FileOutputCallbacks, LongTextGivesTheBytesOfTheNarrowingOnOneThread) {
    // Builds at least 21 * 262144 + 12345 = 5517369 characters. The loop stops after the line that
    // reaches this size.
    std::wstring ascii;
    for (std::size_t i = 0; ascii.size() < (std::size_t(21) << 18) + 12345; ++i)
        ascii += (i % 7 == 0) ? L"f 1/2/3 4/5/6\n" : L"v 0.125 -3.5 12\n";
    // With parts of 2^18 = 262144 characters, index 262143 is the last character of the first part
    // and index 524288 the first of the third. Each line feed grows to two bytes there, right
    // where the pieces are joined.
    ascii[(std::size_t(1) << 18) - 1] = L'\n';
    ascii[std::size_t(2) << 18] = L'\n';
    std::wstring wide = ascii;
    // Replacing a character keeps the length, so both texts split into parts alike and differ just
    // near the end.
    wide[wide.size() - 10] = L'\u00E9';
    gnrtest::TempDir dir;
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    auto* sized = dynamic_cast<gnrx::SizedTextOutput*>(out.get());
    ASSERT_NE(sized, nullptr);
    int n = 0;
    for (const bool withLength : {false, true})
        for (const auto encoding : {SimpleOutputCallbacks::SE_UTF8, SimpleOutputCallbacks::SE_NATIVE})
            for (const std::wstring* text : {&ascii, &wide}) {
                const std::wstring name = L"long" + std::to_wstring(n++) + L".txt";
                gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
                const auto handle = openBlock(*out, name.c_str(), &status, encoding);
                ASSERT_EQ(status, gnr::STATUS_OK);
                if (withLength) {
                    // The text holds no null character, so the call with a length and the
                    // null-terminated one must write the same bytes. The short second write shows
                    // that the file position is right after a long one.
                    EXPECT_EQ(sized->writeText(handle, text->c_str(), text->size()), gnr::STATUS_OK);
                    EXPECT_EQ(sized->writeText(handle, L"tail\n", 5), gnr::STATUS_OK);
                } else {
                    EXPECT_EQ(out->write(handle, text->c_str()), gnr::STATUS_OK);
                    EXPECT_EQ(out->write(handle, L"tail\n"), gnr::STATUS_OK);
                }
                EXPECT_EQ(out->close(handle), gnr::STATUS_OK);
                // The expectation narrows the two texts separately and joins them, as the two
                // writes do.
                const std::string expected = core::DefaultSRLHandler::toNarrowLines(text->c_str(), encoding) +
                                             core::DefaultSRLHandler::toNarrowLines(L"tail\n", encoding);
                // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of text,
                // as EXPECT_EQ would.
                EXPECT_TRUE(readFile(dir / name) == expected) << "case " << n - 1;
            }
}

// A long text whose writes fail (a device that is always full) fails at that write, with or
// without its length, while the rounds after the failing one are narrowed; the block still closes.
TEST(FileOutputCallbacks, LongTextFailingToBeWrittenFailsItsWrite) {
    // /dev/full is a Linux device on which writes fail with "no space left"; opening it succeeds,
    // so the failure falls on the write.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    std::wstring text;
    while (text.size() < (std::size_t(40) << 18))
        text += L"v 0.125 -3.5 12\n";
    for (const bool withLength : {false, true}) {
        // One object per open: a second open of the name would take "full_1".
        auto out = makeFileOutput("/dev", SimpleOutputCallbacks::SE_UTF8);
        auto* sized = dynamic_cast<gnrx::SizedTextOutput*>(out.get());
        ASSERT_NE(sized, nullptr);
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const auto handle = openBlock(*out, L"full", &status);
        ASSERT_EQ(status, gnr::STATUS_OK);
        // Both calls must report the failure themselves rather than leave it to the close, as the
        // text of over 10 million characters is far beyond what a stream would buffer.
        EXPECT_EQ(withLength ? sized->writeText(handle, text.c_str(), text.size()) : out->write(handle, text.c_str()),
                  gnr::STATUS_FILE_WRITE_FAILED);
        // The status is not checked; what matters here is that the close returns after a failed
        // write.
        out->close(handle);
    }
}

// ASCII text as bytes is written as the text write of the same characters widened, in every
// encoding: line feeds at either end, next to one another and at a 16-byte run's edges, CR LF
// already in the text, an empty text, a text of several of the narrowing's 16 KB pieces, and a
// long one narrowed in parts on the batch threads (line feeds on either side of a part's end).
TEST(FileOutputCallbacks, AsciiTextGivesTheBytesOfTheWideWrite) {
    // 70000 characters exceed four pieces of 16 KB (65536), so the text runs into a fifth.
    std::string pieces;
    for (std::size_t i = 0; pieces.size() < 70000; ++i)
        pieces += (i % 5 == 0) ? "f 1/2/3 4/5/6 7/8/9\n" : "v 0.125 -3.5 12.75\n";
    std::string parts;
    for (std::size_t i = 0; parts.size() < (std::size_t(21) << 18) + 12345; ++i)
        parts += (i % 7 == 0) ? "f 1/2/3 4/5/6\n" : "v 0.125 -3.5 12\n";
    parts[(std::size_t(1) << 18) - 1] = '\n';
    parts[std::size_t(2) << 18] = '\n';
    // "0123456789abcde\n" is 16 characters, with the line feed last in a 16-byte run; one digit
    // more moves it to the start of the next run. The text of z's puts a feed at position 32 and
    // then 17 more in a row, which is longer than a run.
    const std::vector<std::string> texts = {
        "",
        "x",
        "\n",
        "\n\n\n",
        "a\nb",
        "a\r\nb\n",
        "0123456789abcde\n",
        "0123456789abcdef\n",
        "\n0123456789abcdef0123456789abcdef\n",
        std::string(31, 'z') + "\n" + std::string(17, '\n'),
        pieces,
        parts,
    };
    gnrtest::TempDir dir;
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    auto* sized = dynamic_cast<gnrx::SizedTextOutput*>(out.get());
    ASSERT_NE(sized, nullptr);
    int n = 0;
    for (const auto encoding : {SimpleOutputCallbacks::SE_NATIVE, SimpleOutputCallbacks::SE_UTF8,
                                SimpleOutputCallbacks::SE_UTF16, static_cast<SimpleOutputCallbacks::StringEncoding>(3)})
        for (const std::string& text : texts) {
            // Copies each char into a wchar_t by value, which is right for ASCII, where the codes
            // are the same in both.
            const std::wstring wide(text.begin(), text.end());
            const std::wstring name = L"ascii" + std::to_wstring(n++);
            gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
            // Both blocks are open together under different names, so the suffix rule does not
            // come into play.
            const auto asBytes = openBlock(*out, (name + L"_bytes.txt").c_str(), &status, encoding);
            ASSERT_EQ(status, gnr::STATUS_OK);
            const auto asWide = openBlock(*out, (name + L"_wide.txt").c_str(), &status, encoding);
            ASSERT_EQ(status, gnr::STATUS_OK);
            // Twice, so that a second write follows the first in the file.
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(sized->writeAsciiText(asBytes, text.data(), text.size()), gnr::STATUS_OK);
                EXPECT_EQ(out->write(asWide, wide.c_str()), gnr::STATUS_OK);
            }
            EXPECT_EQ(out->close(asBytes), gnr::STATUS_OK);
            EXPECT_EQ(out->close(asWide), gnr::STATUS_OK);
            EXPECT_TRUE(readFile(dir / (name + L"_bytes.txt")) == readFile(dir / (name + L"_wide.txt")))
                << "case " << n - 1;
        }
    // A closed (or unknown) handle fails as the wide write does.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const auto closed = openBlock(*out, L"closed.txt", &status);
    ASSERT_EQ(status, gnr::STATUS_OK);
    ASSERT_EQ(out->close(closed), gnr::STATUS_OK);
    // The first check ties the result to that of the wide write; the second fixes the status, so
    // both could not drift to another value unnoticed.
    EXPECT_EQ(sized->writeAsciiText(closed, "x", 1), out->write(closed, L"x"));
    EXPECT_EQ(sized->writeAsciiText(closed, "x", 1), gnr::STATUS_FILE_WRITE_FAILED);
}

// On a device that is always full the ASCII write fails where the wide write of the same
// characters fails: a text longer than the stream's buffer (and one narrowed on the batch threads)
// at the write, a short one at the close.
TEST(FileOutputCallbacks, AsciiTextFailingToBeWrittenFailsAsTheWideWrite) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The three texts take different routes: 100000 characters pass a stream buffer, over 10
    // million are narrowed in parts, and 8 fit in the buffer.
    std::string longText;
    while (longText.size() < 100000)
        longText += "v 0.125 -3.5 12\n";
    std::string partsText;
    while (partsText.size() < (std::size_t(40) << 18))
        partsText += "v 0.125 -3.5 12\n";
    for (const std::string& text : {longText, partsText, std::string("v 1 2 3\n")}) {
        const std::wstring wide(text.begin(), text.end());
        // The array starts zeroed, and both rows are filled before they are compared below.
        gnr::Status results[2][2] = {}; // [bytes, wide][write, close]
        for (const bool asBytes : {true, false}) {
            // One object per open: a second open of the name would take "full_1".
            auto out = makeFileOutput("/dev", SimpleOutputCallbacks::SE_UTF8);
            auto* sized = dynamic_cast<gnrx::SizedTextOutput*>(out.get());
            ASSERT_NE(sized, nullptr);
            gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
            const auto handle = openBlock(*out, L"full", &status, SimpleOutputCallbacks::SE_NATIVE);
            ASSERT_EQ(status, gnr::STATUS_OK);
            results[asBytes ? 0 : 1][0] =
                asBytes ? sized->writeAsciiText(handle, text.data(), text.size()) : out->write(handle, wide.c_str());
            results[asBytes ? 0 : 1][1] = out->close(handle);
        }
        EXPECT_EQ(results[0][0], results[1][0]) << text.size();
        EXPECT_EQ(results[0][1], results[1][1]) << text.size();
        // The limit of 100 merely separates the 8-character text from the long ones. The short
        // text stays in the buffer, so the full device is first noticed when the close flushes it.
        if (text.size() > 100)
            EXPECT_EQ(results[0][0], gnr::STATUS_FILE_WRITE_FAILED);
        else
            EXPECT_EQ(results[0][1], gnr::STATUS_COULD_NOT_CLOSE_FILE);
    }
}

TEST(FileOutputCallbacks, UTF16FileDecodesWithIconv) {
    gnrtest::TempDir dir;
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF16);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const auto handle = openBlock(*out, L"wide.txt", &status, SimpleOutputCallbacks::SE_UTF16);
    ASSERT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(out->write(handle, L"Stra\u00DFe \u0416\n"), gnr::STATUS_OK);
    EXPECT_EQ(out->write(handle, L"\U0001F600 end"), gnr::STATUS_OK);
    EXPECT_EQ(out->close(handle), gnr::STATUS_OK);
    // Checks the file with a decoder independent of the code under test. The expected text has no
    // U+FEFF between the two writes, so the mark may appear just once, at the start. The line feed
    // comes back as CR LF, and the surrogate pair as a single wchar_t.
    EXPECT_EQ(decodeUTF16WithIconv(readFile(dir / "wide.txt")), L"Stra\u00DFe \u0416\r\n\U0001F600 end");
}

TEST(FileOutputCallbacks, SeekTellAndBytes) {
    gnrtest::TempDir dir;
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    EXPECT_TRUE(out->canSeek());
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const auto handle = openBlock(*out, L"bytes.bin", &status);
    const std::uint8_t data[] = {1, 2, 3, 4};
    EXPECT_EQ(out->write(handle, data, 4), gnr::STATUS_OK);
    EXPECT_EQ(out->tell(handle, &status), 4u);
    EXPECT_EQ(status, gnr::STATUS_OK);
    // From here the file changes from 1 2 3 4 to 1 1 2 4, as two bytes are written over positions
    // 1 and 2. One before the end is position 3, two further is 5, and the byte 4 written there
    // leaves a zero at position 4.
    EXPECT_EQ(out->seek(handle, 1, SimpleOutputCallbacks::SO_BEGIN), gnr::STATUS_OK);
    EXPECT_EQ(out->write(handle, data, 2), gnr::STATUS_OK);
    EXPECT_EQ(out->seek(handle, -1, SimpleOutputCallbacks::SO_END), gnr::STATUS_OK);
    EXPECT_EQ(out->tell(handle, &status), 3u);
    EXPECT_EQ(out->seek(handle, 2, SimpleOutputCallbacks::SO_CURRENT), gnr::STATUS_OK);
    EXPECT_EQ(out->write(handle, data + 3, 1), gnr::STATUS_OK);
    // A position before the start of the file is refused, and the handle stays usable for the
    // calls that follow.
    EXPECT_EQ(out->seek(handle, -10, SimpleOutputCallbacks::SO_BEGIN), gnr::STATUS_FILE_SEEK_FAILED);
    // Positions beyond the 32-bit range.
    EXPECT_EQ(out->seek(handle, std::int64_t(5) << 32, SimpleOutputCallbacks::SO_BEGIN), gnr::STATUS_OK);
    EXPECT_EQ(out->tell(handle, &status), std::uint64_t(5) << 32);
    EXPECT_EQ(out->logStats(handle, nullptr, 0, gnr::CT_GEOMETRY, nullptr), gnr::STATUS_OK);
    EXPECT_EQ(out->close(handle), gnr::STATUS_OK);
    // Still six bytes: moving to 5 * 2^32 without writing there does not lengthen the file.
    EXPECT_EQ(readFile(dir / "bytes.bin"), bytes({1, 1, 2, 4, 0, 4}));
}

TEST(FileOutputCallbacks, UnknownAndClosedHandles) {
    gnrtest::TempDir dir;
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const auto closed = openBlock(*out, L"closed.txt", &status);
    EXPECT_EQ(out->close(closed), gnr::STATUS_OK);
    const std::uint8_t byte = 7;
    // Three kinds of invalid handle: one already closed, the 0 that a failed open returns, and a
    // number this object never gave out.
    for (const std::uint64_t handle : {closed, std::uint64_t(0), std::uint64_t(12345)}) {
        EXPECT_EQ(out->close(handle), gnr::STATUS_COULD_NOT_CLOSE_FILE);
        EXPECT_EQ(out->write(handle, &byte, 1), gnr::STATUS_FILE_WRITE_FAILED);
        EXPECT_EQ(out->write(handle, L"text"), gnr::STATUS_FILE_WRITE_FAILED);
        EXPECT_EQ(out->seek(handle, 0, SimpleOutputCallbacks::SO_BEGIN), gnr::STATUS_FILE_SEEK_FAILED);
        // Since tell returns 0 for a failure and 0 is also a real position, the status is what
        // tells them apart; presetting OK proves that the call sets it.
        status = gnr::STATUS_OK;
        EXPECT_EQ(out->tell(handle, &status), 0u);
        EXPECT_EQ(status, gnr::STATUS_FILE_TELL_FAILED);
    }
}

TEST(FileOutputCallbacks, NullNameAndUnusableFolders) {
    gnrtest::TempDir dir;
    { std::ofstream(dir / "plainfile") << "x"; }
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    gnrtest::ScopedLogRecorder log;
    gnr::Status status = gnr::STATUS_OK;
    EXPECT_EQ(openBlock(*out, nullptr, &status), 0u);
    EXPECT_EQ(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
    EXPECT_TRUE(hasLineStartingWith(log, L"Could not open file (nullptr ptr)"));

    // A folder that cannot be created is a failed open, not an exception.
    status = gnr::STATUS_OK;
    // The status was reset first, because the null name above left the very value expected here.
    // The prefix ends before the error number, so the test does not depend on which one the system
    // gives.
    EXPECT_EQ(openBlock(*out, L"plainfile/sub/x.txt", &status), 0u);
    EXPECT_EQ(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
    EXPECT_TRUE(
        hasLineStartingWith(log, L"Could not open file '" + (dir / "plainfile/sub/x.txt").wstring() + L"', error = "));
}

// A name is judged by where its components lead, not by whether it contains "..".
TEST(FileOutputCallbacks, NamesStayInsideTheBaseDirectory) {
    gnrtest::TempDir dir;
    const fs::path base = dir / "base";
    fs::create_directory(base);
    auto out = makeFileOutput(base, SimpleOutputCallbacks::SE_UTF8);
    struct Case {
        const wchar_t* name;
        bool refused;
    };
    // In "a/../../escaped.txt" the depth goes 1, 0, -1, which is above the base.
    // "a/b/../../inside4.txt" goes 1, 2, 1, 0 and stays in. "/abs/inside3.txt" is taken relative
    // to the base and lands in its subfolder abs.
    const std::vector<Case> cases = {
        {L"../escaped.txt", true},         {L"a/../../escaped.txt", true}, {L"..\\escaped.txt", true},
        {L"a/./../inside1.txt", false},    {L"./inside2.txt", false},      {L"/abs/inside3.txt", false},
        {L"a/b/../../inside4.txt", false},
    };
    for (const auto& c : cases) {
        // A new recorder for each case keeps the line of an earlier refusal from satisfying a
        // later check.
        gnrtest::ScopedLogRecorder log;
        gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
        const auto handle = openBlock(*out, c.name, &status);
        if (c.refused) {
            EXPECT_EQ(handle, 0u) << c.name;
            EXPECT_EQ(status, gnr::STATUS_COULD_NOT_OPEN_FILE) << c.name;
            EXPECT_TRUE(hasLineStartingWith(log, std::wstring(L"Refusing to open '") + c.name +
                                                     L"': the name leaves the base directory '" + base.wstring() +
                                                     L"'"))
                << c.name;
        } else {
            EXPECT_EQ(status, gnr::STATUS_OK) << c.name;
            EXPECT_EQ(out->close(handle), gnr::STATUS_OK) << c.name;
        }
    }
    // The three refused names would all have led to this one path, next to the base folder.
    EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
    EXPECT_TRUE(fs::exists(base / "inside1.txt"));
    EXPECT_TRUE(fs::exists(base / "abs" / "inside3.txt"));
}

TEST(FileOutputCallbacks, PathJoining) {
    struct Case {
        const wchar_t* base;
        const wchar_t* name;
        const wchar_t* path;
    };
    // A "/" is inserted unless the base is empty or ends in "/", "\" or ":", or the name starts
    // with a slash. So "out" and "/a" give "out/a" with a single separator, and "c:" and "a" give
    // "c:a".
    const std::vector<Case> cases = {
        {L"", L"a/b", L"a/b"},     {L"out", L"a", L"out/a"},    {L"out/", L"a", L"out/a"},
        {L"out", L"/a", L"out/a"}, {L"out\\", L"a", L"out\\a"}, {L"c:", L"a", L"c:a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::joinBlockPath(c.base, c.name), c.path) << c.base << " + " << c.name;
}

TEST(FileOutputCallbacks, ClosingTwiceAndSRLBlocksNotOpen) {
    gnrtest::TempDir dir;
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const auto handle = openBlock(*out, L"twice.txt", &status);
    EXPECT_EQ(out->close(handle), gnr::STATUS_OK);
    EXPECT_EQ(out->close(handle), gnr::STATUS_COULD_NOT_CLOSE_FILE);
    // Closing an SRL block that was not opened is a success, unlike closing a handle for the
    // second time.
    EXPECT_EQ(out->closeSRLPrint(), gnr::STATUS_OK);
    EXPECT_EQ(out->closeSRLError(), gnr::STATUS_OK);
    EXPECT_EQ(out->closeSRLReport(), gnr::STATUS_OK);
    // Without a print block, prints go nowhere.
    EXPECT_EQ(out->srlPrint(0, 1, L"lost"), gnr::STATUS_OK);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1); // twice.txt
}

TEST(FileOutputCallbacks, DestroyClosesOpenBlocks) {
    gnrtest::TempDir dir;
    // The log name is relative and is resolved against the base folder, where the file is read
    // back at the end.
    auto out = makeFileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8, L"generate.log");
    ASSERT_NE(out, nullptr);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    const auto handle = openBlock(*out, L"unclosed.txt", &status);
    EXPECT_EQ(out->write(handle, L"kept"), gnr::STATUS_OK);
    EXPECT_EQ(out->generateError(4, gnr::STATUS_ILLEGAL_VALUE, L"bad"), gnr::STATUS_OK);
    // Destroying the object has to flush and close both the open block and the error log, since
    // nothing else does so before the files are read.
    out.reset();
    EXPECT_EQ(readFile(dir / "unclosed.txt"), "kept");
    // The log line carries the shape index and the number of the status, 30 for
    // STATUS_ILLEGAL_VALUE, and ends in CR LF although the message had no line end.
    EXPECT_EQ(readFile(dir / "generate.log"), "error at shape 4 (status 30): bad\r\n");
}

TEST(FileOutputCallbacks, CreateFailures) {
    gnrtest::TempDir dir;
    gnrtest::ScopedLogRecorder log;
    gnr::Status status = gnr::STATUS_OK;
    // Calls create directly, because the helper takes a path and cannot pass a null base.
    EXPECT_EQ(gnr::FileOutputCallbacks::create(nullptr, SimpleOutputCallbacks::SE_UTF8, nullptr, &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_ILLEGAL_VALUE);

    status = gnr::STATUS_OK;
    const fs::path base = dir / "missing";
    // The log file is opened during create, so a missing base already fails here; without a log
    // name it would fail at the first open. The exception is caught inside create and turned into
    // a null result and a status.
    EXPECT_EQ(makeFileOutput(base, SimpleOutputCallbacks::SE_UTF8, L"sub/generate.log", &status), nullptr);
    EXPECT_EQ(status, gnr::STATUS_COULD_NOT_OPEN_FILE);
    EXPECT_TRUE(hasLineStartingWith(log, L"gnr::FileOutputCallbacks::create failed, exception caught: 'Could not "
                                         L"open file. Failed to open a generate error log file/block at "
                                         L"sub/generate.log'"));
}

// The base folder need not exist, as no block is opened. Its name contains &, < and > to check
// that attribute values are escaped.
TEST(FileOutputCallbacks, XML) {
    gnrtest::TempDir dir;
    auto out = FileOutputPtr(gnr::FileOutputCallbacks::create(L"out&<dir>", SimpleOutputCallbacks::SE_UTF8));
    ASSERT_NE(out, nullptr);
    const std::string expected =
        "<FileOutputCallbacks>\n\t<attribute key=\"baseDir\" value=\"out&amp;&lt;dir&gt;\" type=\"str\"/>"
        "\n</FileOutputCallbacks>";
    char buffer[512];
    // On entry size is the capacity of the buffer, on return the size needed including the
    // terminating null, hence the + 1 below.
    size_t size = sizeof(buffer);
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    out->toXML(buffer, &size, &status);
    EXPECT_EQ(status, gnr::STATUS_OK);
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(size, expected.size() + 1);

    char small[4] = {'x', 'x', 'x', 'x'};
    // Claims one byte of a four-byte array: the call may write the terminator there and nothing
    // more, which the untouched "x" behind it shows. The full size is still returned, so a caller
    // can allocate that much and call again.
    size = 1;
    out->toXML(small, &size, &status);
    EXPECT_EQ(status, gnr::STATUS_STRING_TRUNCATED);
    EXPECT_EQ(small[0], '\0');
    EXPECT_EQ(small[1], 'x');
    EXPECT_EQ(size, expected.size() + 1);
}
