// The runtime's own text formats: any bytes through the text decoder and the table decoder,
// and through the raw texture decoder with the input's first line as the URI's query.
// Must hold beyond "no crash": decoded text has no surrogate, nothing above U+FFFF, no CR and no
// replaced control; a table's counts agree with its cells; a texture never describes more
// pixel bytes than the stream held.
#include "FuzzSupport.h"

#include "decoders/CSVDecoder.h"
#include "decoders/RawTextureDecoder.h"
#include "decoders/TextDecoder.h"

#include "gnrx/Texture.h"

#include <exception>
#include <sstream>

namespace {

using Results = std::vector<std::shared_ptr<gnrx::Content>>;

// Shared by the text decoder's result and every table cell. The unsigned cast turns a negative
// wchar_t into a huge value, which the upper bound then catches.
void checkText(const std::wstring& text) {
    for (const wchar_t c : text) {
        const auto unit = static_cast<std::uint32_t>(c);
        if ((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0xFFFF)
            gnrfuzz::fail("text holds a surrogate or a code point above U+FFFF");
        // Tab and line feed are the two characters below 0x20 that may remain.
        if (unit == L'\r' || (unit < 0x20 && unit != L'\t' && unit != L'\n') || unit == 0x7F)
            gnrfuzz::fail("text holds a control that normalisation replaces");
    }
}

void decodeText(const std::string& bytes) {
    std::istringstream stream(bytes);
    Results results;
    std::wstring warnings;
    try {
        core::TextDecoder().decode(results, stream, nullptr, L"fuzz.txt", nullptr, warnings);
    } catch (const std::runtime_error&) {
        // A failed decode must leave the result list as empty as it was passed in.
        if (!results.empty())
            gnrfuzz::fail("a failed text decode left content");
        return;
    }
    // After a decode without an exception, at(0) throws if the list is empty; nothing here catches
    // that, so a silent non-result also ends the run.
    const auto text = std::dynamic_pointer_cast<gnrx::CTString>(results.at(0));
    checkText(*text->getString());
}

void decodeTable(const std::string& bytes) {
    std::istringstream stream(bytes);
    Results results;
    std::wstring warnings;
    try {
        core::CSVDecoder().decode(results, stream, nullptr, L"fuzz.csv", nullptr, warnings);
    } catch (const std::runtime_error&) {
        return;
    }
    const auto table = std::dynamic_pointer_cast<gnrx::Table>(results.at(0));
    const std::size_t cells = table->getNumCells();
    const std::size_t rows = table->getNumRows();
    if ((rows == 0) != (cells == 0))
        gnrfuzz::fail("rows and cells disagree about an empty table");
    // The zero case is chosen first, so the division never sees zero rows. Six cells in two rows
    // must report three columns.
    if (table->getNumColumns() != (rows == 0 ? 0 : cells / rows))
        gnrfuzz::fail("columns are not cells / rows");
    for (const auto& cell : *table->getStrings())
        checkText(*cell);
    if (table->getFloats()->size() != cells)
        gnrfuzz::fail("not one float per cell");
}

// Splits the input at its first line feed: "ab\nXYZ" gives the query "ab" and three pixel bytes.
// The query takes at most 64 bytes; if no line feed comes by then, the byte at index 64 is skipped
// as the separator. A shorter input without a line feed leaves the pixel stream empty.
void decodeRaw(const std::uint8_t* data, std::size_t size) {
    std::size_t lineEnd = 0;
    while (lineEnd < size && lineEnd < 64 && data[lineEnd] != '\n')
        ++lineEnd;
    const std::wstring key = L"memory://1/2.raw?" + gnrfuzz::text(data, lineEnd);
    const std::size_t pixelStart = lineEnd < size ? lineEnd + 1 : size;
    std::istringstream stream(gnrfuzz::bytes(data + pixelStart, size - pixelStart));
    Results results;
    std::wstring warnings;
    try {
        core::RawTextureDecoder().decode(results, stream, nullptr, key, nullptr, warnings);
    } catch (const std::exception&) {
        if (!results.empty())
            gnrfuzz::fail("a failed raw decode left content");
        return;
    }
    const auto texture = std::dynamic_pointer_cast<gnrx::Texture>(results.at(0));
    // Starting from a 64-bit width keeps the product from wrapping at 32 bits, which could make a
    // huge texture look small enough to pass.
    const std::uint64_t described = std::uint64_t{texture->getWidth()} * texture->getHeight() *
                                    gnrx::Texture::getBytesPerPixel(texture->getFormat());
    // The buffer must match the dimensions exactly, but pixel bytes left over in the stream are
    // allowed.
    if (described != texture->getBufferSize() || described > size - pixelStart)
        gnrfuzz::fail("texture describes more pixels than were read");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gnrfuzz::addDefaultLimits(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw = gnrfuzz::bytes(data, size);
    // Each decoder gets the whole input and its own stream, so a refusal by one does not keep the
    // next from running.
    decodeText(raw);
    decodeTable(raw);
    decodeRaw(data, size);
    return 0;
}
