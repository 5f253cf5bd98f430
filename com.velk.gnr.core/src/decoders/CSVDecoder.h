#pragma once

#include "constants/ExtensionTables.h"

#include "gnrx/Decoder.h"
#include "gnrx/Table.h"

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// A decoded table: the cells in reading order and the line count of the delimiter detection.
// Only the total of the cells is kept, so getNumCells may exceed rows x columns for ragged rows.
class TableImpl final : public gnrx::Table {
public:
    TableImpl(std::size_t rows, std::shared_ptr<const Cells> cells);

    std::size_t getNumColumns() const override { return mColumns; } // cells / rows, 0 without rows
    std::size_t getNumRows() const override { return mRows; }
    std::size_t getNumCells() const override { return mCells->size(); }
    std::shared_ptr<const Cells> getStrings() const override { return mCells; }
    // Each cell through GC::stringToFloat, converted once under the table's mutex.
    std::shared_ptr<const std::vector<double>> getFloats() const override;

private:
    const std::size_t mRows;
    const std::size_t mColumns;
    const std::shared_ptr<const Cells> mCells;
    mutable std::mutex mMutex; // guards mFloats
    mutable std::shared_ptr<const std::vector<double>> mFloats;
};

// Occurrences of each delimiter candidate (constants::CSV_DELIMITERS) in one line.
using CandidateCounts = std::array<std::size_t, constants::CSV_DELIMITERS.size()>;

struct DelimiterDetection {
    wchar_t delimiter; // a candidate, or L'\n' when none qualifies
    std::size_t lines;
    std::wstring warning; // raggedLinesWarning when several lines leave no candidate, else empty
};

// Counts the candidates per line outside quoted fields; a line feed inside quotes joins lines.
DelimiterDetection detectDelimiter(std::wstring_view text);

// Why several lines give no delimiter: for the first candidate in the order of preference whose
// count is not the same in every line, the first line whose count differs from the first line's,
// as "CSV: line 2 has 1 ',' where line 1 has 2; the table is read without splitting." Empty
// when every candidate occurs equally often in every line (none at all, or a single line).
std::wstring raggedLinesWarning(const std::vector<CandidateCounts>& lines);

// One line: the most frequent candidate (the earlier on a tie), none when no candidate occurs.
// Several lines: the first candidate that occurs the same non-zero number of times in every line.
// None is L'\n'.
wchar_t chooseDelimiter(const std::vector<CandidateCounts>& lines);

// The cells of a text, row after row. Quotes at the start of a cell group text (a doubled quote
// inside gives one quote, a line feed inside is dropped); a quote elsewhere is dropped. Blanks
// stay. An empty text has no cells; otherwise the last cell counts also when it is empty.
gnrx::Table::Cells splitCells(std::wstring_view text, wchar_t delimiter);

// Decodes a delimited table (".csv", ".srlmat") into one TableImpl.
class CSVDecoder final : public gnrx::TableDecoder {
public:
    // Replaces the results with the table; on failure they stay as they were. A table of several
    // lines read without a delimiter because the lines disagree appends raggedLinesWarning to
    // `warnings`, after a line feed when they hold text already.
    void decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache* cache,
                const std::wstring& key, const gnrx::ResolveMap* resolveMap, std::wstring& warnings) override;
};

} // namespace core
