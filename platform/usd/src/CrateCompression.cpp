/*
 * Packs crate buffers into LZ4 blocks with a chunk-count byte in front and unpacks them again, and
 * codes integer lists as differences on top of that framing. On reading, a length-prefixed block
 * comes off a ByteReader, is unpacked and then summed back into the values; writing runs the same
 * steps in reverse. Nothing is kept here between calls: position, remaining budget and output live
 * in the caller's ByteReader, CrateLimits and string. Decoded sizes are charged to the CrateLimits
 * before memory is allocated for them, and malformed data ends in corrupt().
 */
#include "CrateFormat.h"

#include <lz4.h>

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

namespace usdl::crate {

// Must always throw: callers go straight on after the call as if their check had passed.
void corrupt(const std::string& what) {
    throw std::runtime_error("USD crate file is corrupt: " + what);
}

namespace {

// One LZ4 block into out[at, at + capacity); returns the bytes it gave.
std::uint64_t decompressBlock(std::string_view block, char* out, std::uint64_t capacity, const char* what) {
    // LZ4 takes its sizes as int, so a larger block could not be passed on by the cast below.
    if (block.size() > INT_MAX)
        corrupt(std::string(what) + ": compressed block too large");
    const int cap = static_cast<int>(std::min<std::uint64_t>(capacity, LZ4_MAX_INPUT));
    // Writes at most `cap` bytes; the result is negative for malformed data and also when the
    // output does not fit.
    const int n = LZ4_decompress_safe(block.data(), out, static_cast<int>(block.size()), cap);
    if (n < 0)
        corrupt(std::string(what) + ": bad LZ4 data");
    return static_cast<std::uint64_t>(n);
}

} // namespace

std::string decompressFramedUpTo(std::string_view framed, std::uint64_t maxSize, CrateLimits& limits,
                                 const char* what) {
    if (framed.empty())
        corrupt(std::string(what) + ": empty compressed data");
    // The whole upper bound is charged, before the allocation, even if the data turn out shorter.
    limits.take(maxSize, what);
    std::string out(maxSize, '\0');
    // Read as unsigned, so a count byte above 127 does not turn negative.
    const auto chunks = static_cast<std::uint8_t>(framed[0]);
    std::uint64_t size = 0;
    if (chunks == 0) {
        // A single block has no length field: it is everything after the count byte.
        size = decompressBlock(framed.substr(1), out.data(), maxSize, what);
    } else {
        ByteReader in(framed, 1, what);
        for (unsigned i = 0; i < chunks; ++i) {
            const auto length = in.read<std::int32_t>();
            if (length < 0)
                corrupt(std::string(what) + ": bad chunk length");
            // Chunks are unpacked back to back. A block gives at most the capacity it was passed,
            // so maxSize - size cannot wrap below zero.
            size +=
                decompressBlock(in.take(static_cast<std::uint64_t>(length)), out.data() + size, maxSize - size, what);
        }
        if (in.left() != 0)
            corrupt(std::string(what) + ": bytes after the last chunk");
    }
    out.resize(size);
    return out;
}

std::string decompressFramed(std::string_view framed, std::uint64_t size, CrateLimits& limits, const char* what) {
    // Output longer than `size` already fails inside LZ4 for lack of room, so the check below
    // catches the short results.
    std::string out = decompressFramedUpTo(framed, size, limits, what);
    if (out.size() != size)
        corrupt(std::string(what) + ": decompressed size " + std::to_string(out.size()) + " instead of " +
                std::to_string(size));
    return out;
}

// Appends to `out`, keeping what it holds. `input` must not view `out`, because growing the string
// may move its bytes.
void compressFramed(std::string_view input, std::string& out) {
    auto block = [&](std::string_view part) {
        const std::size_t at = out.size();
        const int bound = LZ4_compressBound(static_cast<int>(part.size()));
        // Grown to LZ4's worst case first, then trimmed to the bytes really written.
        out.resize(at + static_cast<std::size_t>(bound));
        const int n = LZ4_compress_default(part.data(), out.data() + at, static_cast<int>(part.size()), bound);
        if (n <= 0)
            throw std::runtime_error("LZ4 compression failed");
        out.resize(at + static_cast<std::size_t>(n));
        return n;
    };
    if (input.size() <= LZ4_MAX_INPUT) {
        out.push_back('\0');
        block(input);
        return;
    }
    // Rounds up: one byte more than LZ4_MAX_INPUT gives 2 chunks.
    const std::uint64_t chunks = (input.size() + LZ4_MAX_INPUT - 1) / LZ4_MAX_INPUT;
    if (chunks > 127)
        throw std::runtime_error("data too large for a USD crate file");
    out.push_back(static_cast<char>(chunks));
    for (std::uint64_t i = 0; i < chunks; ++i) {
        // The compressed length is known after the block is written, so a zero holds its place and
        // is overwritten. An index is kept, not a pointer, since the string may reallocate in
        // between.
        const std::size_t lengthAt = out.size();
        appendRaw(out, std::int32_t(0));
        const std::int32_t n = block(input.substr(i * LZ4_MAX_INPUT, LZ4_MAX_INPUT));
        std::memcpy(out.data() + lengthAt, &n, sizeof n);
    }
}

namespace {

// The signed integers of each code, by the width of the list's integers.
template <class Int> struct Widths;
template <> struct Widths<std::int32_t> {
    using Small = std::int8_t;
    using Medium = std::int16_t;
    using Large = std::int32_t;
};
// The codes of 64-bit lists start at 16 bits, not 8.
template <> struct Widths<std::int64_t> {
    using Small = std::int16_t;
    using Medium = std::int32_t;
    using Large = std::int64_t;
};

// `pos` must not be beyond the end, or the subtraction wraps. memcpy is used because the integers
// lie unaligned.
template <class T> T loadAt(const std::string& bytes, std::size_t& pos) {
    if (bytes.size() - pos < sizeof(T))
        corrupt("compressed integers: data ends early");
    T value;
    std::memcpy(&value, bytes.data() + pos, sizeof(T));
    pos += sizeof(T);
    return value;
}

} // namespace

template <class Int> std::vector<Int> readCompressedInts(ByteReader& in, std::uint64_t count, CrateLimits& limits) {
    using S = std::make_signed_t<Int>;
    using U = std::make_unsigned_t<Int>;
    using W = Widths<std::conditional_t<sizeof(Int) == 4, std::int32_t, std::int64_t>>;
    // The block is consumed even for a count of 0, which leaves `in` just after it.
    const auto compressedSize = in.read<std::uint64_t>();
    const std::string_view framed = in.take(compressedSize);
    if (count == 0)
        return {};
    // Comes before the size arithmetic below: it bounds `count`, so those products cannot
    // overflow.
    limits.takeItems(count, sizeof(Int), "compressed integers");
    // Two bits per integer, rounded up to whole bytes: 5 integers take 2 bytes.
    const std::uint64_t codeBytes = (count * 2 + 7) / 8;
    const std::string decoded =
        decompressFramedUpTo(framed, sizeof(Int) + codeBytes + count * sizeof(Int), limits, "compressed integers");
    std::size_t pos = 0;
    const S common = loadAt<S>(decoded, pos);
    if (decoded.size() - pos < codeBytes)
        corrupt("compressed integers: data ends early");
    const std::size_t codesAt = pos;
    pos += codeBytes;
    std::vector<Int> result(count);
    // Unsigned, so that sums past the range wrap around as the writer's differences did; signed
    // overflow would be undefined.
    U running = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Four codes share a byte, lowest bits first: integer 5 has bits 2 and 3 of byte 1.
        const unsigned code = (static_cast<unsigned char>(decoded[codesAt + i / 4]) >> (2 * (i % 4))) & 3u;
        S diff = common;
        switch (code) {
        case 1:
            diff = loadAt<typename W::Small>(decoded, pos);
            break;
        case 2:
            diff = loadAt<typename W::Medium>(decoded, pos);
            break;
        case 3:
            diff = static_cast<S>(loadAt<typename W::Large>(decoded, pos));
            break;
        default:
            break;
        }
        running = static_cast<U>(running + static_cast<U>(diff));
        result[i] = static_cast<Int>(running);
    }
    return result;
}

// The encoded form is the common difference, the 2-bit codes, then the differences that are not
// the common one. For the 32-bit values 10, 11, 12, 300 the differences are 10, 1, 1, 288 and the
// common one is 1; the codes 1, 0, 0, 2 make the byte 0x81, and 10 follows in one byte and 288 in
// two, 8 bytes in all before LZ4.
template <class Int> void writeCompressedInts(const Int* values, std::size_t count, std::string& out) {
    using S = std::make_signed_t<Int>;
    using U = std::make_unsigned_t<Int>;
    using W = Widths<std::conditional_t<sizeof(Int) == 4, std::int32_t, std::int64_t>>;
    std::vector<S> diffs(count);
    U previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const U value = static_cast<U>(values[i]);
        // The first difference is the first value itself. Unsigned 5 followed by 3 gives -2, which
        // still fits the smallest width.
        diffs[i] = static_cast<S>(static_cast<U>(value - previous));
        previous = value;
    }
    // The most common difference (the largest on a tie) is the one that takes no bytes: small
    // ones counted in a table, the others in a map.
    constexpr int RANGE = 1024;
    std::array<std::uint32_t, 2 * RANGE> counts{};
    std::unordered_map<S, std::uint32_t> large;
    for (const S d : diffs) {
        if (d >= -RANGE && d < RANGE)
            ++counts[static_cast<std::size_t>(d + RANGE)];
        else
            ++large[d];
    }
    S common = 0;
    std::uint32_t best = 0;
    // Going upwards with >= lets the larger difference win a tie. An empty list leaves `common` at
    // 0.
    for (int i = 0; i < 2 * RANGE; ++i)
        if (counts[static_cast<std::size_t>(i)] != 0 && counts[static_cast<std::size_t>(i)] >= best) {
            best = counts[static_cast<std::size_t>(i)];
            common = static_cast<S>(i - RANGE);
        }
    // The tie rule makes the result independent of the map's iteration order, so equal input gives
    // equal bytes.
    for (const auto& [d, n] : large)
        if (n > best || (n == best && d > common)) {
            best = n;
            common = d;
        }
    std::string encoded;
    const std::size_t codeBytes = (count * 2 + 7) / 8;
    encoded.reserve(sizeof(S) + codeBytes + count * sizeof(S));
    appendRaw(encoded, common);
    // The codes are ORed in below, so their bytes must start as zero.
    encoded.resize(sizeof(S) + codeBytes, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        const S d = diffs[i];
        unsigned code = 0;
        if (d == common) {
            code = 0;
        } else if (d >= std::numeric_limits<typename W::Small>::min() &&
                   d <= std::numeric_limits<typename W::Small>::max()) {
            code = 1;
            appendRaw(encoded, static_cast<typename W::Small>(d));
        } else if (d >= std::numeric_limits<typename W::Medium>::min() &&
                   d <= std::numeric_limits<typename W::Medium>::max()) {
            code = 2;
            appendRaw(encoded, static_cast<typename W::Medium>(d));
        } else {
            code = 3;
            appendRaw(encoded, static_cast<typename W::Large>(d));
        }
        encoded[sizeof(S) + i / 4] =
            static_cast<char>(static_cast<unsigned char>(encoded[sizeof(S) + i / 4]) | (code << (2 * (i % 4))));
    }
    // The length covers the framed bytes without its own 8, which is the amount readCompressedInts
    // takes after reading it.
    const std::size_t lengthAt = out.size();
    appendRaw(out, std::uint64_t(0));
    compressFramed(encoded, out);
    const std::uint64_t length = out.size() - lengthAt - sizeof(std::uint64_t);
    std::memcpy(out.data() + lengthAt, &length, sizeof length);
}

// The template bodies are in this source file, so other sources can link just to the integer types
// instantiated here.
template std::vector<std::int32_t> readCompressedInts<std::int32_t>(ByteReader&, std::uint64_t, CrateLimits&);
template std::vector<std::uint32_t> readCompressedInts<std::uint32_t>(ByteReader&, std::uint64_t, CrateLimits&);
template std::vector<std::int64_t> readCompressedInts<std::int64_t>(ByteReader&, std::uint64_t, CrateLimits&);
template std::vector<std::uint64_t> readCompressedInts<std::uint64_t>(ByteReader&, std::uint64_t, CrateLimits&);
template void writeCompressedInts<std::int32_t>(const std::int32_t*, std::size_t, std::string&);
template void writeCompressedInts<std::uint32_t>(const std::uint32_t*, std::size_t, std::string&);
template void writeCompressedInts<std::int64_t>(const std::int64_t*, std::size_t, std::string&);
template void writeCompressedInts<std::uint64_t>(const std::uint64_t*, std::size_t, std::string&);

} // namespace usdl::crate
