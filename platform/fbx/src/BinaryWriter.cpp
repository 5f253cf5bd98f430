/*
 * Writes records in the binary form front to back, although each header holds sizes known only
 * later. begin puts out a zeroed header, the name and the properties and pushes the record on
 * m_open; end pops it and patches the header with the offset reached. Bytes pass through append
 * into m_buffer and from there to the stream, with m_flushed counting those already gone, so that
 * position() is the sum of both. prepareArrays may deflate arrays ahead of the begin that writes
 * them. finish comes last, after each begin has had its end, and adds the footer.
 */
#include "FormatDetails.h"
#include "fbxrec/RecordWriter.h"

#include <zlib.h>

#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fbxrec {

namespace {

using detail::fail;

// Ours; readers of the format do not check it.
constexpr std::uint8_t kFooterCode[16] = {0xF1, 0x0B, 0x7C, 0x35, 0x62, 0xA4, 0x1D, 0x9E,
                                          0x4B, 0xC0, 0x27, 0x88, 0x53, 0xE6, 0x19, 0xD2};

// Bytes collected before they go to the stream; record headers still in it are patched in place.
constexpr std::size_t kBufferSize = std::size_t(1) << 20;
// Payloads this large skip the buffer.
constexpr std::size_t kDirectWrite = std::size_t(1) << 16;

class BinaryWriter final : public RecordWriter {
public:
    BinaryWriter(Stream& stream, const WriteOptions& options)
        : m_stream(stream), m_options(options), m_wide(options.version >= detail::kWideHeaderVersion) {
        // Accepts 7000 to 7999. The check comes before the first append, so a refused version
        // leaves the stream as it was.
        if (options.version < detail::kMinVersion || options.version >= detail::kEndVersion)
            fail("version " + std::to_string(options.version) + " is not supported");
        // Offsets in the file count from where the stream stands now, so the document may start in
        // the middle of a stream. Seeks add this base back.
        m_base = m_stream.position();
        checkStream("position");
        m_buffer.reserve(kBufferSize);
        // 23 signature bytes and 4 of version put the first record at offset 27.
        append(detail::kBinarySignature, sizeof detail::kBinarySignature);
        put<std::uint32_t>(options.version);
    }

    void begin(std::string_view name, std::span<const Property> properties) override {
        // The length is stored in one byte.
        if (name.size() > 255)
            fail("record name of " + std::to_string(name.size()) + " bytes is longer than 255");
        // The parent learns of its child here; its own end() then knows that a child list has to
        // be closed.
        if (!m_open.empty())
            m_open.back().hasChildren = true;
        // Taken before the placeholder is written, so headerAt is the offset of the end-offset
        // field.
        Open rec{position(), properties.size(), 0, false, false};
        // Placeholder for three fields of 8 or 4 bytes. The name length that follows is final and
        // is not patched.
        const std::uint8_t zeros[24] = {};
        append(zeros, m_wide ? 24 : 12);
        put<std::uint8_t>(static_cast<std::uint8_t>(name.size()));
        append(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
        // The property list is measured rather than computed, since the size of a deflated array
        // is known only once it is written. The start lies behind the name, which the length must
        // not include.
        const std::uint64_t listStart = position();
        for (const Property& p : properties)
            putProperty(p);
        rec.propertyBytes = position() - listStart;
        m_open.push_back(rec);
    }

    // Makes end() close a child list even if no child follows. It acts on the innermost open
    // record, so it belongs between that record's begin and end.
    void nestedList() override {
        if (m_open.empty())
            fail("nested list of a record that was not begun");
        m_open.back().hasList = true;
    }

    void end() override {
        if (m_open.empty())
            fail("record ended that was not begun");
        const Open rec = m_open.back();
        m_open.pop_back();
        // The null record closes the child list and also follows a record that has neither
        // properties nor children. A record with one property and no children gets none. It has to
        // precede patchHeader, because the end offset covers it.
        if (m_options.nullRecords && (rec.hasChildren || rec.hasList || rec.propertyCount == 0))
            putNull();
        patchHeader(rec);
    }

    // Deflates the announced arrays at once; a later write of one of them takes its bytes. What
    // an earlier call left unwritten is forgotten, so no other array at its address takes them.
    void prepareArrays(std::span<const Property* const> properties) override {
        m_deflated.clear();
        std::vector<std::pair<const std::uint8_t*, std::size_t>> arrays;
        for (const Property* p : properties) {
            if (p == nullptr || !p->isArray())
                continue;
            const auto bytes = arrayBytes(*p);
            // The same limit as in putArray, so arrays that will be stored plain are not deflated
            // for nothing.
            if (bytes.second > m_options.compressionThreshold)
                arrays.push_back(bytes);
        }
        if (arrays.empty())
            return;
        // One slot per array, allocated up front: tasks running at the same time each touch their
        // own element and need no lock.
        std::vector<Deflated> made(arrays.size());
        const std::function<void(std::size_t)> task = [&](std::size_t i) {
            const auto [data, bytes] = arrays[i];
            // Goes in as the room available, the worst case for this size, and comes back as the
            // size used.
            uLongf packed = compressBound(static_cast<uLong>(bytes));
            made[i].bytes.resize(packed);
            // A failure leaves the array to the write, which reports it with its offset.
            if (compress2(made[i].bytes.data(), &packed, data, static_cast<uLong>(bytes), m_options.compressionLevel) ==
                Z_OK) {
                made[i].bytes.resize(packed);
                made[i].bytes.shrink_to_fit(); // held until written: no room of the bound
                // Set on success alone. The arrays listed here have at least one byte, so the 0
                // left by a failure cannot match in the loop below.
                made[i].source = bytes;
            } else {
                made[i].bytes.clear();
            }
        };
        // task refers to locals and its results are collected right after, so parallel must not
        // return before each index has been run.
        if (m_options.parallel && arrays.size() > 1)
            m_options.parallel(arrays.size(), task);
        else
            for (std::size_t i = 0; i < arrays.size(); ++i)
                task(i);
        // The map is filled after the tasks, from this thread only. If an array was listed twice,
        // emplace keeps the first result and drops the other.
        for (std::size_t i = 0; i < arrays.size(); ++i)
            if (made[i].source == arrays[i].second)
                m_deflated.emplace(arrays[i].first, std::move(made[i]));
    }

    void finish() override {
        if (!m_open.empty())
            fail(std::to_string(m_open.size()) + " records not ended");
        // The list of top-level records is closed like a child list.
        if (m_options.nullRecords)
            putNull();
        append(kFooterCode, sizeof kFooterCode);
        const std::uint8_t zeros[detail::kFooterZeros] = {};
        // Pads to a multiple of 16 from the start of the document: at offset 100 it adds 12 zeros,
        // at 112 none.
        append(zeros, (16 - position() % 16) % 16);
        append(zeros, 4);
        put<std::uint32_t>(m_options.version);
        append(zeros, detail::kFooterZeros);
        append(detail::kFooterMagic, sizeof detail::kFooterMagic);
        flushBuffer();
        if (!m_stream.flush())
            fail("flush failed at offset " + std::to_string(position()));
        checkStream("flush");
    }

private:
    // A record begun and not yet ended; headerAt counts from m_base like the other offsets.
    struct Open {
        std::uint64_t headerAt;
        std::uint64_t propertyCount;
        std::uint64_t propertyBytes;
        bool hasChildren;
        bool hasList; // asked for by nestedList
    };

    // The offset the next byte will get, which runs ahead of the stream by what is still buffered.
    std::uint64_t position() const { return m_flushed + m_buffer.size(); }

    void checkStream(const char* what) {
        if (m_stream.error() != 0)
            fail(std::string(what) + " failed at offset " + std::to_string(position()));
    }

    // Leaves m_flushed alone: flushBuffer and append advance it themselves, while patchHeader
    // overwrites old bytes and must not. A short write counts as failure.
    void streamWrite(const std::uint8_t* data, std::size_t size) {
        if (size == 0)
            return;
        const std::size_t n = m_stream.write(data, size);
        if (n != size || m_stream.error() != 0)
            fail("write failed at offset " + std::to_string(m_flushed));
    }

    void flushBuffer() {
        streamWrite(m_buffer.data(), m_buffer.size());
        m_flushed += m_buffer.size();
        m_buffer.clear();
    }

    // Large blocks go straight to the stream, but after the buffer, or the bytes would change
    // order. A block of 65536 bytes takes that way, one of 65535 is buffered. Smaller blocks flush
    // first when they would not fit, so the buffer stays within its reserved size.
    void append(const std::uint8_t* data, std::size_t size) {
        if (size >= kDirectWrite) {
            flushBuffer();
            streamWrite(data, size);
            m_flushed += size;
            return;
        }
        if (m_buffer.size() + size > kBufferSize)
            flushBuffer();
        m_buffer.insert(m_buffer.end(), data, data + size);
    }

    // The width in the file is sizeof(T), which is why callers spell out T instead of leaving it
    // to the argument.
    template <typename T> void put(T v) {
        std::uint8_t bytes[sizeof(T)];
        detail::storeLE(bytes, v);
        append(bytes, sizeof(T));
    }

    // A null record is a header of zeros alone, 13 or 25 bytes, including the name length.
    void putNull() {
        const std::uint8_t zeros[25] = {};
        append(zeros, detail::recordHeaderSize(m_options.version));
    }

    void putHeaderFields(std::uint8_t* out, std::uint64_t endOffset, std::uint64_t count, std::uint64_t bytes) {
        if (m_wide) {
            detail::storeLE<std::uint64_t>(out, endOffset);
            detail::storeLE<std::uint64_t>(out + 8, count);
            detail::storeLE<std::uint64_t>(out + 16, bytes);
        } else {
            // Offsets count as well as sizes: with narrow headers a small record also fails once
            // it ends beyond 4294967295.
            constexpr std::uint64_t max = std::numeric_limits<std::uint32_t>::max();
            if (endOffset > max || count > max || bytes > max)
                fail("record at offset " + std::to_string(endOffset) + " does not fit 32-bit headers");
            detail::storeLE<std::uint32_t>(out, static_cast<std::uint32_t>(endOffset));
            detail::storeLE<std::uint32_t>(out + 4, static_cast<std::uint32_t>(count));
            detail::storeLE<std::uint32_t>(out + 8, static_cast<std::uint32_t>(bytes));
        }
    }

    // A header still in the buffer is patched there; an older one by seeking back and forth.
    void patchHeader(const Open& rec) {
        std::uint8_t fields[24];
        const std::size_t size = m_wide ? 24 : 12;
        // The end offset is the current position, so children and the null record must be written
        // by now.
        putHeaderFields(fields, position(), rec.propertyCount, rec.propertyBytes);
        // A header is appended in one piece and the buffer is flushed whole, so it lies entirely
        // on one side of m_flushed. With 1000 bytes flushed, a header at 1040 is at index 40 of
        // the buffer.
        if (rec.headerAt >= m_flushed) {
            std::memcpy(m_buffer.data() + (rec.headerAt - m_flushed), fields, size);
            return;
        }
        // Emptying the buffer makes the stream's end equal to position(); the second seek returns
        // there so that later writes continue the file.
        flushBuffer();
        const std::uint64_t here = position();
        m_stream.setPosition(m_base + static_cast<std::int64_t>(rec.headerAt));
        checkStream("seek");
        streamWrite(fields, size);
        m_stream.setPosition(m_base + static_cast<std::int64_t>(here));
        checkStream("seek");
    }

    void putLength(std::size_t n, const char* what) {
        if (n > std::numeric_limits<std::uint32_t>::max())
            fail(std::string(what) + " of " + std::to_string(n) + " elements is too long");
        put<std::uint32_t>(static_cast<std::uint32_t>(n));
    }

    // Layout: type code, element count, encoding (0 plain, 1 deflated), stored byte count, data.
    // Three floats kept plain give count 3 and byte count 12.
    template <typename T> void putArray(PropertyType type, const std::vector<T>& values) {
        put<char>(static_cast<char>(type));
        putLength(values.size(), "array");
        const auto* data = reinterpret_cast<const std::uint8_t*>(values.data());
        const std::size_t bytes = values.size() * sizeof(T);
        if (bytes <= m_options.compressionThreshold) {
            put<std::uint32_t>(0);
            put<std::uint32_t>(static_cast<std::uint32_t>(bytes));
            append(data, bytes);
            return;
        }
        // Address and size are all that is compared, so an array must stay unchanged between
        // prepareArrays and its write.
        if (const auto found = m_deflated.find(data); found != m_deflated.end() && found->second.source == bytes) {
            // The prepared bytes serve one write; writing the same array again deflates it anew.
            const std::vector<Bytef> packedAhead = std::move(found->second.bytes);
            m_deflated.erase(found);
            put<std::uint32_t>(1);
            putLength(packedAhead.size(), "compressed array");
            append(packedAhead.data(), packedAhead.size());
            return;
        }
        uLongf packed = compressBound(static_cast<uLong>(bytes));
        // Grows to the largest bound needed so far and is reused, so packed, not the vector's
        // size, tells how much is valid.
        if (m_scratch.size() < packed)
            m_scratch.resize(packed);
        if (compress2(m_scratch.data(), &packed, data, static_cast<uLong>(bytes), m_options.compressionLevel) != Z_OK)
            fail("deflate failed at offset " + std::to_string(position()));
        put<std::uint32_t>(1);
        putLength(packed, "compressed array");
        append(m_scratch.data(), packed);
    }

    // An array property's bytes.
    static std::pair<const std::uint8_t*, std::size_t> arrayBytes(const Property& p) {
        return std::visit(
            [](const auto& v) -> std::pair<const std::uint8_t*, std::size_t> {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::vector<float>> || std::is_same_v<T, std::vector<double>> ||
                              std::is_same_v<T, std::vector<std::int64_t>> ||
                              std::is_same_v<T, std::vector<std::int32_t>> ||
                              std::is_same_v<T, std::vector<std::uint8_t>>)
                    return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size() * sizeof(typename T::value_type)};
                else
                    return {nullptr, 0};
            },
            p.value);
    }

    void putProperty(const Property& p) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // bool has to be tested first, as it counts as arithmetic too and would take the
                // next branch.
                if constexpr (std::is_same_v<T, bool>) {
                    put<char>('C');
                    put<std::uint8_t>(v ? 1 : 0);
                } else if constexpr (std::is_arithmetic_v<T>) {
                    put<char>(static_cast<char>(p.type()));
                    put<T>(v);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    put<char>('S');
                    putLength(v.size(), "string");
                    append(reinterpret_cast<const std::uint8_t*>(v.data()), v.size());
                } else if constexpr (std::is_same_v<T, RawBytes>) {
                    put<char>('R');
                    putLength(v.bytes.size(), "raw property");
                    append(v.bytes.data(), v.bytes.size());
                } else {
                    putArray(p.type(), v);
                }
            },
            p.value);
    }

    Stream& m_stream;
    WriteOptions m_options;
    // Fixed for the whole file; placeholder and patch must agree on the field width.
    bool m_wide;
    std::int64_t m_base = 0;
    std::uint64_t m_flushed = 0;
    std::vector<std::uint8_t> m_buffer;
    std::vector<Bytef> m_scratch;
    std::vector<Open> m_open;
    // Arrays deflated ahead, by their data, with the size they were deflated from.
    struct Deflated {
        std::vector<Bytef> bytes;
        std::size_t source = 0;
    };
    // Entries leave when their array is written or at the next prepareArrays.
    std::unordered_map<const std::uint8_t*, Deflated> m_deflated;
};

} // namespace

// The writer keeps a reference to the stream, which must outlive it; the options are copied.
std::unique_ptr<RecordWriter> makeBinaryWriter(Stream& stream, const WriteOptions& options) {
    return std::make_unique<BinaryWriter>(stream, options);
}

} // namespace fbxrec
