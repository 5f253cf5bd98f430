/*
 * Packs byte arrays into counted blocks and unpacks them again. A single pass over the input,
 * walk(), drives a sink: CountingSink measures the stream, then WritingSink fills a buffer of
 * exactly that size. A block's count stands in front of it but is known only when the block ends,
 * so the sink keeps a two-byte slot open and fills it afterwards. decode() reverses this and also
 * serves encode() as its self-check.
 */
#include "RLE.h"

#include <cstdint>
#include <new>

namespace LercNS {
inline namespace gnrcodecs {

namespace {

// Largest count a signed 16-bit slot can hold. Its negative, -32767, stays one above END_MARKER,
// so a full run is never taken for the end of the stream.
constexpr int MAX_BLOCK = 32767;
constexpr std::int16_t END_MARKER = -32768;

// Counts the stream's bytes without writing them.
struct CountingSink {
    // Starts at 2 for the first count's slot. writeCount() adds nothing, because openSlot() has
    // already counted those bytes.
    std::size_t pos = 2;
    void append(Byte) { ++pos; }
    void writeCount(std::int16_t) {}
    void openSlot() { pos += 2; }
};

// Writes the stream into a buffer sized by CountingSink.
struct WritingSink {
    Byte* out;
    std::size_t slot = 0;
    std::size_t pos = 2;
    void append(Byte b) { out[pos++] = b; }
    void writeCount(std::int16_t c) { detail::storeU16(out + slot, std::uint16_t(c)); }
    void openSlot() {
        slot = pos;
        pos += 2;
    }
};

} // namespace

// One walk serves both the count and the writing pass, so the two always agree.
template <typename Sink> void RLE::walk(const Byte* arr, std::size_t numBytes, Sink& sink) const {
    bool runMode = false;
    int cntLit = 0;
    int cntRep = 0;
    const std::size_t minRun = m_minNumEven > 0 ? std::size_t(m_minNumEven) : 0;

    for (std::size_t i = 0; i + 1 < numBytes; ++i) {
        const Byte b = arr[i];
        if (b != arr[i + 1]) {
            sink.append(b);
            if (!runMode) {
                ++cntLit;
            } else {
                // cntRep holds the run's bytes before this one, so the last byte adds one: A A A A
                // A B gives the count -5 here.
                sink.writeCount(std::int16_t(-(cntRep + 1)));
                sink.openSlot();
                runMode = false;
                cntLit = 0;
                cntRep = 0;
                continue;
            }
        } else if (runMode) {
            ++cntRep;
        } else {
            // A run starts only if minRun equal bytes begin here and at least one more byte
            // follows them. With minRun 5, five equal bytes that end the array stay literals,
            // while six become one run with the count -6.
            bool runAhead = i + minRun < numBytes;
            for (std::size_t k = i + 1; runAhead && k < i + minRun; ++k)
                runAhead = arr[k] == b;
            if (runAhead) {
                if (cntLit > 0) {
                    sink.writeCount(std::int16_t(cntLit));
                    sink.openSlot();
                }
                runMode = true;
                cntLit = 0;
                cntRep = 1;
            } else {
                sink.append(b);
                ++cntLit;
            }
        }

        if (cntLit == MAX_BLOCK) {
            sink.writeCount(MAX_BLOCK);
            sink.openSlot();
            cntLit = 0;
        }
        // runMode stays on after this flush: the next byte is known to equal b, so it belongs to a
        // new run, if need be of length 1.
        if (cntRep == MAX_BLOCK) {
            sink.append(b);
            sink.writeCount(-MAX_BLOCK);
            sink.openSlot();
            cntRep = 0;
        }
    }

    // The loop compares pairs and stops one short, so the last byte is added here and closes
    // whichever block is open. This needs numBytes of at least 1, which both callers check first.
    sink.append(arr[numBytes - 1]);
    sink.writeCount(runMode ? std::int16_t(-(cntRep + 1)) : std::int16_t(cntLit + 1));
    sink.openSlot();
    sink.writeCount(END_MARKER);
}

std::size_t RLE::computeNumBytes(const Byte* arr, std::size_t numBytes) const {
    if (arr == nullptr || numBytes == 0)
        return 0;
    CountingSink sink;
    walk(arr, numBytes, sink);
    return sink.pos;
}

bool RLE::encode(const Byte* arr, std::size_t numBytes, std::unique_ptr<Byte[]>& arrRLE, std::size_t& numBytesRLE,
                 bool verify) const {
    if (arr == nullptr || numBytes == 0)
        return false;

    numBytesRLE = computeNumBytes(arr, numBytes);
    arrRLE.reset(new (std::nothrow) Byte[numBytesRLE]);
    if (!arrRLE)
        return false;

    WritingSink sink{arrRLE.get()};
    walk(arr, numBytes, sink);

    if (verify) {
        std::unique_ptr<Byte[]> check(new (std::nothrow) Byte[numBytes]);
        std::size_t decoded = 0;
        if (!check || !decode(arrRLE.get(), numBytesRLE, check.get(), numBytes, &decoded) || decoded != numBytes)
            return false;
        return std::memcmp(check.get(), arr, numBytes) == 0;
    }
    return true;
}

bool RLE::decode(const Byte* arrRLE, std::size_t numBytesRLE, Byte* arr, std::size_t arrSize,
                 std::size_t* numBytesDecoded, std::size_t* numBytesUsed) {
    if (arrRLE == nullptr || arr == nullptr)
        return false;

    std::size_t in = 0;
    std::size_t out = 0;
    for (;;) {
        // in and out never pass the ends of their buffers, so these differences cannot wrap below
        // zero.
        if (numBytesRLE - in < 2)
            return false;
        const std::int16_t cnt = std::int16_t(detail::loadU16(arrRLE + in));
        in += 2;
        if (cnt == END_MARKER)
            break;
        if (cnt > 0) {
            const std::size_t n = std::size_t(cnt);
            if (numBytesRLE - in < n || arrSize - out < n)
                return false;
            std::memcpy(arr + out, arrRLE + in, n);
            in += n;
            out += n;
        } else {
            const std::size_t n = std::size_t(-cnt);
            if (numBytesRLE - in < 1 || arrSize - out < n)
                return false;
            std::memset(arr + out, arrRLE[in], n);
            in += 1;
            out += n;
        }
    }

    if (numBytesDecoded != nullptr)
        *numBytesDecoded = out;
    if (numBytesUsed != nullptr)
        *numBytesUsed = in;
    return true;
}

} // namespace gnrcodecs
} // namespace LercNS
