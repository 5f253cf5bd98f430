/*
 * Parses binary FBX from a byte span: it checks signature and version, then walks the top-level
 * records until it meets the footer. A record states its own absolute end offset, and its children
 * are parsed recursively inside that range, so the permitted limit narrows from file to record to
 * property list. parseRecord returns the record and leaves its end in m_lastEnd, which the caller
 * must read before parsing another. Packed arrays are inflated straight into the vector that
 * becomes the property.
 */
#include "FormatDetails.h"
#include "fbxrec/RecordReader.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace fbxrec {

namespace {

using detail::fail;

std::string at(std::uint64_t offset) {
    return " at offset " + std::to_string(offset);
}

[[noreturn]] void truncated(std::uint64_t offset) {
    fail("truncated record" + at(offset));
}

// Deflate expands at most 1032 times; a declared size beyond that cannot be backed by the input.
constexpr std::uint64_t inflationLimit(std::uint64_t packed) {
    // For 10 packed bytes the limit is 10384. Packed sizes come from a 32-bit field, so the
    // product stays far within 64 bits.
    return packed * 1032 + 64;
}

class BinaryParser {
public:
    explicit BinaryParser(std::span<const std::uint8_t> bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    Document parse() {
        if (m_size < detail::kSignatureCompared ||
            std::memcmp(m_data, detail::kBinarySignature, detail::kSignatureCompared) != 0)
            fail("not an FBX file");
        if (m_size < detail::kHeaderSize)
            truncated(detail::kHeaderSize - 4);
        Document doc;
        doc.binary = true;
        doc.version = detail::loadLE<std::uint32_t>(m_data + 23);
        if (doc.version < detail::kMinVersion || doc.version >= detail::kEndVersion)
            fail("version " + std::to_string(doc.version) + " is not supported");
        m_version = doc.version;
        // Wide headers use 8 bytes instead of 4 for each of the three leading fields. One byte for
        // the name length follows, so a narrow header takes 3 * 4 + 1 = 13 bytes.
        m_wide = doc.version >= detail::kWideHeaderVersion;
        m_headerSize = detail::recordHeaderSize(doc.version);

        std::uint64_t cursor = detail::kHeaderSize;
        for (;;) {
            // Asked before a header is read, so a file whose last record runs straight into the
            // footer is accepted without a NULL record.
            if (isFooterAt(cursor))
                break;
            if (cursor + m_headerSize > m_size)
                truncated(cursor);
            // A zero end offset can only be a NULL record, since a real record ends after its own
            // header.
            if (readUnsigned(cursor) == 0) {
                // The NULL record closing the top-level list; the footer must follow.
                cursor += m_headerSize;
                if (!isFooterAt(cursor))
                    truncated(cursor);
                break;
            }
            doc.records.push_back(parseRecord(cursor, m_size, 1));
            cursor = m_lastEnd;
        }
        return doc;
    }

private:
    // Does no range check; callers first make sure that a whole header lies within their limit.
    std::uint64_t readUnsigned(std::uint64_t offset) const {
        return m_wide ? detail::loadLE<std::uint64_t>(m_data + offset) : detail::loadLE<std::uint32_t>(m_data + offset);
    }

    // The footer: a 16-byte code, fewer than 32 zero bytes, the version, 120 zero bytes and the
    // closing 16 bytes, up to the end of the file.
    bool isFooterAt(std::uint64_t cursor) const {
        constexpr std::uint64_t tail = 4 + detail::kFooterZeros + sizeof detail::kFooterMagic;
        // The first test keeps the subtraction from wrapping. Passing both also guarantees
        // versionAt >= zerosFrom for the gap computed below. The content of the 16-byte code
        // itself is not looked at.
        if (cursor > m_size || m_size - cursor < 16 + tail)
            return false;
        const std::uint64_t zerosFrom = cursor + 16;
        const std::uint64_t versionAt = m_size - tail;
        if (versionAt - zerosFrom >= 32)
            return false;
        if (std::memcmp(m_data + m_size - 16, detail::kFooterMagic, 16) != 0)
            return false;
        // The version must repeat the one in the header, which makes it unlikely that record data
        // is taken for a footer.
        if (detail::loadLE<std::uint32_t>(m_data + versionAt) != m_version)
            return false;
        auto zero = [&](std::uint64_t from, std::uint64_t to) {
            return std::all_of(m_data + from, m_data + to, [](std::uint8_t b) { return b == 0; });
        };
        return zero(zerosFrom, versionAt) && zero(versionAt + 4, m_size - 16);
    }

    // Reads the record at offset, which must end by limit, the end of its parent or of the file.
    // Depth starts at 1 here, which allows as many levels as the text parser counting from 0.
    Record parseRecord(std::uint64_t offset, std::uint64_t limit, int depth) {
        if (depth > detail::kMaxDepth)
            fail("records nested deeper than " + std::to_string(detail::kMaxDepth) + at(offset));
        if (offset + m_headerSize > limit)
            truncated(offset);
        const std::uint64_t fieldSize = m_wide ? 8 : 4;
        const std::uint64_t endOffset = readUnsigned(offset);
        const std::uint64_t declared = readUnsigned(offset + fieldSize);
        const std::uint64_t listBytes = readUnsigned(offset + 2 * fieldSize);
        // A single byte, so a name has at most 255 characters.
        const std::uint64_t nameLength = m_data[offset + 3 * fieldSize];
        const std::uint64_t nameEnd = offset + m_headerSize + nameLength;
        if (nameEnd > limit)
            truncated(offset);
        // Besides keeping the record inside its parent, this ensures progress: the end lies at
        // least one header past the start, so the loops over records cannot stand still.
        if (endOffset < nameEnd || endOffset > limit)
            fail("record" + at(offset) + " ends at " + std::to_string(endOffset) + ", outside " +
                 std::to_string(nameEnd) + ".." + std::to_string(limit));
        // Compared by subtraction, which the check above keeps from going negative; adding a huge
        // listBytes to nameEnd could wrap around.
        if (listBytes > endOffset - nameEnd)
            truncated(offset);

        Record record;
        record.name.assign(reinterpret_cast<const char*>(m_data + offset + m_headerSize), nameLength);
        const std::uint64_t listEnd = nameEnd + listBytes;
        // Every property takes at least two bytes: the declared count sizes nothing beyond that.
        record.properties.reserve(static_cast<std::size_t>(std::min(declared, listBytes / 2)));
        std::uint64_t cursor = nameEnd;
        // Each property is held to listEnd, so the loop stops exactly there and never inside the
        // child records.
        while (cursor < listEnd)
            cursor = parseProperty(cursor, listEnd, record.properties);
        if (record.properties.size() != declared)
            fail("property list" + at(nameEnd) + " holds " + std::to_string(record.properties.size()) +
                 " properties, " + std::to_string(declared) + " declared");

        // Children are bounded by the end offset; a NULL record, where present, closes the list.
        while (cursor < endOffset) {
            // The record ends at endOffset even when the NULL record stops the loop earlier.
            if (cursor + m_headerSize <= endOffset && readUnsigned(cursor) == 0)
                break;
            record.children.push_back(parseRecord(cursor, endOffset, depth + 1));
            cursor = m_lastEnd;
        }
        // Set after the children, because each of them overwrites it with its own end.
        m_lastEnd = endOffset;
        return record;
    }

    // Reads element count, encoding and stored size, 32 bits each, followed by the data. It moves
    // cursor past the data; offset, the place of the type byte, serves only the error messages.
    template <typename T> std::vector<T> parseArray(std::uint64_t offset, std::uint64_t limit, std::uint64_t& cursor) {
        if (limit - cursor < 12)
            truncated(offset);
        const std::uint32_t count = detail::loadLE<std::uint32_t>(m_data + cursor);
        const std::uint32_t encoding = detail::loadLE<std::uint32_t>(m_data + cursor + 4);
        const std::uint32_t packed = detail::loadLE<std::uint32_t>(m_data + cursor + 8);
        cursor += 12;
        if (packed > limit - cursor)
            truncated(offset);
        const std::uint8_t* source = m_data + cursor;
        cursor += packed;
        // Widened before multiplying: 2^30 doubles need 2^33 bytes, more than 32 bits can hold.
        const std::uint64_t bytes = std::uint64_t(count) * sizeof(T);
        auto inflatesTo = [&](std::uint64_t produced) {
            fail("array of " + std::to_string(count) + " elements" + at(offset) + " inflates to " +
                 std::to_string(produced) + " bytes");
        };
        if (encoding == 0) {
            // Plain data must match exactly: 3 floats need 12 stored bytes, no more and no fewer.
            if (bytes != packed)
                inflatesTo(packed);
            std::vector<T> values(count);
            // An empty vector may have a null data pointer, which memcpy must not be given.
            if (bytes != 0)
                std::memcpy(values.data(), source, bytes);
            return values;
        }
        if (encoding != 1)
            fail("array" + at(offset) + " has encoding " + std::to_string(encoding));
        // Refused before the vector is allocated: 10 packed bytes cannot yield 2000 doubles, as
        // 16000 is above 10384. The stream is then inflated only to name its true size in the
        // message.
        if (bytes > inflationLimit(packed))
            inflatesTo(inflatedSize(source, packed, nullptr, 0));
        std::vector<T> values(count);
        const std::uint64_t produced =
            inflatedSize(source, packed, reinterpret_cast<std::uint8_t*>(values.data()), bytes);
        // Catches both directions: a short stream would leave trailing zeros in values, and a long
        // one is counted past the capacity without being stored.
        if (produced != bytes)
            inflatesTo(produced);
        return values;
    }

    // Inflates into out (capacity bytes); past it, only counts. Answers the bytes the stream
    // yields up to its end or its first error, counted at most to the deflate limit plus one.
    std::uint64_t inflatedSize(const std::uint8_t* source, std::uint32_t packed, std::uint8_t* out,
                               std::uint64_t capacity) {
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            fail("inflate could not start");
        z.next_in = const_cast<Bytef*>(source);
        z.avail_in = packed;
        std::uint64_t produced = 0;
        const std::uint64_t cap = inflationLimit(packed) + 1;
        int ret = Z_OK;
        while (ret == Z_OK && produced < cap) {
            // Output beyond the capacity goes to the scratch buffer and is overwritten on the next
            // turn. With a capacity of 0, out is never touched and may be null.
            std::uint8_t* target = m_scratch;
            std::uint64_t room = sizeof m_scratch;
            if (produced < capacity) {
                target = out + produced;
                room = capacity - produced;
            }
            // zlib counts output in uInt, so a larger room is filled over several turns.
            const auto chunk = static_cast<uInt>(std::min<std::uint64_t>(room, std::numeric_limits<uInt>::max()));
            z.next_out = target;
            z.avail_out = chunk;
            ret = inflate(&z, Z_NO_FLUSH);
            produced += chunk - z.avail_out;
            if (ret == Z_BUF_ERROR && z.avail_in == 0)
                break; // input ended without the stream's end
        }
        // Nothing in the loop calls fail, so the inflate state is released on each way out of it.
        inflateEnd(&z);
        return produced;
    }

    // Appends one property to out and answers the offset just after it. offset must lie below
    // limit, so that the type byte can be read and limit - cursor cannot wrap.
    std::uint64_t parseProperty(std::uint64_t offset, std::uint64_t limit, std::vector<Property>& out) {
        std::uint64_t cursor = offset + 1;
        auto need = [&](std::uint64_t n) {
            if (limit - cursor < n)
                truncated(offset);
        };
        // The pointer argument only carries the type T; it is null and never read through.
        auto scalar = [&]<typename T>(T*) {
            need(sizeof(T));
            out.emplace_back(detail::loadLE<T>(m_data + cursor));
            cursor += sizeof(T);
        };
        switch (static_cast<PropertyType>(m_data[offset])) {
        case PropertyType::Int16:
            scalar(static_cast<std::int16_t*>(nullptr));
            break;
        case PropertyType::Bool:
            need(1);
            out.emplace_back(m_data[cursor] != 0);
            cursor += 1;
            break;
        case PropertyType::Int32:
            scalar(static_cast<std::int32_t*>(nullptr));
            break;
        case PropertyType::Float:
            scalar(static_cast<float*>(nullptr));
            break;
        case PropertyType::Double:
            scalar(static_cast<double*>(nullptr));
            break;
        case PropertyType::Int64:
            scalar(static_cast<std::int64_t*>(nullptr));
            break;
        case PropertyType::FloatArray:
            out.emplace_back(parseArray<float>(offset, limit, cursor));
            break;
        case PropertyType::DoubleArray:
            out.emplace_back(parseArray<double>(offset, limit, cursor));
            break;
        case PropertyType::Int64Array:
            out.emplace_back(parseArray<std::int64_t>(offset, limit, cursor));
            break;
        case PropertyType::Int32Array:
            out.emplace_back(parseArray<std::int32_t>(offset, limit, cursor));
            break;
        case PropertyType::BoolArray:
            // Elements stay bytes with their stored values; they are not reduced to 0 and 1 as a
            // single bool is.
            out.emplace_back(parseArray<std::uint8_t>(offset, limit, cursor));
            break;
        case PropertyType::String:
        case PropertyType::Raw: {
            need(4);
            const std::uint32_t length = detail::loadLE<std::uint32_t>(m_data + cursor);
            cursor += 4;
            need(length);
            const std::uint8_t* p = m_data + cursor;
            // Both kinds share one layout, a 32-bit length and then the bytes, so a string may
            // contain zero characters.
            if (m_data[offset] == 'S')
                out.emplace_back(std::string(reinterpret_cast<const char*>(p), length));
            else
                out.emplace_back(RawBytes{std::vector<std::uint8_t>(p, p + length)});
            cursor += length;
            break;
        }
        default: {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const std::uint8_t t = m_data[offset];
            // The two half bytes index the hex digits: a type byte of 81 is shown as 0x51.
            fail(std::string("unknown property type 0x") + kHex[t >> 4] + kHex[t & 15] + at(offset));
        }
        }
        return cursor;
    }

    // Borrowed from the caller's span, which must stay valid while parsing. Names and property
    // data are copied out of it.
    const std::uint8_t* m_data;
    std::uint64_t m_size;
    std::uint32_t m_version = 0;
    bool m_wide = false;
    std::uint64_t m_headerSize = 13;
    // End offset of the record parsed last, valid until the next parseRecord call.
    std::uint64_t m_lastEnd = 0;
    // Takes inflated bytes that are only counted; its content is never read.
    std::uint8_t m_scratch[1 << 14];
};

} // namespace

Document readBinary(std::span<const std::uint8_t> bytes) {
    return BinaryParser(bytes).parse();
}

} // namespace fbxrec
