// Bit-stuffed blocks: hand vectors of both modes and both bit orders, estimates against the
// bytes written, round trips, and reads that refuse blocks no writer makes.
#include "LercTestSupport.h"

#include "lerc/BitStuffer2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

using namespace lerctest;
using LercNS::BitStuffer2;
using LercNS::Byte;
using Pairs = std::vector<std::pair<unsigned int, unsigned int>>;

// Passed as maxCount where a test sets no limit of its own on the number of values.
constexpr std::size_t ANY_COUNT = SIZE_MAX;

// Builds the input of the table mode: (value, original position) pairs in ascending value order.
// The stable sort keeps equal values in position order, so {7, 0, 7} gives (0,1), (7,0), (7,2).
Pairs sortedPairs(const std::vector<unsigned int>& values) {
    Pairs pairs;
    for (std::size_t i = 0; i < values.size(); ++i)
        pairs.push_back({values[i], unsigned(i)});
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return pairs;
}

Bytes writeSimple(const std::vector<unsigned int>& values) {
    BitStuffer2 bs;
    // Simple mode packs at most 31 bits per value, so four bytes each plus 32 spare bytes cover
    // the header and the data.
    Bytes out(16 + values.size() * 4 + 16);
    Byte* p = out.data();
    EXPECT_TRUE(bs.writeSimple(&p, values));
    // The writer moves p past its last byte, so the distance from the start is the block size. A
    // refusal leaves p in place and gives an empty result next to the failed expectation.
    out.resize(std::size_t(p - out.data()));
    return out;
}

Bytes writeLut(const std::vector<unsigned int>& values) {
    BitStuffer2 bs;
    // The extra 1024 bytes hold the table: at most 254 values of 31 bits are 7874 bits, or 985
    // bytes.
    Bytes out(16 + values.size() * 4 + 1024);
    Byte* p = out.data();
    EXPECT_TRUE(bs.writeLut(&p, sortedPairs(values)));
    out.resize(std::size_t(p - out.data()));
    return out;
}

// Reads a block that must take exactly all of the given bytes.
bool read(const Bytes& block, std::vector<unsigned int>& values, int version, std::size_t maxCount = ANY_COUNT) {
    BitStuffer2 bs;
    const Byte* p = block.data();
    std::size_t left = block.size();
    // The cursor and the remaining size are checked only after a successful read; what a refused
    // read leaves in them is not tested.
    if (!bs.read(&p, left, values, maxCount, version))
        return false;
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(p, block.data() + block.size());
    return true;
}

// Packs values most significant bit first into 32-bit words and stores them as the older
// format does: little-endian words, of a partial last word only its high-order bytes.
Bytes packMsbFirst(const std::vector<unsigned int>& values, int numBits) {
    std::vector<std::uint32_t> words;
    // Starting at 32, a full word, makes the first bit open the first word.
    int used = 32;
    for (const unsigned int v : values) {
        // Working bit by bit lets a value straddle two words: its high bits end one word and its
        // low bits start the next at bit 31.
        for (int bit = numBits - 1; bit >= 0; --bit) {
            if (used == 32) {
                words.push_back(0);
                used = 0;
            }
            words.back() |= ((v >> bit) & 1u) << (31 - used);
            ++used;
        }
    }
    const std::uint64_t totalBits = std::uint64_t(values.size()) * std::uint64_t(numBits);
    const std::size_t numBytes = std::size_t((totalBits + 7) / 8);
    Bytes out;
    for (std::size_t w = 0; w < words.size(); ++w) {
        // Full words store four bytes, the last one only as many as the bit count needs. The five
        // 2-bit indexes 0, 0, 2, 2, 1 are 10 bits, so the word 0x0A400000 stores two bytes, and
        // the loop below starts at b = 2 and gives 40 0A.
        const std::size_t stored = std::min<std::size_t>(4, numBytes - 4 * w);
        for (std::size_t b = 4 - stored; b < 4; ++b)
            out.push_back(Byte(words[w] >> (8 * b)));
    }
    return out;
}

// Composes a simple-mode header independently of the writer under test. Bits 0-4 hold the width,
// bit 5 (the table flag) stays 0, and bits 6-7 hold the count width code: 2 for one byte, 1 for
// two, 0 for four, low byte first. Width 5 with count 1 gives 85 01.
Bytes simpleHeader(int numBits, std::size_t count) {
    Bytes out;
    if (count < 256) {
        out = {Byte(numBits | 2 << 6), Byte(count)};
    } else if (count < 65536) {
        out = {Byte(numBits | 1 << 6), Byte(count), Byte(count >> 8)};
    } else {
        out = {Byte(numBits), Byte(count), Byte(count >> 8), Byte(count >> 16), Byte(count >> 24)};
    }
    return out;
}

TEST(LercBitStuffer2, HandVectors) {
    // 22 is 10110 in binary, so the width is 5 and the header byte is 5 + 128 = 0x85.
    EXPECT_EQ(toHex(writeSimple({22})), "85 01 16");
    // 0xA3 is width 3, table flag 32 and a one-byte count. The size byte 3 is the two table values
    // plus the implied 0. The table 3, 7 packs to 3 + (7 << 3) = 0x3B, and the indexes 0, 0, 2, 2,
    // 1 take 2 bits each, low bits first: A0 01.
    EXPECT_EQ(toHex(writeLut({0, 0, 7, 7, 3})), "A3 05 03 3B A0 01");

    std::vector<unsigned int> values;
    ASSERT_TRUE(read(hex("85 01 16"), values, 3));
    EXPECT_EQ(values, std::vector<unsigned int>{22});
    // In the older order the five bits sit at the top of the byte: 10110 followed by 000 is 0xB0.
    ASSERT_TRUE(read(hex("85 01 B0"), values, 2));
    EXPECT_EQ(values, std::vector<unsigned int>{22});
    // The newer bytes are still a well-formed block for version 2, but the top five bits of 0x16
    // are 00010. The version cannot be detected from the block, so the caller has to pass the
    // right one.
    ASSERT_TRUE(read(hex("85 01 16"), values, 2));
    EXPECT_NE(values, std::vector<unsigned int>{22});

    ASSERT_TRUE(read(hex("A3 05 03 3B A0 01"), values, 3));
    EXPECT_EQ(values, (std::vector<unsigned int>{0, 0, 7, 7, 3}));
    // The same block in the older order: a partial last word keeps its high bytes.
    ASSERT_TRUE(read(hex("A3 05 03 7C 40 0A"), values, 2));
    EXPECT_EQ(values, (std::vector<unsigned int>{0, 0, 7, 7, 3}));

    // Starts as true to show that the estimate also clears the flag. Simple mode needs 2 header
    // bytes and 15 bits; table mode needs 2 header bytes, the size byte, 1 table byte and 2 index
    // bytes.
    bool doLut = true;
    EXPECT_EQ(BitStuffer2::estimateBytesLut(sortedPairs({0, 0, 7, 7, 3}), doLut), 4u);
    EXPECT_FALSE(doLut); // 4 bytes simple against 6 in table mode
    EXPECT_EQ(BitStuffer2::estimateBytesSimple(5, 7), 4u);
}

TEST(LercBitStuffer2, CountWidthsAndAllZeroBlocks) {
    struct Case {
        std::size_t count;
        std::size_t headerBytes;
    };
    // The counts sit on both sides of each change of count width: 255 is the last that fits one
    // byte, 65535 the last that fits two.
    for (const Case c : {Case{1, 2}, Case{255, 2}, Case{256, 3}, Case{65535, 3}, Case{65536, 5}}) {
        // Zeros have width 0, so the block is its header alone, whatever the count.
        const Bytes zeros = writeSimple(std::vector<unsigned int>(c.count, 0));
        EXPECT_EQ(zeros.size(), c.headerBytes) << c.count;
        EXPECT_EQ(BitStuffer2::estimateBytesSimple(unsigned(c.count), 0), c.headerBytes);
        // The old content must be replaced, not appended to.
        std::vector<unsigned int> values{9};
        ASSERT_TRUE(read(zeros, values, 3));
        EXPECT_EQ(values, std::vector<unsigned int>(c.count, 0));

        const Bytes ones = writeSimple(std::vector<unsigned int>(c.count, 1));
        // One bit per value, rounded up to bytes: 256 ones take 3 + 32 = 35 bytes.
        EXPECT_EQ(ones.size(), c.headerBytes + (c.count + 7) / 8);
        EXPECT_EQ(Bytes(ones.begin(), ones.begin() + long(c.headerBytes)), simpleHeader(1, c.count));
    }
    EXPECT_EQ(toHex(writeSimple({0, 0})), "80 02");
    EXPECT_EQ(toHex(writeSimple(std::vector<unsigned int>(256, 0))), "40 00 01");
    EXPECT_EQ(toHex(writeSimple(std::vector<unsigned int>(65536, 0))), "00 00 00 01 00");
}

TEST(LercBitStuffer2, WordBoundariesAndWidestValues) {
    // n·b = 32: whole words; n·b = 33: five bytes.
    EXPECT_EQ(writeSimple(std::vector<unsigned int>(32, 1)).size(), 2 + 4u);
    EXPECT_EQ(writeSimple(std::vector<unsigned int>(11, 7)).size(), 2 + 5u);

    // 31 is the largest width the five header bits can hold, and 0x7FFFFFFF is the largest value
    // that fits it.
    const std::vector<unsigned int> widest{0x7FFFFFFFu, 0, 0x40000000u};
    const Bytes block = writeSimple(widest);
    EXPECT_EQ(block[0] & 31, 31);
    std::vector<unsigned int> values;
    ASSERT_TRUE(read(block, values, 3));
    EXPECT_EQ(values, widest);

    // 2^31 needs 32 bits: both writers refuse and write nothing; the estimates count 32 bits.
    BitStuffer2 bs;
    // The fill byte makes a stray write visible even if the pointer does not move.
    Bytes out(64, 0xEE);
    Byte* p = out.data();
    EXPECT_FALSE(bs.writeSimple(&p, {0x80000000u, 1}));
    EXPECT_FALSE(bs.writeLut(&p, sortedPairs({0, 0x80000000u})));
    EXPECT_EQ(p, out.data());
    EXPECT_EQ(out, Bytes(64, 0xEE));
    EXPECT_EQ(BitStuffer2::estimateBytesSimple(2, 0x80000000u), 2 + 8u);
    bool doLut = false;
    // Header 2, size byte 1, the one 32-bit table value 4, and two 1-bit indexes in 1 byte: 8
    // bytes against 10 in simple mode, so the table wins although no writer accepts the value.
    EXPECT_EQ(BitStuffer2::estimateBytesLut(sortedPairs({0, 0x80000000u}), doLut), 2 + 1 + 4 + 1u);
    EXPECT_TRUE(doLut);
}

TEST(LercBitStuffer2, TableSizeLimit) {
    // 0 and 254 distinct non-zero values fill the table: the size byte counts the implied 0 as
    // well and reaches 255, its maximum.
    std::vector<unsigned int> values{0};
    for (unsigned int v = 1; v <= 254; ++v)
        values.push_back(v * 3);
    const Bytes block = writeLut(values);
    EXPECT_EQ(block[0] & 32, 32);
    EXPECT_EQ(block[1], 255); // 255 elements: a 1-byte count
    EXPECT_EQ(block[2], 255); // the size byte
    std::vector<unsigned int> back;
    ASSERT_TRUE(read(block, back, 3));
    EXPECT_EQ(back, values);

    // One more distinct value would need a size of 256, which does not fit the byte.
    values.push_back(255 * 3);
    BitStuffer2 bs;
    Bytes out(4096);
    Byte* p = out.data();
    EXPECT_FALSE(bs.writeLut(&p, sortedPairs(values)));

    // Table mode needs a 0 and a non-zero value.
    p = out.data();
    EXPECT_FALSE(bs.writeLut(&p, sortedPairs({0, 0, 0})));
    EXPECT_FALSE(bs.writeLut(&p, sortedPairs({1, 2, 2})));
    EXPECT_FALSE(bs.writeLut(&p, {}));
    EXPECT_FALSE(bs.writeSimple(&p, {}));
    EXPECT_FALSE(bs.writeSimple(nullptr, {1}));
    EXPECT_EQ(p, out.data());
}

TEST(LercBitStuffer2, EstimatesEqualBytesWrittenAndBlocksReadBack) {
    auto gen = generator(1302);
    BitStuffer2 writer;
    BitStuffer2 reader;
    for (int round = 0; round < 2000; ++round) {
        // Most rounds use up to 300 values, which covers one- and two-byte counts. Every 50th
        // round goes up to 70000, so four-byte counts can occur too.
        const std::size_t n = 1 + gen() % (round % 50 == 0 ? 70000 : 300);
        const int width = int(gen() % 32);
        // A small palette makes values repeat, which favours the table; in every third round up to
        // 300 distinct values can go past the table limit.
        const unsigned int distinct = 1 + gen() % (round % 3 == 0 ? 300 : 12);
        std::vector<unsigned int> palette(distinct);
        // Width 0 is handled apart because shifting a 32-bit value by 32 is undefined.
        for (unsigned int& v : palette)
            v = width == 0 ? 0 : unsigned(gen()) >> (32 - width);
        // Puts 0 within reach of most rounds, but a draw may still miss it, hence the check of the
        // smallest value before writeLut below.
        palette[0] = 0;
        std::vector<unsigned int> values(n);
        for (unsigned int& v : values)
            v = palette[gen() % distinct];

        const unsigned int maxValue = *std::max_element(values.begin(), values.end());
        const unsigned int simple = BitStuffer2::estimateBytesSimple(unsigned(n), maxValue);
        bool doLut = false;
        const Pairs pairs = sortedPairs(values);
        const unsigned int best = BitStuffer2::estimateBytesLut(pairs, doLut);
        ASSERT_LE(best, simple);

        Bytes out(simple + 1024);
        Byte* p = out.data();
        ASSERT_TRUE(writer.writeSimple(&p, values));
        ASSERT_EQ(std::size_t(p - out.data()), simple);
        std::vector<unsigned int> back;
        const Byte* q = out.data();
        std::size_t left = simple;
        // Passing n itself as the limit shows that a count equal to maxCount is accepted.
        ASSERT_TRUE(reader.read(&q, left, back, n, 3));
        ASSERT_EQ(back, values);
        ASSERT_EQ(left, 0u);

        // The estimate can favour the table for values without a 0, which writeLut refuses.
        if (doLut && pairs.front().first == 0) {
            std::size_t numLut = 0;
            // The pairs are sorted and start with 0, so each change of value is one more table
            // entry: 0, 0, 3, 7, 7 gives 2.
            for (std::size_t i = 1; i < pairs.size(); ++i)
                numLut += pairs[i].first != pairs[i - 1].first;
            p = out.data();
            const bool written = writer.writeLut(&p, pairs);
            ASSERT_EQ(written, numLut <= 254);
            if (!written)
                continue;
            ASSERT_EQ(std::size_t(p - out.data()), best);
            q = out.data();
            left = best;
            ASSERT_TRUE(reader.read(&q, left, back, n, 3));
            ASSERT_EQ(back, values);
        }
    }
}

TEST(LercBitStuffer2, OlderBitOrderReadsBack) {
    auto gen = generator(1303);
    BitStuffer2 reader;
    for (int numBits = 1; numBits <= 31; ++numBits) {
        // Counts around 32 and 64 make the packed bits end just before, at and just after word
        // boundaries; 257 needs the two-byte count.
        for (const std::size_t n : {1u, 2u, 7u, 31u, 32u, 33u, 63u, 64u, 65u, 100u, 257u}) {
            std::vector<unsigned int> values(n);
            for (unsigned int& v : values)
                v = unsigned(gen()) >> (32 - numBits);
            Bytes block = simpleHeader(numBits, n);
            const Bytes packed = packMsbFirst(values, numBits);
            block.insert(block.end(), packed.begin(), packed.end());
            std::vector<unsigned int> back;
            ASSERT_TRUE(read(block, back, 2)) << numBits << " " << n;
            ASSERT_EQ(back, values) << numBits << " " << n;
        }
    }

    // Table mode in the older order: the table and the indexes are both packed that way.
    std::vector<unsigned int> values;
    for (int i = 0; i < 50; ++i)
        values.push_back(unsigned(gen() % 6) * 1000);
    // Fixes the smallest and the largest value, so that both the implied 0 and the last table
    // entry are used.
    values[0] = 0;
    values[1] = 5000;
    // The table leaves out 0, which index 0 stands for. The other values are v / 1000, their
    // one-based place in the table.
    std::vector<unsigned int> table{1000, 2000, 3000, 4000, 5000};
    std::vector<unsigned int> indexes;
    for (unsigned int v : values)
        indexes.push_back(v / 1000);
    // 5000 needs 13 bits (4096 <= 5000 < 8192), the count is 50, and the size byte is five table
    // values plus one.
    Bytes block{Byte(13 | 1 << 5 | 2 << 6), 50, 6};
    // Each part is packed on its own, so the indexes start on a fresh byte after the table.
    for (const Bytes& part : {packMsbFirst(table, 13), packMsbFirst(indexes, 3)})
        block.insert(block.end(), part.begin(), part.end());
    std::vector<unsigned int> back;
    ASSERT_TRUE(read(block, back, 2));
    EXPECT_EQ(back, values);
    // Version 1 shares the older bit order, so the same bytes must give the same values.
    ASSERT_TRUE(read(block, back, 1));
    EXPECT_EQ(back, values);
}

TEST(LercBitStuffer2, ReadRefusesMalformedBlocks) {
    struct Case {
        std::string name, block;
        std::size_t maxCount;
    };
    // Each block breaks one rule. In "index above the table" the last index is 3 with two table
    // values. "85 02 16 00" is complete, since two 5-bit values fit two bytes, so only the limit
    // of 1 refuses it. An all-zero block carries no packed bytes, so its count cannot be checked
    // against the input size and maxCount has to stop it. "02 00 00 00 80" is 2^31 values of 2
    // bits.
    const std::vector<Case> cases{
        {"count width code 3", "C5 01 16", ANY_COUNT},
        {"count byte missing", "85", ANY_COUNT},
        {"two-byte count cut", "45 01", ANY_COUNT},
        {"packed bytes missing", "85 02 16", ANY_COUNT},
        {"count 0 with a width", "85 00", ANY_COUNT},
        {"table size byte 0", "A3 05 00 3B A0 01", ANY_COUNT},
        {"table size byte 1", "A3 05 01 3B A0 01", ANY_COUNT},
        {"table of width 0", "A0 05 03 A0 01", ANY_COUNT},
        {"index above the table", "A3 05 03 3B A0 03", ANY_COUNT},
        {"table bytes missing", "A3 05 09 3B", ANY_COUNT},
        {"index bytes missing", "A3 05 03 3B A0", ANY_COUNT},
        {"count above what the caller takes", "85 02 16 00", 1},
        // 2^32 - 1 zeros announced in five bytes: refused before anything is allocated.
        {"all-zero block of 2^32 - 1 values", "00 FF FF FF FF", 1 << 20},
        // n·b of 2^32 or more.
        {"n times b of 2^32", "02 00 00 00 80", ANY_COUNT},
        {"empty input", "", ANY_COUNT},
    };
    for (const Case& c : cases) {
        // The header checks must hold in both bit orders. A0 03 contains an index 3 either way: 0,
        // 0, 2, 2, 3 in the newer order and 0, 0, 0, 3, 2 in the older.
        for (const int version : {2, 3}) {
            std::vector<unsigned int> values;
            const Bytes block = hex(c.block);
            BitStuffer2 bs;
            const Byte* p = block.data();
            std::size_t left = block.size();
            EXPECT_FALSE(bs.read(&p, left, values, c.maxCount, version)) << c.name << " v" << version;
        }
    }
    BitStuffer2 bs;
    std::vector<unsigned int> values;
    // A non-zero size, so that the refusal has to come from the null pointer and not from missing
    // bytes.
    std::size_t left = 3;
    EXPECT_FALSE(bs.read(nullptr, left, values, ANY_COUNT, 3));
    const Byte* none = nullptr;
    EXPECT_FALSE(bs.read(&none, left, values, ANY_COUNT, 3));
}

} // namespace
