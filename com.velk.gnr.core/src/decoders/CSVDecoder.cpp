/*
 * Turns delimited text into a table in two passes over the same text. The decoder reads the stream
 * into one wide string, cuts trailing line feeds, and lets the detection count delimiter
 * candidates line by line; that pass yields both the delimiter and the row count. The second pass
 * splits the text into one flat list of cells with that delimiter. The table then derives its
 * column count from the two numbers, and converts cells to floats only when they are first asked
 * for.
 */
#include "decoders/CSVDecoder.h"

#include "decoders/TextStream.h"
#include "values/StringToFloat.h"

#include <cstdint>

namespace core {

namespace {

constexpr std::size_t LOOKUP_SIZE = 128;

// Evaluated at compile time: a candidate of 128 or above would make the table builder below index
// past its array.
constexpr bool candidatesFitTheLookup() {
    for (const wchar_t c : constants::CSV_DELIMITERS)
        if (static_cast<std::uint32_t>(c) >= LOOKUP_SIZE)
            return false;
    return true;
}
static_assert(candidatesFitTheLookup(), "unexpected delimiter candidate!");

// Character to candidate position, -1 for the rest.
constexpr std::array<std::int8_t, LOOKUP_SIZE> makeCandidateLookup() {
    std::array<std::int8_t, LOOKUP_SIZE> lookup{};
    for (auto& entry : lookup)
        entry = -1;
    for (std::size_t i = 0; i < constants::CSV_DELIMITERS.size(); ++i)
        lookup[static_cast<std::size_t>(constants::CSV_DELIMITERS[i])] = static_cast<std::int8_t>(i);
    return lookup;
}

constexpr std::array<std::int8_t, LOOKUP_SIZE> CANDIDATE_LOOKUP = makeCandidateLookup();

// The cast to unsigned turns a negative wchar_t into a large value, so it fails the range test
// instead of indexing before the table.
int candidateOf(wchar_t c) {
    return static_cast<std::uint32_t>(c) < LOOKUP_SIZE ? CANDIDATE_LOOKUP[static_cast<std::size_t>(c)] : -1;
}

} // namespace

// The division rounds down: 7 cells in 3 rows give 2 columns. Members initialise in declaration
// order, so mColumns reads the cells before mCells takes the pointer over; moving mCells ahead of
// it in the class would break this.
TableImpl::TableImpl(std::size_t rows, std::shared_ptr<const Cells> cells)
    : mRows(rows), mColumns(rows == 0 ? 0 : cells->size() / rows), mCells(std::move(cells)) {}

std::shared_ptr<const std::vector<double>> TableImpl::getFloats() const {
    const std::lock_guard<std::mutex> lock(mMutex);
    // The member is set only after the last cell is converted, so an exception on the way leaves
    // it null and the next call starts again.
    if (mFloats == nullptr) {
        auto floats = std::make_shared<std::vector<double>>();
        floats->reserve(mCells->size());
        for (const auto& cell : *mCells)
            floats->push_back(GC::stringToFloat(*cell));
        mFloats = std::move(floats);
    }
    return mFloats;
}

DelimiterDetection detectDelimiter(std::wstring_view text) {
    if (text.empty())
        return {L'\n', 0, std::wstring()};
    std::vector<CandidateCounts> lines;
    CandidateCounts counts{};
    bool inQuotes = false;
    // A quote opens a quoted field only while this is set. The delimiter is not known yet, so
    // every candidate outside quotes counts as the start of a new field.
    bool fieldStart = true;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const wchar_t c = text[i];
        if (c == L'\n') {
            if (inQuotes) {
                fieldStart = false;
            } else {
                lines.push_back(counts);
                counts = CandidateCounts{};
                fieldStart = true;
            }
        } else if (c == L'"') {
            if (!inQuotes) {
                inQuotes = fieldStart;
            } else if (i + 1 < size) {
                if (text[i + 1] == L'"')
                    ++i; // an escaped quote; quotes stay open
                else
                    inQuotes = false;
            }
            fieldStart = false;
        } else {
            const int candidate = inQuotes ? -1 : candidateOf(c);
            if (candidate >= 0) {
                ++counts[static_cast<std::size_t>(candidate)];
                fieldStart = true;
            } else {
                fieldStart = false;
            }
        }
    }
    // The last line has no line feed behind it, so its counts are added here: "a,b\nc,d" gives two
    // lines.
    lines.push_back(counts);
    const wchar_t delimiter = chooseDelimiter(lines);
    return {delimiter, lines.size(), delimiter == L'\n' ? raggedLinesWarning(lines) : std::wstring()};
}

std::wstring raggedLinesWarning(const std::vector<CandidateCounts>& lines) {
    if (lines.size() < 2)
        return {};
    const CandidateCounts& first = lines.front();
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The line loop is the inner one, so an earlier candidate is reported even if a later
        // candidate differs on an earlier line.
        for (std::size_t line = 1; line < lines.size(); ++line) {
            if (lines[line][i] == first[i])
                continue;
            const wchar_t delimiter = constants::CSV_DELIMITERS[i];
            return L"CSV: line " + std::to_wstring(line + 1) + L" has " + std::to_wstring(lines[line][i]) + L" '" +
                   delimiter + L"' where line 1 has " + std::to_wstring(first[i]) +
                   L"; the table is read without splitting.";
        }
    }
    return {};
}

wchar_t chooseDelimiter(const std::vector<CandidateCounts>& lines) {
    if (lines.empty())
        return L'\n';
    const CandidateCounts& first = lines.front();
    if (lines.size() == 1) {
        std::size_t best = 0;
        // The strict comparison keeps the earlier candidate on a tie.
        for (std::size_t i = 1; i < first.size(); ++i)
            if (first[i] > first[best])
                best = i;
        return first[best] == 0 ? L'\n' : constants::CSV_DELIMITERS[best];
    }
    // Frequency no longer matters here: a candidate found once in every line wins over one found
    // five times in one line and four in the next.
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] == 0)
            continue;
        bool same = true;
        for (const CandidateCounts& line : lines)
            same = same && line[i] == first[i];
        if (same)
            return constants::CSV_DELIMITERS[i];
    }
    return L'\n';
}

gnrx::Table::Cells splitCells(std::wstring_view text, wchar_t delimiter) {
    gnrx::Table::Cells cells;
    if (text.empty())
        return cells;
    std::wstring cell;
    bool inQuotes = false;
    bool cellStart = true;
    const auto appendCell = [&] {
        cells.push_back(std::make_shared<const std::wstring>(cell));
        cell.clear();
        cellStart = true;
    };
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const wchar_t c = text[i];
        // Tested before the delimiter, so with L'\n' as delimiter every line becomes one cell. Row
        // ends leave no mark in the list: "a,b\nc,d" gives a, b, c, d.
        if (c == L'\n' && !inQuotes) {
            appendCell();
        } else if (c == L'\n') {
            cellStart = false; // dropped: a quoted line feed neither ends the cell nor enters it
        } else if (c == L'"') {
            if (!inQuotes) {
                inQuotes = cellStart; // elsewhere in a cell a quote is dropped
            } else if (i + 1 < size) {
                // For the text "a""b" in quotes, the middle pair adds one quote and the extra step
                // skips its second half, so the cell reads a"b.
                if (text[i + 1] == L'"') {
                    cell += L'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            }
            cellStart = false;
        } else if (c == delimiter && !inQuotes) {
            appendCell();
        } else {
            // A run of ordinary characters enters the cell at once.
            std::size_t end = i + 1;
            while (end < size && text[end] != L'\n' && text[end] != L'"' && (inQuotes || text[end] != delimiter))
                ++end;
            cell.append(text.substr(i, end - i));
            // Steps back by one because the loop's own increment then lands on the character that
            // ended the run.
            i = end - 1;
            cellStart = false;
        }
    }
    // The last cell has no terminator; "a," therefore gives "a" and an empty cell.
    appendCell();
    return cells;
}

void CSVDecoder::decode(std::vector<std::shared_ptr<gnrx::Content>>& results, std::istream& stream, gnr::Cache*,
                        const std::wstring&, const gnrx::ResolveMap*, std::wstring& warnings) {
    // The view below points into this string, so the pointer has to stay alive until the cells are
    // split.
    const std::shared_ptr<const std::wstring> read = readTextStream(stream);
    std::wstring_view text = *read;
    // Without this each trailing line feed would add an empty line, whose zero counts match no
    // delimiter: "a,b\n" would be read unsplit. Text made only of line feeds ends up empty and
    // gives a table with no rows.
    while (!text.empty() && text.back() == L'\n')
        text.remove_suffix(1);
    const DelimiterDetection detection = detectDelimiter(text);
    auto cells = std::make_shared<const gnrx::Table::Cells>(splitCells(text, detection.delimiter));
    auto table = std::make_shared<TableImpl>(detection.lines, std::move(cells));
    // Reading, detection and splitting, which may throw, are finished before the old results are
    // dropped.
    results.clear();
    results.push_back(std::move(table));
    if (!detection.warning.empty()) {
        if (!warnings.empty())
            warnings += L'\n';
        warnings += detection.warning;
    }
}

} // namespace core
