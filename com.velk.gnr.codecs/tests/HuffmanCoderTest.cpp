// Huffman code tables: code construction and its tie order, canonical codes, the active range,
// the table format with its size estimate, and symbol decoding through lookup and tree.
#include "LercTestSupport.h"

#include "lerc/HuffmanCoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

using namespace lerctest;
using LercNS::Byte;
using LercNS::HuffmanCoder;
using CodeTable = HuffmanCoder::CodeTable;

// An entry holds the code's length and its bits, right-aligned. The text starts with the highest
// of those bits, so {3, 1} gives "001" with its leading zeros, and a length of 0 gives an empty
// text.
std::string codeText(const std::pair<short, unsigned int>& entry) {
    std::string text;
    for (int bit = entry.first - 1; bit >= 0; --bit)
        text += ((entry.second >> bit) & 1u) != 0 ? '1' : '0';
    return text;
}

// The coder receives only a pointer and moves it past what it wrote, so the capacity has to
// suffice beforehand. The distance moved is the size of the table.
Bytes writeTable(const HuffmanCoder& coder, std::size_t capacity = 1 << 16) {
    Bytes out(capacity);
    Byte* p = out.data();
    EXPECT_TRUE(coder.writeTable(&p));
    out.resize(std::size_t(p - out.data()));
    return out;
}

// Packs symbols with the table's codes in the symbol bit order and adds the padding word.
Bytes packSymbols(const CodeTable& table, const std::vector<int>& symbols) {
    std::vector<std::uint32_t> words;
    // 32 means that the current word is full, which makes the very first bit open a word.
    int used = 32;
    for (const int s : symbols) {
        const auto [len, code] = table[std::size_t(s)];
        for (int bit = len - 1; bit >= 0; --bit) {
            if (used == 32) {
                words.push_back(0);
                used = 0;
            }
            // Bits fill a word from its highest position down. With the codes "0" and "1", the
            // symbols 1, 0, 1 give the word 0xA0000000, stored as the bytes 00 00 00 A0 and
            // followed by four zero bytes of padding.
            words.back() |= ((code >> bit) & 1u) << (31 - used);
            ++used;
        }
    }
    // Added without condition, so even an empty list of symbols yields one word. The size estimate
    // counts this word as well.
    words.push_back(0);
    Bytes out;
    for (const std::uint32_t w : words)
        for (int b = 0; b < 4; ++b)
            out.push_back(Byte(w >> (8 * b)));
    return out;
}

// Spells out a sparse histogram. The bins are not checked, so each has to lie below size.
std::vector<int> histogram(std::size_t size, const std::map<int, int>& counts) {
    std::vector<int> histo(size, 0);
    for (const auto& [bin, count] : counts)
        histo[std::size_t(bin)] = count;
    return histo;
}

TEST(LercHuffmanCoder, TwoBinsHandVector) {
    HuffmanCoder coder;
    const std::vector<int> histo = histogram(256, {{0, 3}, {1, 5}});
    ASSERT_TRUE(coder.buildCodes(histo));
    EXPECT_EQ(codeText(coder.getCodeTable()[0]), "0");
    EXPECT_EQ(codeText(coder.getCodeTable()[1]), "1");

    int i0 = 0, i1 = 0, maxLen = 0;
    ASSERT_TRUE(coder.findActiveRange(i0, i1, maxLen));
    // The range is half open: bins 0 and 1 are in use, so i1 is 2. The longest code has one bit.
    EXPECT_EQ(std::vector<int>({i0, i1, maxLen}), std::vector<int>({0, 2, 1}));

    const std::string table = "04 00 00 00 00 01 00 00 00 00 00 00 02 00 00 00 81 02 03 00 00 00 40";
    EXPECT_EQ(toHex(writeTable(coder)), table);
    int numBytes = 0;
    double bitsPerSymbol = 0;
    ASSERT_TRUE(coder.estimateCompressedSize(histo, numBytes, bitsPerSymbol));
    // The table takes 23 bytes. The eight symbols need one bit each, which fills part of one
    // 4-byte word, and the padding word adds 4 more: 23 + 4 + 4 = 31. Spread over eight symbols,
    // that is 31 * 8 / 8 = 31 bits per symbol, table included.
    EXPECT_EQ(numBytes, 31);
    EXPECT_DOUBLE_EQ(bitsPerSymbol, 31.0);

    // Read back in both bit orders of the lengths block.
    for (const auto& [bytes, version] :
         {std::pair{hex(table), 3},
          std::pair{hex("04 00 00 00 00 01 00 00 00 00 00 00 02 00 00 00 81 02 C0 00 00 00 40"), 2}}) {
        HuffmanCoder reader;
        const Byte* p = bytes.data();
        std::size_t left = bytes.size();
        ASSERT_TRUE(reader.readTable(&p, left, version)) << version;
        // The reader counts down what it consumes, so zero means that the table ended exactly at
        // the last byte.
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(reader.getCodeTable(), coder.getCodeTable()) << version;
    }
}

TEST(LercHuffmanCoder, CanonicalCodesAndTieOrder) {
    HuffmanCoder coder;
    CodeTable table(4, {short(0), 0u});
    table[0].first = 1;
    table[1].first = 2;
    table[2].first = 3;
    table[3].first = 3;
    ASSERT_TRUE(coder.setCodeTable(table));
    // Only the lengths 1, 2, 3, 3 were set, and the codes follow from them. The longest codes
    // count up from zero, 000 and 001. The next value, 010, loses its last bit for length 2 and
    // gives 01, and the same step gives 1 for length 1.
    ASSERT_TRUE(coder.assignCanonicalCodes());
    std::vector<std::string> codes;
    for (const auto& entry : coder.getCodeTable())
        codes.push_back(codeText(entry));
    EXPECT_EQ(codes, (std::vector<std::string>{"1", "01", "000", "001"}));

    // With three equal counts the first two bins are joined first, so the last bin gets the
    // one-bit code. The call also replaces the four-entry table from above.
    ASSERT_TRUE(coder.buildCodes({4, 4, 4}));
    codes.clear();
    for (const auto& entry : coder.getCodeTable())
        codes.push_back(codeText(entry));
    EXPECT_EQ(codes, (std::vector<std::string>{"00", "01", "1"}));
}

TEST(LercHuffmanCoder, BuildCodesRefusals) {
    HuffmanCoder coder;
    EXPECT_FALSE(coder.buildCodes({}));
    EXPECT_FALSE(coder.buildCodes(std::vector<int>(256, 0)));
    // One used bin is not enough: a code needs at least two symbols to tell apart.
    EXPECT_FALSE(coder.buildCodes(histogram(256, {{17, 40}})));
    // The largest accepted histogram has 32767 bins, and one more is refused.
    EXPECT_FALSE(coder.buildCodes(std::vector<int>(32768, 1)));
    EXPECT_TRUE(coder.buildCodes(std::vector<int>(32767, 1)));

    // Fibonacci counts give a tree one level deeper per bin: 34 bins need a 33-bit code.
    std::vector<int> fibonacci{1, 1};
    while (fibonacci.size() < 34)
        fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
    EXPECT_FALSE(coder.buildCodes(fibonacci));
    // Without the last count 33 bins remain. Their longest code has 32 bits, the greatest length
    // accepted, and the same coder builds it after the refusal before.
    fibonacci.pop_back();
    ASSERT_TRUE(coder.buildCodes(fibonacci));
    int i0 = 0, i1 = 0, maxLen = 0;
    ASSERT_TRUE(coder.findActiveRange(i0, i1, maxLen));
    EXPECT_EQ(maxLen, 32);
}

TEST(LercHuffmanCoder, ActiveRangeWrapsAround) {
    std::map<int, int> counts;
    for (int s = 250; s < 256; ++s)
        counts[s] = 10 + s % 7;
    for (int s = 0; s < 6; ++s)
        counts[s] = 20 + s;
    HuffmanCoder coder;
    ASSERT_TRUE(coder.buildCodes(histogram(256, counts)));
    int i0 = 0, i1 = 0, maxLen = 0;
    ASSERT_TRUE(coder.findActiveRange(i0, i1, maxLen));
    // The used bins are 250 to 255 and 0 to 5. Starting at 250 covers them in 12 steps, while a
    // range from 0 would span all 256 bins. The end 262 is 256 + 6, so indices at or above the
    // size wrap round to the start.
    EXPECT_EQ(i0, 250);
    EXPECT_EQ(i1, 262);

    const Bytes table = writeTable(coder);
    HuffmanCoder reader;
    const Byte* p = table.data();
    std::size_t left = table.size();
    ASSERT_TRUE(reader.readTable(&p, left, 3));
    EXPECT_EQ(reader.getCodeTable(), coder.getCodeTable());
}

TEST(LercHuffmanCoder, LookupWidthFollowsLongestCode) {
    // A ten-bit longest code: lookup only, no tree.
    std::vector<int> histo(256, 0);
    // The counts halve from 1024 down to 2, and bin 10 adds a 1. Each count exceeds the sum of all
    // smaller ones, so each of the eleven bins but the last adds one level, ten in all.
    for (int s = 0; s < 10; ++s)
        histo[std::size_t(s)] = 1 << (10 - s);
    histo[10] = 1;
    HuffmanCoder coder;
    ASSERT_TRUE(coder.buildCodes(histo));
    int i0 = 0, i1 = 0, maxLen = 0;
    ASSERT_TRUE(coder.findActiveRange(i0, i1, maxLen));
    EXPECT_EQ(maxLen, 10);
    int numBitsLUT = 0;
    ASSERT_TRUE(coder.buildDecoder(numBitsLUT));
    EXPECT_EQ(numBitsLUT, 10);
}

TEST(LercHuffmanCoder, EstimateEqualsBytesWrittenAndSymbolsDecode) {
    // A fixed seed makes the rounds repeat in the same way on each run.
    auto gen = generator(1311);
    for (int round = 0; round < 200; ++round) {
        // Each tenth round takes a size from 1 to 4000, the others the usual 256.
        const std::size_t size = round % 10 == 0 ? 1 + gen() % 4000 : 256;
        std::vector<int> histo(size, 0);
        // Between 2 and 41 draws. Several draws can hit the same bin, so a round may end with
        // fewer bins in use.
        const int used = 2 + int(gen() % 40);
        for (int k = 0; k < used; ++k) {
            // Skewed counts give codes longer than the 12-bit lookup, so the tree is walked.
            const int shift = int(gen() % 15);
            histo[gen() % size] += 1 + int(gen() % 3) + (round % 2 == 0 ? (1 << shift) : int(gen() % 50));
        }
        HuffmanCoder coder;
        if (!coder.buildCodes(histo)) {
            // The only accepted reason for a refusal is a histogram with fewer than two used bins,
            // which is certain for a size of 1.
            ASSERT_LT(std::count_if(histo.begin(), histo.end(), [](int c) { return c > 0; }), 2);
            continue;
        }
        int numBytes = 0;
        double bitsPerSymbol = 0;
        ASSERT_TRUE(coder.estimateCompressedSize(histo, numBytes, bitsPerSymbol));

        // Each symbol appears exactly as often as its bin counts, because the estimate is made for
        // that amount of data. Shuffling changes the order but not the packed size.
        std::vector<int> symbols;
        for (std::size_t s = 0; s < size; ++s)
            for (int k = 0; k < histo[s]; ++k)
                symbols.push_back(int(s));
        std::shuffle(symbols.begin(), symbols.end(), gen);

        // A second coder gets nothing but the code table, so writing cannot lean on anything left
        // over from building the codes.
        HuffmanCoder writer;
        ASSERT_TRUE(writer.setCodeTable(coder.getCodeTable()));
        Bytes blob = writeTable(writer, std::size_t(numBytes) + 64);
        const Bytes packed = packSymbols(writer.getCodeTable(), symbols);
        blob.insert(blob.end(), packed.begin(), packed.end());
        // Table, packed codes and padding word together have to match the estimate to the byte.
        ASSERT_EQ(blob.size(), std::size_t(numBytes));

        HuffmanCoder reader;
        const Byte* p = blob.data();
        std::size_t left = blob.size();
        ASSERT_TRUE(reader.readTable(&p, left, 3));
        ASSERT_EQ(reader.getCodeTable(), coder.getCodeTable());
        int numBitsLUT = 0;
        ASSERT_TRUE(reader.buildDecoder(numBitsLUT));
        ASSERT_EQ(left % 4, 0u);
        // Decoding counts in whole words, not bytes. A word that has been read in part still
        // counts as left, which is why the last check takes one off when bitPos is above 0.
        std::size_t wordsLeft = left / 4;
        int bitPos = 0;
        for (const int expected : symbols) {
            int symbol = -1;
            ASSERT_TRUE(reader.decodeSymbol(&p, wordsLeft, bitPos, numBitsLUT, symbol));
            ASSERT_EQ(symbol, expected);
        }
        // Only the padding word is left after the last code word.
        ASSERT_EQ(wordsLeft - (bitPos > 0 ? 1 : 0), 1u);
    }
}

TEST(LercHuffmanCoder, TreeIsWalkedForLongCodes) {
    std::vector<int> histo(64, 0);
    int count = 1;
    for (int s = 0; s < 20; ++s) {
        histo[std::size_t(s)] = count;
        // The counts run 1, 3, 7, 15 and so on, each larger than the sum of those before it. The
        // tree therefore gains one level per bin, and 20 bins give a longest code of 19 bits.
        count = count * 2 + 1;
    }
    HuffmanCoder coder;
    ASSERT_TRUE(coder.buildCodes(histo));
    int numBitsLUT = 0;
    ASSERT_TRUE(coder.buildDecoder(numBitsLUT));
    // The lookup width stops at 12 bits. The shorter ten-bit code in the test above gets a lookup
    // of just its own length.
    EXPECT_EQ(numBitsLUT, 12);
    int i0 = 0, i1 = 0, maxLen = 0;
    ASSERT_TRUE(coder.findActiveRange(i0, i1, maxLen));
    ASSERT_GT(maxLen, 12);

    // Mixes the rarest symbols 0, 1 and 2, with codes of 18 and 19 bits, and the frequent 18 and
    // 19, with codes of 2 bits and 1 bit. Both ways of decoding alternate, and the second code
    // already crosses a word boundary.
    const std::vector<int> symbols{0, 1, 19, 0, 2, 18, 1, 0, 5, 0, 0, 1};
    const Bytes packed = packSymbols(coder.getCodeTable(), symbols);
    const Byte* p = packed.data();
    std::size_t wordsLeft = packed.size() / 4;
    int bitPos = 0;
    for (const int expected : symbols) {
        int symbol = -1;
        ASSERT_TRUE(coder.decodeSymbol(&p, wordsLeft, bitPos, numBitsLUT, symbol));
        EXPECT_EQ(symbol, expected);
    }

    // Without the words it needs, decoding fails instead of reading on.
    p = packed.data();
    wordsLeft = 0;
    bitPos = 0;
    int symbol = -1;
    EXPECT_FALSE(coder.decodeSymbol(&p, wordsLeft, bitPos, numBitsLUT, symbol));
    wordsLeft = 1;
    // A bit position beyond the 32 bits of a word is refused even though a word is left.
    bitPos = 33;
    EXPECT_FALSE(coder.decodeSymbol(&p, wordsLeft, bitPos, numBitsLUT, symbol));
}

TEST(LercHuffmanCoder, ReadTableRefusesMalformedTables) {
    // Writes the four header numbers and appends the rest as given, so a case can spoil one part
    // and keep the others intact.
    auto table = [](int version, int size, int i0, int i1, const std::string& rest) {
        Bytes out(16);
        LercNS::detail::storeI32(out.data(), version);
        LercNS::detail::storeI32(out.data() + 4, size);
        LercNS::detail::storeI32(out.data() + 8, i0);
        LercNS::detail::storeI32(out.data() + 12, i1);
        const Bytes tail = hex(rest);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    // A lengths block for two entries, which fits a range such as 0 to 2.
    const std::string ok = "81 02 03 00 00 00 40";
    struct Case {
        std::string name;
        Bytes bytes;
    };
    const std::vector<Case> cases{
        {"table version 1", table(1, 256, 0, 2, ok)},
        {"size 0", table(4, 0, 0, 2, ok)},
        {"size above 32768", table(4, 32769, 0, 2, ok)},
        {"negative i0", table(4, 256, -1, 1, ok)},
        {"i0 at the size", table(4, 256, 256, 258, ok)},
        {"i1 at i0", table(4, 256, 2, 2, ok)},
        {"range longer than the size", table(4, 2, 0, 3, "81 03 07 00 00 00 E0")},
        {"lengths block of another count", table(4, 256, 0, 3, ok)},
        {"length above 32", table(4, 256, 0, 2, "86 02 E1 00 00 00 00 00 00 00 00 00")},
        {"code words missing", table(4, 256, 0, 2, "81 02 03 00 00")},
        {"lengths block cut", table(4, 256, 0, 2, "81 02")},
        {"header cut", Bytes(12, 0)},
    };
    for (const Case& c : cases) {
        HuffmanCoder reader;
        const Byte* p = c.bytes.data();
        std::size_t left = c.bytes.size();
        EXPECT_FALSE(reader.readTable(&p, left, 3)) << c.name;
        // A refused table leaves the caller's pointer where it was.
        EXPECT_EQ(p, c.bytes.data()) << c.name;
    }
    // Table version 2 is accepted, while version 1 is refused above.
    const Bytes good = table(2, 256, 0, 2, ok);
    HuffmanCoder reader;
    const Byte* p = good.data();
    std::size_t left = good.size();
    EXPECT_TRUE(reader.readTable(&p, left, 3));
}

TEST(LercHuffmanCoder, SetCodeTableAndClear) {
    HuffmanCoder coder;
    EXPECT_FALSE(coder.setCodeTable({}));
    EXPECT_FALSE(coder.setCodeTable(CodeTable(32768, {short(1), 0u})));
    // A length of 33 is one bit above the limit. The negative length further down breaks the other
    // end of the range.
    EXPECT_FALSE(coder.setCodeTable({{short(33), 0u}, {short(1), 1u}}));
    EXPECT_FALSE(coder.setCodeTable({{short(1), 2u}, {short(1), 1u}})); // code wider than its length
    EXPECT_FALSE(coder.setCodeTable({{short(-1), 0u}, {short(1), 1u}}));
    ASSERT_TRUE(coder.setCodeTable({{short(1), 0u}, {short(1), 1u}}));
    int numBitsLUT = 0;
    // The decoder is built first, so the failure of decodeSymbol below is due to clear() and not
    // to a decoder that never existed.
    ASSERT_TRUE(coder.buildDecoder(numBitsLUT));
    coder.clear();
    EXPECT_TRUE(coder.getCodeTable().empty());
    const Bytes word(8, 0);
    const Byte* p = word.data();
    // Two words are available, so a lack of input is not what makes decoding fail.
    std::size_t wordsLeft = 2;
    int bitPos = 0;
    int symbol = 0;
    EXPECT_FALSE(coder.decodeSymbol(&p, wordsLeft, bitPos, numBitsLUT, symbol));
    EXPECT_FALSE(coder.buildDecoder(numBitsLUT));
    // An estimate needs a histogram of the table's size.
    ASSERT_TRUE(coder.buildCodes(histogram(256, {{0, 3}, {1, 5}})));
    int numBytes = 0;
    double bitsPerSymbol = 0;
    EXPECT_FALSE(coder.estimateCompressedSize(histogram(2, {{0, 3}, {1, 5}}), numBytes, bitsPerSymbol));
    // The size fits this time, but there are no symbols to estimate for.
    EXPECT_FALSE(coder.estimateCompressedSize(std::vector<int>(256, 0), numBytes, bitsPerSymbol));
}

} // namespace
