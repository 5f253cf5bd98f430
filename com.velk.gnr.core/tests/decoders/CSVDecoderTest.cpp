// The table decoder: delimiter detection, cell splitting and the float view.
#include "decoders/CSVDecoder.h"
#include "decoders/TextStream.h"

#include "util/base/StringConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks how delimited text becomes a table, from the raw bytes to the cells and their numbers.
// The table-driven cases take each input two ways, once through readTextStream and detectDelimiter
// and once through the whole decoder, so both must agree on the row count and the warning. Smaller
// tests feed hand-made counts to chooseDelimiter and raggedLinesWarning. The last ones cover
// ill-formed input and the numeric view, which is converted once per table and then shared, also
// between threads.
std::shared_ptr<core::TableImpl> decode(const std::string& bytes, const std::wstring& expectedWarnings = {}) {
    std::istringstream stream(bytes);
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings;
    core::CSVDecoder().decode(results, stream, nullptr, L"k.csv", nullptr, warnings);
    EXPECT_EQ(results.size(), 1u);
    // With the default argument this demands that no warning was written, so a test that expects
    // one has to pass its exact text.
    EXPECT_EQ(warnings, expectedWarnings);
    auto table = std::dynamic_pointer_cast<core::TableImpl>(results.front());
    EXPECT_NE(table, nullptr);
    return table;
}

// Copies the text behind each pointer, because comparing the pointers themselves would compare
// addresses and not cell contents.
std::vector<std::wstring> cellsOf(const gnrx::Table& table) {
    std::vector<std::wstring> cells;
    for (const auto& cell : *table.getStrings())
        cells.push_back(*cell);
    return cells;
}

// Writes a byte-order mark and then two bytes per character, keeping only the low 16 bits: U+00E4
// becomes E4 00 in little-endian and 00 E4 in big-endian order. A character above U+FFFF would be
// cut, not turned into a surrogate pair.
std::string utf16(const std::wstring& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const wchar_t c : text) {
        const char high = static_cast<char>((c >> 8) & 0xFF);
        const char low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// One input with what detection and decoding must both give. A line feed as delimiter means that
// no candidate was usable and each line is one cell, so columns is then 1, or 0 for a table
// without lines.
struct TableCase {
    const char* name;
    std::string bytes;
    wchar_t delimiter;
    std::size_t rows;
    std::size_t columns;
    std::vector<std::wstring> cells;
    std::wstring warning = {}; // of lines that leave no delimiter
};

TEST(CSVDecoder, DetectsTheDelimiterAndSplitsTheCells) {
    // The expected cells are listed row by row. Delimiters inside quotes do not split, a doubled
    // quote stands for one quote, and a line feed inside quotes neither ends the row nor stays in
    // the cell: a quoted a, line feed, b gives ab.
    const std::vector<TableCase> cases = {
        {"empty", "", L'\n', 0, 0, {}},
        {"line feeds only", "\n\n\n", L'\n', 0, 0, {}},
        {"two by two", "a,b\nc,d\n", L',', 2, 2, {L"a", L"b", L"c", L"d"}},
        {"comma before semicolon", "a;b,c\nd;e,f", L',', 2, 2, {L"a;b", L"c", L"d;e", L"f"}},
        {"empty middle line",
         "a,b\n\nc,d",
         L'\n',
         3,
         1,
         {L"a,b", L"", L"c,d"},
         L"CSV: line 2 has 0 ',' where line 1 has 1; the table is read without splitting."},
        {"spaces", "x y z", L' ', 1, 3, {L"x", L"y", L"z"}},
        {"tab and equals", "k=v\tw", L'\t', 1, 2, {L"k=v", L"w"}},
        {"one line, tie goes to the earlier", "a=b;c;d=e", L';', 1, 3, {L"a=b", L"c", L"d=e"}},
        {"one cell", "word", L'\n', 1, 1, {L"word"}},
        {"quoted delimiter", "\"a,b\",c", L',', 1, 2, {L"a,b", L"c"}},
        {"doubled quotes", "\"a\"\"b\"\"c\",d", L',', 1, 2, {L"a\"b\"c", L"d"}},
        {"escaped quote before a quoted delimiter", "\"a\"\",b\",c\nd,e", L',', 2, 2, {L"a\",b", L"c", L"d", L"e"}},
        {"quoted line feed", "\"a\nb\",c\nd,e", L',', 2, 2, {L"ab", L"c", L"d", L"e"}},
        {"blanks stay", "a , b\nc , d", L',', 2, 2, {L"a ", L" b", L"c ", L" d"}},
        {"quote inside a cell", "ab\"c,d", L',', 1, 2, {L"abc", L"d"}},
        {"ragged rows",
         "a,b,c\nd,e",
         L'\n',
         2,
         1,
         {L"a,b,c", L"d,e"},
         L"CSV: line 2 has 1 ',' where line 1 has 2; the table is read without splitting."},
        {"stray quote: more cells than rows x columns",
         "\n,\"\na",
         L'\n',
         2,
         1,
         {L"", L",", L"a"},
         L"CSV: line 2 has 1 ',' where line 1 has 0; the table is read without splitting."},
        {"empty last cell", "a,b\nc,", L',', 2, 2, {L"a", L"b", L"c", L""}},
        {"quote as last character", "a,\"", L',', 1, 2, {L"a", L""}},
        {"CR LF line ends", "a,b\r\nc,d\r\n", L',', 2, 2, {L"a", L"b", L"c", L"d"}},
        {"UTF-16LE", utf16(L"\u00E4,b\r\nc,d\r\n", false), L',', 2, 2, {L"\u00E4", L"b", L"c", L"d"}},
        {"UTF-16BE", utf16(L"\u00E4,b\r\nc,d\r\n", true), L',', 2, 2, {L"\u00E4", L"b", L"c", L"d"}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream stream(c.bytes);
        std::wstring text = *core::readTextStream(stream);
        // Without this, a final line feed would bring an empty last line with 0 commas against 1,
        // the same situation as in the empty middle line case. Three line feeds alone shrink to
        // the empty text, hence 0 rows.
        while (!text.empty() && text.back() == L'\n')
            text.pop_back();
        const core::DelimiterDetection detection = core::detectDelimiter(text);
        EXPECT_EQ(detection.delimiter, c.delimiter);
        EXPECT_EQ(detection.lines, c.rows);
        EXPECT_EQ(detection.warning, c.warning);

        const auto table = decode(c.bytes, c.warning);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->getNumRows(), c.rows);
        EXPECT_EQ(table->getNumColumns(), c.columns);
        // Compared with the list and not with rows times columns: the stray quote case has 2 rows
        // and 1 column but 3 cells.
        EXPECT_EQ(table->getNumCells(), c.cells.size());
        EXPECT_EQ(cellsOf(*table), c.cells);
    }
}

// Each Counts holds one line's number of commas, semicolons, tabs, spaces and equals signs, in
// this order of preference. In {1, 2, 0, 0, 2} the semicolon beats the comma by 2 to 1, and the
// equals sign, also 2, by its earlier place. With {2, 1, ...} and {1, 1, ...} the comma drops out
// because its count changes between the lines.
TEST(CSVDecoder, ChoosesByThePreferenceOrder) {
    using Counts = core::CandidateCounts;
    EXPECT_EQ(core::chooseDelimiter({}), L'\n');
    EXPECT_EQ(core::chooseDelimiter({Counts{0, 0, 0, 0, 0}}), L'\n');
    EXPECT_EQ(core::chooseDelimiter({Counts{1, 2, 0, 0, 2}}), L';');
    EXPECT_EQ(core::chooseDelimiter({Counts{0, 0, 0, 3, 3}}), L' ');
    EXPECT_EQ(core::chooseDelimiter({Counts{2, 1, 0, 0, 0}, Counts{1, 1, 0, 0, 0}}), L';');
    EXPECT_EQ(core::chooseDelimiter({Counts{0, 0, 1, 0, 4}, Counts{0, 0, 2, 0, 4}}), L'=');
    // The only candidate present changes from 1 to 2, so none is left and the line feed is
    // returned.
    EXPECT_EQ(core::chooseDelimiter({Counts{1, 0, 0, 0, 0}, Counts{2, 0, 0, 0, 0}}), L'\n');
}

TEST(CSVDecoder, RaggedLinesNameTheFirstCandidateInThePreferenceOrder) {
    using Counts = core::CandidateCounts;
    const std::wstring tail = L"; the table is read without splitting.";
    // The comma differs only in line 3, the semicolon already in line 2: the comma is named.
    EXPECT_EQ(core::raggedLinesWarning({Counts{1, 1, 0, 0, 0}, Counts{1, 0, 0, 0, 0}, Counts{0, 1, 0, 0, 0}}),
              L"CSV: line 3 has 0 ',' where line 1 has 1" + tail);
    // Candidates that never occur are passed over; so is one that occurs equally often everywhere.
    EXPECT_EQ(core::raggedLinesWarning({Counts{0, 2, 0, 3, 0}, Counts{0, 2, 0, 3, 0}, Counts{0, 2, 0, 4, 0}}),
              L"CSV: line 3 has 4 ' ' where line 1 has 3" + tail);
    EXPECT_EQ(core::raggedLinesWarning({Counts{0, 0, 2, 0, 0}, Counts{0, 0, 1, 0, 0}}),
              L"CSV: line 2 has 1 '\t' where line 1 has 2" + tail);
    // No lines, a single line, or lines without any candidate have no counts that could differ, so
    // the warning stays empty.
    EXPECT_EQ(core::raggedLinesWarning({}), L"");
    EXPECT_EQ(core::raggedLinesWarning({Counts{3, 0, 0, 1, 0}}), L"");
    EXPECT_EQ(core::raggedLinesWarning({Counts{0, 0, 0, 0, 0}, Counts{0, 0, 0, 0, 0}}), L"");

    // Through the decoder: the table is the unsplit lines, and a warning already there is kept.
    std::istringstream stream("a,b;c\nd,e\nf;g\n");
    std::vector<std::shared_ptr<gnrx::Content>> results;
    std::wstring warnings = L"earlier";
    core::CSVDecoder().decode(results, stream, nullptr, L"k.csv", nullptr, warnings);
    // The comma is counted 1, 1, 0 and the semicolon 1, 0, 1, so neither can split the lines. A
    // line feed joins the new warning to the earlier one.
    EXPECT_EQ(warnings, L"earlier\nCSV: line 3 has 0 ',' where line 1 has 1" + tail);
    ASSERT_EQ(results.size(), 1u);
    const auto table = std::dynamic_pointer_cast<core::TableImpl>(results.front());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(cellsOf(*table), (std::vector<std::wstring>{L"a,b;c", L"d,e", L"f;g"}));
}

// A line feed ends a cell just as the given delimiter does, so the input gives three cells in one
// flat list. Empty text gives no cell at all, not one empty cell.
TEST(CSVDecoder, SplitsWithAGivenDelimiter) {
    EXPECT_TRUE(core::splitCells(L"", L',').empty());
    const auto cells = core::splitCells(L"a;b\nc", L';');
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(*cells[2], L"c");
}

// The byte C3 announces a continuation byte, and the parenthesis is none. The list starts with one
// null entry, so that a change made before the failure would show in its size.
TEST(CSVDecoder, IllFormedUTF8AppendsNothing) {
    std::istringstream stream("a,b\n\xC3(");
    std::vector<std::shared_ptr<gnrx::Content>> results{nullptr};
    std::wstring warnings;
    EXPECT_THROW(core::CSVDecoder().decode(results, stream, nullptr, L"k.csv", nullptr, warnings), std::runtime_error);
    EXPECT_EQ(results.size(), 1u);
}

// NaN never equals itself, so an expected NaN needs its own check. The size assertion leaves only
// this function, not the calling test, but it keeps the loop inside both lists.
void expectFloats(const std::vector<double>& values, const std::vector<double>& expected) {
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(values[i])) << i;
        else
            EXPECT_EQ(values[i], expected[i]) << i;
    }
}

// The trailing comma makes an empty eighth cell. Blanks around a number are ignored and 2e3 is
// 2000; 12abc is expected to give 12 and 3.5kg to give 3, while x, -4x and the empty cell give
// NaN.
const std::string FLOAT_CELLS = "1,x,2e3, 7 ,12abc,3.5kg,-4x,";
const std::vector<double> FLOAT_VALUES = {1, NAN, 2000, 7, 12, 3, NAN, NAN};

TEST(CSVDecoder, FloatsAreConvertedOnceAndShared) {
    const auto table = decode(FLOAT_CELLS);
    const auto floats = table->getFloats();
    ASSERT_NE(floats, nullptr);
    expectFloats(*floats, FLOAT_VALUES);
    // Compares the pointers: the second call must hand out the same vector, not an equal one.
    EXPECT_EQ(table->getFloats(), floats);
    EXPECT_TRUE(decode("")->getFloats()->empty());
}

TEST(CSVDecoderConcurrency, FirstCallersShareOneConversion) {
    // Each round needs a fresh table, since the conversion happens only once per table and later
    // calls no longer compete for it.
    for (int round = 0; round < 20; ++round) {
        const auto table = decode(FLOAT_CELLS);
        // Sized before the threads start and not resized afterwards, so each thread writes its own
        // slot without a lock. The slots are read only after all threads have been joined.
        std::vector<std::shared_ptr<const std::vector<double>>> seen(8);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] { seen[i] = table->getFloats(); });
        for (auto& thread : threads)
            thread.join();
        for (const auto& floats : seen)
            EXPECT_EQ(floats, seen.front());
        expectFloats(*seen.front(), FLOAT_VALUES);
    }
}

} // namespace
