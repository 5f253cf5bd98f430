// The Lerc2 blob frame: checksum, header in both layouts, the validity mask and its section,
// and a whole blob made from these operations alone.
#include "LercTestSupport.h"

#include "lerc/BitMask.h"
#include "lerc/Lerc2.h"
#include "lerc/RLE.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

using namespace lerctest;
using LercNS::BitMask;
using LercNS::Byte;
using LercNS::DataType;
using LercNS::Lerc2;

// A header whose fields differ from one another, so that two swapped ones show up: 7 columns but 5
// rows, and 30 valid out of 35 pixels. The checksum keeps its default.
Lerc2::Header sampleHeader() {
    Lerc2::Header h;
    h.version = 3;
    h.cols = 7;
    h.rows = 5;
    h.validCount = 30;
    h.microBlockSize = 8;
    h.blobSize = 1234;
    h.dataType = DataType::Float32;
    h.zMin = -1.5;
    h.zMax = 99.25;
    h.maxZError = 0.01;
    return h;
}

// Version and checksum are left out on purpose: writeHeader puts its own values there, so they
// need not match the record.
void expectSameFields(const Lerc2::Header& a, const Lerc2::Header& b) {
    EXPECT_EQ(a.cols, b.cols);
    EXPECT_EQ(a.rows, b.rows);
    EXPECT_EQ(a.validCount, b.validCount);
    EXPECT_EQ(a.microBlockSize, b.microBlockSize);
    EXPECT_EQ(a.blobSize, b.blobSize);
    EXPECT_EQ(a.dataType, b.dataType);
    EXPECT_EQ(a.zMin, b.zMin);
    EXPECT_EQ(a.zMax, b.zMax);
    EXPECT_EQ(a.maxZError, b.maxZError);
}

TEST(LercLerc2Frame, ChecksumHandVectors) {
    struct Case {
        std::string bytes;
        std::uint32_t checksum;
    };
    // Bytes pair up as big-endian 16-bit words and an odd last byte is padded with 0. For 61 62 63
    // the words are 0x6162 and 0x6300: the first sum is 0xC462, the second 0x6162 + 0xC462 =
    // 0x125C4, folded to 0x25C5. The second sum is the high half of the result. Zero words change
    // neither sum, hence the same value as for no bytes.
    const std::vector<Case> cases{
        {"", 0xFFFFFFFFu},   {"00 00 00 00", 0xFFFFFFFFu}, {"01 02", 0x01020102u},
        {"01", 0x01000100u}, {"61 62 63", 0x25C5C462u},
    };
    for (const Case& c : cases) {
        const Bytes bytes = hex(c.bytes);
        EXPECT_EQ(Lerc2::computeChecksum(bytes.data(), int(bytes.size())), c.checksum) << c.bytes;
    }
    EXPECT_EQ(Lerc2::computeChecksum(nullptr, 0), 0xFFFFFFFFu);

    // Folding after blocks of 359 words keeps both sums congruent modulo 65535 to plain sums.
    auto gen = generator(1320);
    // 359 words are 718 bytes, so the first lengths lie just below, on and above the fold, with
    // odd ones among them; 100001 goes through many folds.
    for (const int len : {717, 718, 719, 720, 100001}) {
        Bytes bytes(static_cast<std::size_t>(len));
        // A quarter of the bytes is forced to FF to make the sums large before they are folded.
        for (Byte& b : bytes)
            b = gen() % 4 == 0 ? Byte(0xFF) : Byte(gen());
        // 64 bits hold these sums without folding: 50001 words give at most about 8 · 10^13 in the
        // second.
        std::uint64_t sum1 = 0xFFFF;
        std::uint64_t sum2 = 0xFFFF;
        for (int i = 0; i < len; i += 2) {
            sum1 += std::uint64_t(bytes[std::size_t(i)]) << 8 | (i + 1 < len ? bytes[std::size_t(i) + 1] : 0);
            sum2 += sum1;
        }
        const std::uint32_t checksum = Lerc2::computeChecksum(bytes.data(), len);
        // The comparison is modulo 65535 because folding can leave 0xFFFF where the remainder is
        // 0.
        EXPECT_EQ((checksum & 0xFFFF) % 65535, sum1 % 65535) << len;
        EXPECT_EQ((checksum >> 16) % 65535, sum2 % 65535) << len;
    }
}

TEST(LercLerc2Frame, ConstructorDefaults) {
    Lerc2 lerc;
    const Lerc2::Header& h = lerc.getHeader();
    EXPECT_EQ(h.version, 3);
    EXPECT_EQ(h.microBlockSize, 8);
    EXPECT_EQ(h.cols, 0);
    EXPECT_EQ(h.rows, 0);
    EXPECT_EQ(h.validCount, 0);
    EXPECT_EQ(h.blobSize, 0);
    EXPECT_EQ(h.checksum, 0u);
    EXPECT_EQ(h.zMax, 0.0);
    EXPECT_EQ(lerc.getMicroBlockSize(), 8);
    EXPECT_EQ(lerc.getQuantCeiling(), 0);
    EXPECT_TRUE(lerc.getEncodeMask());
    EXPECT_FALSE(lerc.getOneSweep());
    EXPECT_TRUE(lerc.getHuffmanTable().empty());
    // Until set is called there is no mask buffer at all.
    EXPECT_EQ(lerc.getBitMask().bits(), nullptr);
    // 6 bytes of key, 4 of version, 4 of checksum, six int32 and three doubles: 6 + 4 + 4 + 24 +
    // 24 = 62. The smaller size is the layout without the checksum.
    EXPECT_EQ(Lerc2::numBytesHeader(), 62u);
    EXPECT_EQ(Lerc2::minNumBytesHeader(), 58u);
}

TEST(LercLerc2Frame, HeaderWrittenAsVersion3AndReadBack) {
    Lerc2::Header h = sampleHeader();
    h.version = 1;   // written as 3 whatever the record holds
    h.checksum = 77; // written as 0
    // The buffer is larger than a header, so the distance the pointer moved is what proves the 62
    // bytes.
    Bytes out(100, 0xEE);
    Byte* p = out.data();
    ASSERT_TRUE(Lerc2::writeHeader(&p, h));
    ASSERT_EQ(p - out.data(), 62);
    // The key with its blank, version 3, and a checksum of 0, which finishBlob fills in once the
    // rest of the blob exists.
    EXPECT_EQ(toHex(out.data(), 14), "4C 65 72 63 32 20 03 00 00 00 00 00 00 00");
    EXPECT_EQ(toHex(out.data() + 14, 8), "05 00 00 00 07 00 00 00"); // rows before cols

    Lerc2::Header back;
    const Byte* q = out.data();
    // Exactly the header is offered although blobSize says 1234: readHeader does not demand that
    // the rest of the blob is there.
    std::size_t left = 62;
    ASSERT_TRUE(Lerc2::readHeader(&q, left, back));
    EXPECT_EQ(q, out.data() + 62);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(back.version, 3);
    EXPECT_EQ(back.checksum, 0u);
    expectSameFields(back, h);

    // getHeaderInfo reads the same without moving the caller's pointer.
    Lerc2::Header info;
    ASSERT_TRUE(Lerc2::getHeaderInfo(out.data(), 62, info));
    expectSameFields(info, h);
    EXPECT_FALSE(Lerc2::getHeaderInfo(nullptr, 62, info));
    EXPECT_FALSE(Lerc2::writeHeader(nullptr, h));
}

// A header of format version 2 as the older layout has it: no checksum, 58 bytes.
Bytes version2Header(const Lerc2::Header& h) {
    // Version at 6, the six integers from 10 to 33 and the three doubles from 34 to 57. Behind the
    // version this is the order of version 3, moved forward by the 4 checksum bytes.
    Bytes out(58);
    std::memcpy(out.data(), "Lerc2 ", 6);
    LercNS::detail::storeI32(out.data() + 6, 2);
    const int ints[] = {h.rows, h.cols, h.validCount, h.microBlockSize, h.blobSize, int(h.dataType)};
    for (int i = 0; i < 6; ++i)
        LercNS::detail::storeI32(out.data() + 10 + 4 * i, ints[i]);
    // maxZError is stored before the two limits, unlike in sampleHeader, where it is set last.
    const double doubles[] = {h.maxZError, h.zMin, h.zMax};
    for (int i = 0; i < 3; ++i)
        LercNS::detail::storeF64(out.data() + 34 + 8 * i, doubles[i]);
    return out;
}

TEST(LercLerc2Frame, OlderHeaderAndRefusedHeaders) {
    const Lerc2::Header h = sampleHeader();
    const Bytes v2 = version2Header(h);
    Lerc2::Header back;
    const Byte* p = v2.data();
    std::size_t left = v2.size();
    ASSERT_TRUE(Lerc2::readHeader(&p, left, back));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(back.version, 2);
    // This layout has no checksum, so the field reads as 0.
    EXPECT_EQ(back.checksum, 0u);
    EXPECT_EQ(back.rows, 5);
    expectSameFields(back, h);

    // A valid version 3 header from which the refused ones are made by changing one thing at a
    // time.
    Bytes good(62);
    Byte* w = good.data();
    ASSERT_TRUE(Lerc2::writeHeader(&w, h));

    struct Case {
        std::string name;
        Bytes bytes;
    };
    // Offsets used below: 6 version, 14 rows, 18 columns, 22 valid count, 30 blob size. The good
    // header is captured by reference but copied before the edit, so the cases do not affect one
    // another.
    auto edited = [&](std::size_t offset, int value) {
        Bytes b = good;
        LercNS::detail::storeI32(b.data() + offset, value);
        return b;
    };
    // 65536 · 32768 is 2^31, one more than an int can count. The 58-byte cut would be long enough
    // for version 2, so the required length has to follow from the version that was read.
    std::vector<Case> cases{
        {"version 4", edited(6, 4)},
        {"wrong key",
         [&] {
             Bytes b = good;
             b[5] = '_';
             return b;
         }()},
        {"cut before the version", Bytes(good.begin(), good.begin() + 9)},
        {"version 3 cut to 58 bytes", Bytes(good.begin(), good.begin() + 58)},
        {"version 2 cut to 57 bytes", Bytes(v2.begin(), v2.begin() + 57)},
        {"negative rows", edited(14, -1)},
        {"negative cols", edited(18, -2)},
        {"negative valid count", edited(22, -3)},
        {"more than 2^31 - 1 pixels",
         [&] {
             Bytes b = edited(14, 65536);
             LercNS::detail::storeI32(b.data() + 18, 32768);
             return b;
         }()},
        {"blob size below header plus mask count", edited(30, 65)},
        {"negative blob size", edited(30, -100)},
    };
    for (const Case& c : cases) {
        const Byte* q = c.bytes.data();
        std::size_t n = c.bytes.size();
        EXPECT_FALSE(Lerc2::readHeader(&q, n, back)) << c.name;
        // A refused header leaves the caller's pointer where it was.
        EXPECT_EQ(q, c.bytes.data()) << c.name;
    }
    // The smallest accepted blob size is the header plus the mask byte count.
    const Bytes smallest = edited(30, 66);
    p = smallest.data();
    left = smallest.size();
    EXPECT_TRUE(Lerc2::readHeader(&p, left, back));
    // Without the checksum the limit is 58 + 4 = 62, so 61 is refused and 62 accepted.
    Lerc2::Header h2 = h;
    h2.blobSize = 61;
    const Bytes v2Small = version2Header(h2);
    p = v2Small.data();
    left = v2Small.size();
    EXPECT_FALSE(Lerc2::readHeader(&p, left, back));
    h2.blobSize = 62;
    const Bytes v2Smallest = version2Header(h2);
    p = v2Smallest.data();
    left = v2Smallest.size();
    EXPECT_TRUE(Lerc2::readHeader(&p, left, back));
}

TEST(LercLerc2Frame, BitMaskOperations) {
    BitMask mask;
    EXPECT_EQ(mask.bits(), nullptr);
    ASSERT_TRUE(mask.setSize(3, 3));
    // Nine pixels take two bytes; the second holds pixel 8 in its top bit and 7 bits of padding.
    EXPECT_EQ(mask.size(), 2u);
    mask.setAllValid();
    EXPECT_EQ(mask.countValidBits(), 9); // the 7 unused bits are set but not counted
    // Pixel 8 stays valid while one padding bit is cleared: the count must come out as 9 again,
    // whatever the padding holds.
    mask.bits()[1] = 0x80 | 0x3F;
    EXPECT_EQ(mask.countValidBits(), 9);
    mask.setInvalid(4);
    mask.setInvalid(8);
    EXPECT_EQ(mask.countValidBits(), 7);
    EXPECT_FALSE(mask.isValid(4));
    // The neighbour in the same byte must not change along with pixel 4.
    EXPECT_TRUE(mask.isValid(5));

    // Same size: the bits stay. Copies take size and bits.
    const Byte* before = mask.bits();
    ASSERT_TRUE(mask.setSize(3, 3));
    EXPECT_EQ(mask.bits(), before);
    EXPECT_EQ(mask.countValidBits(), 7);
    BitMask copy;
    copy = mask;
    EXPECT_EQ(copy.getWidth(), 3);
    EXPECT_EQ(copy.countValidBits(), 7);
    // Self-assignment must not release the buffer it is about to copy from.
    copy = copy;
    EXPECT_EQ(copy.countValidBits(), 7);
    const BitMask constructed(mask);
    EXPECT_EQ(constructed.countValidBits(), 7);

    mask.setAllInvalid();
    EXPECT_EQ(mask.countValidBits(), 0);
    mask.clear();
    EXPECT_EQ(mask.bits(), nullptr);
    EXPECT_EQ(mask.getWidth(), 0);
    EXPECT_FALSE(mask.setSize(0, 5));
    EXPECT_FALSE(mask.setSize(-1, 5));
    // 65536 · 32768 = 2^31 pixels, too many for an int index.
    EXPECT_FALSE(mask.setSize(65536, 32768));
}

// Writes a header and a mask section for the mask of this object, then reads both back on a
// fresh object.
Bytes writeFrame(Lerc2& lerc) {
    Lerc2::Header h = lerc.getHeader();
    // Room for header, byte count and twice the mask size, plus some slack, since run-length
    // coding can make a mask longer than it was.
    Bytes out(62 + 4 + 2 * BitMask::numBytes(h.cols, h.rows) + 64);
    // The mask goes in first, behind the space for the header, because blobSize is known only when
    // its coded length is.
    Byte* p = out.data() + 62;
    EXPECT_TRUE(lerc.writeMask(&p));
    h.blobSize = int(p - out.data());
    h.dataType = DataType::UInt8;
    // The object needs the final blobSize before finishBlob, which refuses a blob of another
    // length.
    lerc.setHeader(h);
    Byte* q = out.data();
    EXPECT_TRUE(Lerc2::writeHeader(&q, h));
    // This has to come last: the checksum covers the header fields behind it as well as the mask
    // section.
    EXPECT_TRUE(lerc.finishBlob(out.data(), p));
    out.resize(std::size_t(p - out.data()));
    return out;
}

// Reads header and mask as a decoder would. Keeping the object between calls matters, because a
// mask section without bytes falls back on the mask it already holds.
bool readFrame(Lerc2& lerc, const Bytes& blob) {
    Lerc2::Header h;
    const Byte* p = blob.data();
    std::size_t left = blob.size();
    if (!Lerc2::readHeader(&p, left, h))
        return false;
    // readMask takes the dimensions and the valid count from the object, so the header has to be
    // stored first.
    lerc.setHeader(h);
    // Bytes left over count as a failure, since these blobs end with the mask section.
    return lerc.readMask(&p, left) && left == 0;
}

TEST(LercLerc2Frame, MaskSectionRoundTrips) {
    auto gen = generator(1321);
    for (int round = 0; round < 300; ++round) {
        const int cols = 1 + int(gen() % 70);
        const int rows = 1 + int(gen() % 70);
        BitMask mask;
        ASSERT_TRUE(mask.setSize(cols, rows));
        // Two rounds in four use mixed masks: random bytes give literal stretches, and the 00 and
        // FF bytes between them give runs.
        const int kind = round % 4;
        if (kind == 0)
            mask.setAllValid();
        else if (kind == 1)
            mask.setAllInvalid();
        else
            for (std::size_t i = 0; i < mask.size(); ++i)
                mask.bits()[i] = gen() % 3 == 0 ? Byte(gen()) : gen() % 2 == 0 ? Byte(0) : Byte(0xFF);

        Lerc2 writer;
        ASSERT_TRUE(writer.set(mask));
        // Copied after set, so the dimensions and the valid count of the mask are already in it
        // and survive setHeader.
        Lerc2::Header fields = writer.getHeader();
        fields.microBlockSize = gen() % 2 == 0 ? 8 : 16;
        fields.zMin = double(int(gen() % 2000) - 1000) / 8;
        fields.zMax = fields.zMin + double(gen() % 5000);
        fields.maxZError = double(gen() % 100) / 64;
        writer.setHeader(fields);
        const Bytes blob = writeFrame(writer);

        Lerc2 reader;
        ASSERT_TRUE(readFrame(reader, blob)) << round;
        const Lerc2::Header& h = reader.getHeader();
        ASSERT_EQ(h.version, 3);
        ASSERT_EQ(h.validCount, mask.countValidBits());
        // The first 14 bytes, key, version and the checksum itself, are outside the sum.
        ASSERT_EQ(h.checksum, Lerc2::computeChecksum(blob.data() + 14, int(blob.size() - 14)));
        ASSERT_EQ(h.dataType, DataType::UInt8);
        ASSERT_EQ(h.microBlockSize, fields.microBlockSize);
        ASSERT_EQ(h.zMin, fields.zMin);
        ASSERT_EQ(h.zMax, fields.zMax);
        ASSERT_EQ(h.maxZError, fields.maxZError);
        for (int k = 0; k < cols * rows; ++k)
            ASSERT_EQ(reader.getBitMask().isValid(k), mask.isValid(k)) << round << " " << k;
        const bool partial = h.validCount > 0 && h.validCount < cols * rows;
        // 66 bytes are the header and a mask byte count of 0. A mask that is all valid or all
        // invalid needs no stream, since validCount says it; a partial one adds bytes.
        ASSERT_EQ(blob.size() == 66u, !partial);
    }
}

TEST(LercLerc2Frame, HandMadeBlob) {
    // A 2 x 2 UInt8 band of 7s whose last pixel is invalid: header, mask, no data section.
    BitMask mask;
    ASSERT_TRUE(mask.setSize(2, 2));
    mask.setAllValid();
    mask.setInvalid(3);
    Lerc2 lerc;
    ASSERT_TRUE(lerc.set(mask));

    Lerc2::Header h = lerc.getHeader();
    EXPECT_EQ(h.validCount, 3);
    h.dataType = DataType::UInt8;
    h.maxZError = 0.5;
    h.zMin = 7;
    h.zMax = 7;
    // 62 for the header, 4 for the mask byte count and 5 for the stream. With equal zMin and zMax
    // nothing has to follow.
    h.blobSize = 71;
    lerc.setHeader(h);

    // 8 spare bytes keep the end pointer p + 1 used below inside the buffer.
    Bytes blob(71 + 8, 0xEE);
    Byte* p = blob.data();
    ASSERT_TRUE(Lerc2::writeHeader(&p, h));
    EXPECT_EQ(toHex(blob.data() + 10, 4), "00 00 00 00");
    ASSERT_TRUE(lerc.writeMask(&p));
    ASSERT_EQ(p - blob.data(), 71);
    // An end that is one byte off, to either side, is refused, and the checksum field keeps its 0.
    EXPECT_FALSE(lerc.finishBlob(blob.data(), p - 1));
    EXPECT_EQ(toHex(blob.data() + 10, 4), "00 00 00 00");
    EXPECT_FALSE(lerc.finishBlob(blob.data(), p + 1));
    ASSERT_TRUE(lerc.finishBlob(blob.data(), p));
    blob.resize(71);

    EXPECT_EQ(toHex(blob.data() + 10, 4), "C1 E4 89 DA");
    // Byte count 5, then 01 00 for one literal byte, EF and the end marker 00 80. EF = 1110 1111
    // is a full byte with the bit of pixel 3 cleared.
    EXPECT_EQ(toHex(blob.data() + 62, 9), "05 00 00 00 01 00 EF 00 80");

    Lerc2 reader;
    ASSERT_TRUE(readFrame(reader, blob));
    const Lerc2::Header& back = reader.getHeader();
    EXPECT_EQ(back.cols, 2);
    EXPECT_EQ(back.rows, 2);
    EXPECT_EQ(back.validCount, 3);
    EXPECT_EQ(back.blobSize, 71);
    EXPECT_EQ(back.dataType, DataType::UInt8);
    EXPECT_EQ(back.maxZError, 0.5);
    EXPECT_EQ(back.zMin, 7.0);
    EXPECT_EQ(back.zMax, 7.0);
    EXPECT_EQ(back.microBlockSize, 8);
    std::vector<bool> validity;
    for (int k = 0; k < 4; ++k)
        validity.push_back(reader.getBitMask().isValid(k));
    EXPECT_EQ(validity, (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(Lerc2::computeChecksum(blob.data() + 14, 71 - 14), back.checksum);
}

TEST(LercLerc2Frame, ReadMaskRefusals) {
    // Puts a header in front of a hand-written mask section and sets blobSize to fit. The checksum
    // stays 0, which readFrame accepts, so a refusal below is not due to it.
    auto blobWith = [](int cols, int rows, int validCount, const Bytes& section) {
        Lerc2::Header h;
        h.cols = cols;
        h.rows = rows;
        h.validCount = validCount;
        h.microBlockSize = 8;
        h.blobSize = int(62 + section.size());
        Bytes out(62);
        Byte* p = out.data();
        Lerc2::writeHeader(&p, h);
        out.insert(out.end(), section.begin(), section.end());
        return out;
    };
    struct Case {
        std::string name;
        Bytes blob;
    };
    // A section is a 4-byte count and a stream. Bytes are refused where validCount already settles
    // the mask, and a partial mask needs bytes or an earlier mask. 2 x 2 pixels need one mask byte
    // and 4 x 4 need two, so two literals are too many for the first and one is too few for the
    // second.
    const std::vector<Case> cases{
        {"count with every pixel invalid", blobWith(3, 3, 0, hex("05 00 00 00 01 00 EF 00 80"))},
        {"count with every pixel valid", blobWith(3, 3, 9, hex("05 00 00 00 01 00 EF 00 80"))},
        {"partial mask without bytes, fresh object", blobWith(3, 3, 4, hex("00 00 00 00"))},
        {"stream past the blob", blobWith(3, 3, 4, hex("09 00 00 00 01 00 EF 00 80"))},
        {"stream beyond the mask", blobWith(2, 2, 3, hex("06 00 00 00 02 00 EF 00 00 80"))},
        {"stream shorter than the mask", blobWith(4, 4, 3, hex("05 00 00 00 01 00 EF 00 80"))},
        {"stream without end marker", blobWith(2, 2, 3, hex("03 00 00 00 01 00 EF"))},
        {"count cut", blobWith(2, 2, 3, hex("05 00"))},
        {"no pixels", blobWith(0, 4, 0, hex("00 00 00 00"))},
    };
    for (const Case& c : cases) {
        // A new reader for each case, so no mask from an earlier one can stand in.
        Lerc2 reader;
        EXPECT_FALSE(readFrame(reader, c.blob)) << c.name;
    }

    // A huge band whose stream cannot fill its mask is refused before the mask is allocated.
    {
        Lerc2 reader;
        // 46340 · 46340 = 2147395600 pixels still pass the header check and would need a mask of
        // 268424450 bytes. The stream's FF 80 is the int16 -32513, a run of 32513 zero bytes, and
        // then it ends.
        EXPECT_FALSE(readFrame(reader, blobWith(46340, 46340, 3, hex("05 00 00 00 FF 80 00 00 80"))));
        EXPECT_EQ(reader.getBitMask().bits(), nullptr);
    }

    // A later band of the same size without mask bytes takes the mask decoded before it.
    Lerc2 reader;
    ASSERT_TRUE(readFrame(reader, blobWith(2, 2, 3, hex("05 00 00 00 01 00 EF 00 80"))));
    ASSERT_TRUE(readFrame(reader, blobWith(2, 2, 3, hex("00 00 00 00"))));
    EXPECT_FALSE(reader.getBitMask().isValid(3));
    EXPECT_TRUE(reader.getBitMask().isValid(0));
    // Another size needs bytes of its own.
    EXPECT_FALSE(readFrame(reader, blobWith(3, 2, 3, hex("00 00 00 00"))));
}

TEST(LercLerc2Frame, SetForms) {
    Lerc2 lerc;
    // Without a mask the 4 · 3 pixels are all valid.
    ASSERT_TRUE(lerc.set(4, 3));
    EXPECT_EQ(lerc.getHeader().validCount, 12);
    EXPECT_EQ(lerc.getHeader().cols, 4);
    EXPECT_EQ(lerc.getHeader().rows, 3);
    // One bit per pixel from the top of each byte: F0 makes pixels 0 to 3 valid and 4 to 7
    // invalid.
    const Bytes bits = hex("F0 0F");
    ASSERT_TRUE(lerc.set(4, 3, bits.data()));
    EXPECT_EQ(lerc.getHeader().validCount, 4); // pixels 8 to 11 are the clear high bits of 0F
    EXPECT_FALSE(lerc.set(0, 3));
    // A mask without a size is refused like a zero dimension.
    EXPECT_FALSE(lerc.set(BitMask()));

    // Second band of a series: no mask bytes even with a partial mask.
    ASSERT_TRUE(lerc.set(4, 3, bits.data()));
    // writeMask then stores a byte count of 0 for a partial mask, the form readMask answers with
    // the mask of the band before. The first band of a series must therefore carry its mask.
    lerc.setEncodeMask(false);
    Bytes out(8);
    Byte* p = out.data();
    ASSERT_TRUE(lerc.writeMask(&p));
    EXPECT_EQ(toHex(out.data(), std::size_t(p - out.data())), "00 00 00 00");
    EXPECT_FALSE(lerc.writeMask(nullptr));
}

} // namespace
