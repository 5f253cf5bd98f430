/*
 * Loads a file or stream into memory and picks the parser from its first bytes. readDocument
 * throws if neither form is recognized; detectForm itself just reports Unknown.
 */
#include "fbxrec/RecordReader.h"
#include "FormatDetails.h"

#include <fstream>

namespace fbxrec {

namespace {
constexpr std::size_t kChunk = std::size_t(1) << 20;
}

FileForm detectForm(std::span<const std::uint8_t> firstBytes) {
    // Input shorter than the compared 21 bytes skips memcmp and can still be recognized as text.
    if (firstBytes.size() >= detail::kSignatureCompared &&
        std::memcmp(firstBytes.data(), detail::kBinarySignature, detail::kSignatureCompared) == 0)
        return FileForm::Binary;
    std::string_view text(reinterpret_cast<const char*>(firstBytes.data()), firstBytes.size());
    // A UTF-8 byte order mark may stand before the text magic.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (text.starts_with(detail::kTextMagic))
        return FileForm::Ascii;
    return FileForm::Unknown;
}

Document readDocument(std::span<const std::uint8_t> bytes) {
    switch (detectForm(bytes)) {
    case FileForm::Binary:
        return readBinary(bytes);
    case FileForm::Ascii:
        return readAscii(bytes);
    default:
        detail::fail("not an FBX file");
    }
}

std::vector<std::uint8_t> readAll(Stream& stream) {
    std::vector<std::uint8_t> bytes;
    for (;;) {
        const std::size_t have = bytes.size();
        bytes.resize(have + kChunk);
        const std::size_t n = stream.read(bytes.data() + have, kChunk);
        // Cuts the chunk back to what arrived. A short read is not the end; reading goes on until
        // one returns 0.
        bytes.resize(have + std::min(n, kChunk));
        if (n == 0)
            break;
    }
    bytes.shrink_to_fit();
    return bytes;
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        detail::fail("cannot open " + path);
    std::vector<std::uint8_t> bytes;
    // The last, partial read sets the fail bit as well as the end bit, yet gcount still holds its
    // bytes. That is why bad() is checked afterwards and not fail().
    while (in) {
        const std::size_t have = bytes.size();
        bytes.resize(have + kChunk);
        in.read(reinterpret_cast<char*>(bytes.data() + have), static_cast<std::streamsize>(kChunk));
        bytes.resize(have + static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        detail::fail("cannot read " + path);
    return bytes;
}

} // namespace fbxrec
