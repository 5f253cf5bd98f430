// Run-length coding: hand vectors, the size pass, round trips and bounded decoding.
#include "LercTestSupport.h"

#include "lerc/RLE.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

using namespace lerctest;
using LercNS::Byte;
using LercNS::RLE;

// Returns a copy, so the bytes outlive the local stream buffer. Each call also checks that
// computeNumBytes predicts the exact length encode produces, so each test using this helper covers
// the size pass too.
Bytes encode(const Bytes& input, bool verify = true) {
    RLE rle(5);
    std::unique_ptr<Byte[]> stream;
    std::size_t numBytes = 0;
    EXPECT_TRUE(rle.encode(input.data(), input.size(), stream, numBytes, verify));
    EXPECT_EQ(numBytes, rle.computeNumBytes(input.data(), input.size()));
    return Bytes(stream.get(), stream.get() + numBytes);
}

// The counts of a stream's blocks, up to and including the end marker.
std::vector<int> blockCounts(const Bytes& stream) {
    std::vector<int> counts;
    std::size_t pos = 0;
    while (pos + 2 <= stream.size()) {
        // Counts are signed 16-bit, low byte first: FA FF reads as 0xFFFA, which is -6, and 00 80
        // reads as 0x8000, which is -32768, the end marker.
        const int c = std::int16_t(stream[pos] | stream[pos + 1] << 8);
        counts.push_back(c);
        pos += 2;
        if (c == -32768)
            break;
        // A positive count is followed by that many literal bytes; a zero or negative one by the
        // single byte to repeat.
        pos += c > 0 ? std::size_t(c) : 1;
    }
    // Fails if bytes follow the end marker, or if a literal count leads past the end of the
    // stream.
    EXPECT_EQ(pos, stream.size());
    return counts;
}

TEST(LercRLE, HandVectors) {
    struct Case {
        Bytes input;
        std::string stream;
    };
    // Five equal bytes ending the input stay a literal, but the same five followed by 42 become a
    // run (FB FF is -5). At the end of the input, a run first appears at six bytes.
    const std::vector<Case> cases{
        {hex("41"), "01 00 41 00 80"},
        {hex("41 42 43"), "03 00 41 42 43 00 80"},
        {Bytes(4, 0x41), "04 00 41 41 41 41 00 80"},
        {Bytes(5, 0x41), "05 00 41 41 41 41 41 00 80"},
        {Bytes(6, 0x41), "FA FF 41 00 80"},
        {hex("41 41 41 41 41 42"), "FB FF 41 01 00 42 00 80"},
    };
    for (const Case& c : cases) {
        const Bytes stream = encode(c.input);
        EXPECT_EQ(toHex(stream), c.stream) << toHex(c.input);
        Bytes decoded(c.input.size());
        std::size_t numDecoded = 0;
        std::size_t numUsed = 0;
        ASSERT_TRUE(RLE::decode(stream.data(), stream.size(), decoded.data(), decoded.size(), &numDecoded, &numUsed));
        EXPECT_EQ(decoded, c.input);
        EXPECT_EQ(numDecoded, c.input.size());
        // The used count includes the two bytes of the end marker.
        EXPECT_EQ(numUsed, stream.size());
    }
}

TEST(LercRLE, LongInputsSplitIntoFullBlocks) {
    const Bytes zeros(40000, 0);
    // One block covers at most 32767 bytes, since -32768 is taken by the end marker; 40000 - 32767
    // leaves 7233.
    EXPECT_EQ(blockCounts(encode(zeros)), (std::vector<int>{-32767, -7233, -32768}));

    Bytes distinct(40000);
    // Alternating 0 and 1 means no two neighbours are equal, so no run can form.
    for (std::size_t i = 0; i < distinct.size(); ++i)
        distinct[i] = Byte(i % 2);
    const Bytes stream = encode(distinct);
    EXPECT_EQ(blockCounts(stream), (std::vector<int>{32767, 7233, -32768}));
    EXPECT_EQ(stream.size(), 2 + 32767 + 2 + 7233 + 2u);
}

TEST(LercRLE, SizePassMatchesAndRoundTripsOnSeededInputs) {
    auto gen = generator(1301);
    RLE rle(5);
    // The last 20 rounds allow lengths up to 70000, enough to need several full blocks.
    for (int round = 0; round < 300; ++round) {
        // Masks: long stretches of 00 and FF with scattered other bytes.
        const std::size_t n = 1 + gen() % (round < 280 ? 300 : 70000);
        Bytes input(n);
        Byte current = 0;
        for (Byte& b : input) {
            // The value is redrawn about once in 16 bytes, giving stretches both shorter and
            // longer than the run threshold.
            if (gen() % 16 == 0)
                current = gen() % 3 == 0 ? Byte(gen()) : Byte(current ^ 0xFF);
            b = current;
        }
        const Bytes stream = encode(input, true);
        Bytes decoded(n);
        std::size_t numDecoded = 0;
        ASSERT_TRUE(RLE::decode(stream.data(), stream.size(), decoded.data(), n, &numDecoded));
        ASSERT_EQ(decoded, input);
        ASSERT_EQ(numDecoded, n);
    }
    // Null or empty input yields size 0, which no real stream has: even one byte encodes to five.
    EXPECT_EQ(rle.computeNumBytes(nullptr, 3), 0u);
    Byte one = 1;
    EXPECT_EQ(rle.computeNumBytes(&one, 0), 0u);
    std::unique_ptr<Byte[]> stream;
    std::size_t numBytes = 0;
    EXPECT_FALSE(rle.encode(nullptr, 3, stream, numBytes, false));
    EXPECT_FALSE(rle.encode(&one, 0, stream, numBytes, false));
}

TEST(LercRLE, DecodeStaysInsideBothBuffers) {
    struct Case {
        std::string name, stream;
        std::size_t outSize;
    };
    // In the first case the count asks for 5 bytes and only 4 follow, end marker included. F6 FF
    // is a run of 10, one more than the output of 9 holds.
    const std::vector<Case> cases{
        {"literal past the stream", "05 00 41 42 00 80", 10},
        {"literal past the output", "03 00 41 42 43 00 80", 2},
        {"run past the output", "F6 FF 41 00 80", 9},
        {"run byte missing", "F6 FF", 10},
        {"no end marker", "01 00 41", 10},
        {"half a count", "01 00 41 00", 10},
        {"empty stream", "", 10},
    };
    for (const Case& c : cases) {
        const Bytes stream = hex(c.stream);
        Bytes out(c.outSize);
        EXPECT_FALSE(RLE::decode(stream.data(), stream.size(), out.data(), out.size())) << c.name;
    }
    Bytes out(4);
    EXPECT_FALSE(RLE::decode(nullptr, 4, out.data(), out.size()));
    const Bytes stream = hex("01 00 41 00 80");
    EXPECT_FALSE(RLE::decode(stream.data(), stream.size(), nullptr, 4));
    // A zero count is a run of nothing; a stream may decode shorter than the output.
    const Bytes zeroRun = hex("00 00 41 01 00 42 00 80");
    // Starts at a value the decode cannot produce here, so the check proves it was written.
    std::size_t numDecoded = 99;
    ASSERT_TRUE(RLE::decode(zeroRun.data(), zeroRun.size(), out.data(), out.size(), &numDecoded));
    // The zero run still consumes its byte 41 and writes nothing, so 42 lands at index 0.
    EXPECT_EQ(numDecoded, 1u);
    EXPECT_EQ(out[0], 0x42);
}

} // namespace
