// The check of 7-Zip headers before libarchive reads them: written packages pass (libarchive's
// writer, the 7-Zip tool's, hand-made plain and encoded headers that libarchive reads), damaged
// headers are refused with the damaged-package error, and a package of 10,000 items opens.
#include "AdaptorTestSupport.h"

#include "PackageStore.h"
#include "SevenZip.h"
#include "gnrarchive/SevenZipHeader.h"

#include <gtest/gtest.h>

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace adaptortest;
using namespace std::string_literals;

// The reader's own prefix followed by that of the header check, as the message looks when a
// damaged package is opened.
const std::string DAMAGED = "error while reading 7zip archive: Damaged 7-Zip archive: ";

// Lowest byte first: le(1000, 8) gives E8 03 and six zero bytes. `bytes` may be at most 8, as a
// shift by 64 bits would be undefined.
std::string le(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char(value >> (8 * i));
    return out;
}

// The 7-Zip format uses the same CRC-32 as zlib, so the result can be written into headers as it
// is.
std::uint32_t crcOf(const std::string& bytes) {
    return std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// A number as the format writes it: a first byte whose leading one bits count the bytes after it.
std::string number(std::uint64_t value) {
    // Takes the shortest form that fits. For 300, no extra byte allows values below 128, one extra
    // byte allows values below 16384. The mask is then 0x80, the first byte 0x80 | (300 >> 8) =
    // 0x81, and the low byte 0x2C follows: 81 2C.
    for (int extra = 0; extra < 8; ++extra) {
        const std::uint64_t firstBits = 7 - extra; // value bits left in the first byte
        if (extra < 8 && value < (std::uint64_t(1) << (8 * extra + firstBits))) {
            const unsigned char mask = static_cast<unsigned char>(0xFF00 >> extra);
            std::string out(1, char(mask | (value >> (8 * extra))));
            return out + le(value, extra);
        }
    }
    // Values from 2^56 on leave no room for value bits in the first byte, so it is all ones and
    // eight full bytes follow.
    return std::string(1, char(0xFF)) + le(value, 8);
}

// The archive of the packed bytes and the next header, with its start header.
std::string archive(const std::string& packed, const std::string& next) {
    // The next header's offset, size and CRC, 20 bytes in all. The offset counts from the end of
    // the start header, so it equals the number of packed bytes in front of the next header.
    const std::string fields = le(packed.size(), 8) + le(next.size(), 8) + le(crcOf(next), 4);
    // Signature (6 bytes), version (2) and the CRC of the fields (4) come before the 20 bytes of
    // fields, which makes a start header of 32 bytes. Both CRCs are computed from what is passed
    // in, so a damaged next header still has a matching CRC. The s suffix keeps the zero byte in
    // the literal.
    return "7z\xBC\xAF\x27\x1C\x00\x04"s + le(crcOf(fields), 4) + fields + packed + next;
}

// For ASCII names only: each letter gets a zero high byte, and two zero bytes end the name.
// "a.txt" takes 12 bytes.
std::string utf16(const std::string& ascii) {
    std::string out;
    for (const char c : ascii)
        out += std::string(1, c) + '\0';
    return out + std::string(2, '\0');
}

// A plain header of one stored file "a.txt" of `size` bytes: streams, then files.
std::string streams(std::uint64_t size) {
    // The size appears twice, as packed and as unpacked size, because a copy coder leaves the
    // length unchanged.
    return "\x04"s +                                                   // main streams
           "\x06\x00\x01\x09"s + number(size) + std::string(1, '\0') + // pack info: position 0, one stream
           "\x07\x0B\x01\x00\x01\x01\x00"s +                           // one folder of one copy coder
           "\x0C"s + number(size) + std::string(1, '\0') +             // its unpacked size
           "\x08\x00"s +                                               // substreams: one per folder
           std::string(1, '\0');
}

// One file with a name record. The record's length covers the leading zero byte (names stored
// inline) and the name, 1 + 12 = 13 for "a.txt". The last two zero bytes end the file properties
// and the header.
std::string files(const std::string& name = "a.txt") {
    const std::string names = std::string(1, '\0') + utf16(name);
    return "\x05\x01\x11"s + number(names.size()) + names + std::string(2, '\0');
}

std::string plainHeader(std::uint64_t size) {
    return "\x01"s + streams(size) + files();
}

// Compressed with LZMA (raw, the format's coder properties beside).
std::string lzma(const std::string& bytes, std::string& properties) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    // Replaces the preset's dictionary size with 64 KiB. The value ends up in the properties,
    // where the header check reads it.
    options.dict_size = 1 << 16;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // The extra room is for input so short that compression may not shrink it; the string is cut
    // to the bytes really used afterwards.
    std::string out(bytes.size() + 1024, '\0');
    std::size_t used = 0;
    EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                     bytes.size(), reinterpret_cast<std::uint8_t*>(out.data()), &used, out.size()),
              LZMA_OK);
    out.resize(used);
    // Five bytes: one for the literal and position settings, then the dictionary size in four
    // bytes, lowest first. The case with a dictionary of 4 GiB overwrites those four.
    std::uint8_t props[5];
    lzma_filter encoded = {LZMA_FILTER_LZMA1, &options};
    EXPECT_EQ(lzma_properties_encode(&encoded, props), LZMA_OK);
    properties.assign(reinterpret_cast<const char*>(props), 5);
    return out;
}

// The parts of an encoded header's record that the damage cases change one at a time. The packed
// header starts at 5 because the five bytes of "hello" lie in front of it.
struct EncodedParts {
    std::string coder = "\x23\x03\x01\x01"s; // LZMA with properties
    std::string properties;
    std::uint64_t unpackSize = 0;
    std::uint64_t packPosition = 5;
    std::string digest; // kCRC, all defined, the CRC; or none
};

// The encoded header's record for a packed header at packPosition.
std::string encodedRecord(const EncodedParts& e, std::uint64_t packedSize) {
    // Pack position and packed size, then one folder with one coder and its properties, then the
    // unpacked size and the optional CRC. The two zero bytes at the end close the folder section
    // and the record.
    return "\x17\x06"s + number(e.packPosition) + "\x01\x09"s + number(packedSize) + std::string(1, '\0') +
           "\x07\x0B\x01\x00\x01"s + e.coder + number(e.properties.size()) + e.properties + "\x0C"s +
           number(e.unpackSize) + e.digest + std::string(2, '\0');
}

// "hello" stored, then the plain header of it LZMA-compressed, then the record of that.
std::string encodedArchive(const std::function<void(EncodedParts&)>& edit = {}) {
    const std::string header = plainHeader(5);
    EncodedParts e;
    const std::string packed = lzma(header, e.properties);
    e.unpackSize = header.size();
    e.digest = "\x0A\x01"s + le(crcOf(header), 4);
    // The edit comes after the true values are filled in and before the record is built. The CRCs
    // of the next header and start header are then taken from the edited record, so the check gets
    // past them and meets the intended damage.
    if (edit)
        edit(e);
    return archive("hello" + packed, encodedRecord(e, packed.size()));
}

std::string readPackaged(const fs::path& path, const std::string& name) {
    return readSevenZipItem(path.wstring(), toUTF16FromUTF8(name));
}

TEST(SevenZipHeaders, WrittenPackagesPass) {
    gnrtest::TempDir dir;
    // An empty string from the check means no damage was found.
    write7z(dir / "w.rpk", {{"d", "", true}, {"d/a.txt", "a"}, {".resolvemap.xml", "<resolvemap/>"}});
    write7z(dir / "empty.rpk", {});
    for (const fs::path& path : {dir / "w.rpk", dir / "empty.rpk", checkedInPackage("listed.rpk"),
                                 checkedInPackage("documented.rpk"), checkedInPackage("encrypted-items.rpk")})
        EXPECT_EQ(adaptors::sevenZipHeaderDamage(readFile(path)), "") << path;

    // The hand-made archives of the damage table are read by libarchive as they are.
    writeFile(dir / "plain.rpk", archive("hello", plainHeader(5)));
    writeFile(dir / "encoded.rpk", encodedArchive());
    for (const char* name : {"plain.rpk", "encoded.rpk"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(adaptors::sevenZipHeaderDamage(readFile(dir / name)), "");
        // Listing and reading through libarchive shows that the hand-made archives are valid as
        // such; a refusal in the next test is then due to the change made there and not to a
        // mistake in the builders.
        EXPECT_EQ(list7z(dir / name), std::vector<std::string>{"a.txt"});
        EXPECT_EQ(readPackaged(dir / name, "a.txt"), "hello");
    }
}

TEST(SevenZipHeaders, DamagedHeadersAreRefused) {
    const std::string good = archive("hello", plainHeader(5));
    // Overwrites bytes of the start header without changing the length. Its CRC at offset 8 covers
    // the 20 bytes from offset 12 (next header offset at 12, size at 20, CRC at 28) and is
    // refreshed, so that the changed field is what gets refused. Without the refresh, the start
    // header's own CRC is the damage.
    const auto withStart = [&](std::size_t at, const std::string& bytes, bool fixCRC = true) {
        std::string a = good;
        a.replace(at, bytes.size(), bytes);
        if (fixCRC)
            a.replace(8, 4, le(crcOf(a.substr(12, 20)), 4));
        return a;
    };
    const std::string filesOf = files();
    struct Case {
        const char* what;
        std::string archive;
        const char* reason;
    };
    // Most huge counts sit in headers of a few bytes whose CRCs are right, so they have to be
    // refused for what they declare. The first case goes one byte too far: the next header ends
    // exactly at the end of the good file, and its size is raised by 1.
    const Case cases[] = {
        {"a next header beyond the file", withStart(20, le(plainHeader(5).size() + 1, 8)), "beyond the end of a file"},
        {"a next header offset beyond the file", withStart(12, le(1000, 8)), "beyond the end of a file"},
        {"a negative next header offset", withStart(12, le(std::uint64_t(1) << 63, 8)), "beyond the end of a file"},
        {"a next header of 23 GB", withStart(20, le(23000000000ull, 8)), "beyond the end of a file"},
        {"the start header's CRC", withStart(8, "\x01\x02\x03\x04"s, false), "start header's CRC"},
        {"the next header's CRC", withStart(28, "\x01\x02\x03\x04"s), "next header's CRC"},
        {"a file shorter than the start header", good.substr(0, 20), "shorter than the start header"},
        {"100,000,000 files",
         archive("hello", "\x01"s + streams(5) + "\x05"s + number(100000000) + std::string(2, '\0')),
         "100000000 files declared"},
        {"2^40 files",
         archive("hello", "\x01"s + streams(5) + "\x05"s + number(std::uint64_t(1) << 40) + std::string(2, '\0')),
         "files declared"},
        {"10,000,000 pack streams",
         archive("hello", "\x01\x04\x06\x00"s + number(10000000) + "\x09\x05"s + std::string(1, '\0') + filesOf),
         "10000000 pack streams declared"},
        {"10,000,000 folders",
         archive("hello", "\x01\x04\x07\x0B"s + number(10000000) + std::string(1, '\0') + filesOf),
         "10000000 folders declared"},
        {"100,000,000 unpacked streams of a folder",
         archive("hello", "\x01\x04\x06\x00\x01\x09\x05"s + std::string(1, '\0') +
                              "\x07\x0B\x01\x00\x01\x01\x00\x0C\x05"s + std::string(1, '\0') + "\x08\x0D"s +
                              number(100000000) + std::string(2, '\0') + filesOf),
         "100000000 unpacked streams declared"},
        {"a coder of 100,000,000 streams",
         archive("hello", "\x01\x04\x06\x00\x01\x09\x05"s + std::string(1, '\0') + "\x07\x0B\x01\x00\x01\x11\x00"s +
                              number(100000000) + "\x01\x0C\x05"s + std::string(1, '\0') + "\x08\x00"s +
                              std::string(1, '\0') + filesOf),
         "a coder of 100000000 in"},
        {"five coders in a folder",
         archive("hello",
                 "\x01\x04\x07\x0B\x01\x00\x05\x01\x00\x01\x00\x01\x00\x01\x00\x01\x00"s + std::string(1, '\0')),
         "5 coders in a folder"},
        {"pack streams past the next header",
         archive("hello", "\x01\x04\x06\x00\x01\x09\x06"s + std::string(1, '\0') + filesOf),
         "pack streams reach past the next header"},
        {"a name record for fewer files",
         archive("hello", "\x01"s + streams(5) + "\x05\x04\x11\x0D"s + std::string(1, '\0') + utf16("a.txt") +
                              std::string(2, '\0')),
         "a name record too short for its files"},
        {"a header cut inside a field", archive("hello", plainHeader(5).substr(0, 20)),
         "the header ends inside a field"},
        {"more files with contents than streams",
         archive("hello", "\x01"s + streams(5) + "\x05\x02\x11\x11"s + std::string(1, '\0') + utf16("a.txt") +
                              utf16("b") + std::string(2, '\0')),
         "more files with contents than streams"},
        {"an encoded header of 2^40 bytes",
         encodedArchive([](EncodedParts& e) { e.unpackSize = std::uint64_t(1) << 40; }),
         "an encoded header of 1099511627776 bytes"},
        {"an encoded header of 2 MiB in a small file", encodedArchive([](EncodedParts& e) { e.unpackSize = 2 << 20; }),
         "an encoded header of 2097152 bytes"},
        {"a dictionary of 4 GiB",
         encodedArchive([](EncodedParts& e) { e.properties.replace(1, 4, "\xFF\xFF\xFF\xFF"s); }),
         "a dictionary of 4294967295 bytes"},
        {"an encoded header's CRC", encodedArchive([](EncodedParts& e) { e.digest = "\x0A\x01"s + le(1234, 4); }),
         "the encoded header's CRC"},
        {"an encoded header longer than it decodes to", encodedArchive([](EncodedParts& e) { e.unpackSize += 100; }),
         "fewer bytes than it declares"},
        {"an encoded header behind the next header", encodedArchive([](EncodedParts& e) { e.packPosition = 500; }),
         "pack streams reach past the next header"},
    };
    gnrtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string damage = adaptors::sevenZipHeaderDamage(c.archive);
        EXPECT_TRUE(damage.starts_with("Damaged 7-Zip archive: ")) << damage;
        // The reason is looked for inside the message, so that a case refused for some other
        // damage does not pass.
        EXPECT_NE(damage.find(c.reason), std::string::npos) << damage;
        // Through the reader: the damaged-package error, before libarchive reads the archive.
        writeFile(dir / "d.rpk", c.archive);
        // The cases share the path d.rpk, so anything kept from the previous case's package is
        // dropped before the new contents are read.
        adaptors::forgetAllPackages();
        EXPECT_EQ(thrownText<std::runtime_error>([&] { readPackaged(dir / "d.rpk", "a.txt"); }),
                  "error while reading 7zip archive: " + damage);
    }

    // A next header of 300 MiB inside a file of 400 MiB is refused before it is read.
    const std::string fields = le(0, 8) + le(300 << 20, 8) + le(0, 4);
    const std::string start = "7z\xBC\xAF\x27\x1C\x00\x04"s + le(crcOf(fields), 4) + fields;
    // Records the largest read the check asks for.
    std::uint64_t largestRead = 0;
    // This overload takes a file size and a function that reads, so the large file never has to
    // exist; apart from the start header it would consist of zeros.
    EXPECT_EQ(adaptors::sevenZipHeaderDamage(std::uint64_t(400) << 20,
                                             [&](std::uint64_t offset, std::size_t size) {
                                                 largestRead = std::max<std::uint64_t>(largestRead, size);
                                                 return offset == 0 ? start.substr(0, size) : std::string(size, '\0');
                                             }),
              "Damaged 7-Zip archive: a next header of 314572800 bytes");
    // 32 bytes is the start header, so the declared 300 MiB were never asked for.
    EXPECT_EQ(largestRead, 32u);

    // Header coders other than one copy, LZMA or LZMA2 coder are not followed: refused as
    // unsupported, as are encrypted headers.
    const std::string deflate = encodedArchive([](EncodedParts& e) { e.coder = "\x23\x04\x01\x08"s; });
    EXPECT_TRUE(adaptors::sevenZipHeaderDamage(deflate).starts_with("unsupported 7-Zip header coding"));
    EXPECT_TRUE(adaptors::sevenZipHeaderDamage(readFile(checkedInPackage("encrypted-headers.rpk")))
                    .starts_with("unsupported 7-Zip header coding"));
}

// The packages of about 200 bytes that fuzzing found (libarchive asked for 17 GB to 2.6 TB).
TEST(SevenZipHeaders, FuzzFindingsAreRefused) {
    for (const char* name : {"next-header-size-asks-2-tb.rpk", "encoded-header-asks-17-gb.rpk", "header-asks-23-gb.rpk",
                             "huge-header-allocation.rpk"}) {
        SCOPED_TRACE(name);
        const fs::path path = gnrtest::fixturePath(fs::path("fuzz/regressions/sevenzip") / name);
        ASSERT_TRUE(fs::exists(path));
        // First the check on its own, then the same bytes through the provider.
        EXPECT_TRUE(adaptors::sevenZipHeaderDamage(readFile(path)).starts_with("Damaged 7-Zip archive: "));
        gnrtest::TempDir dir;
        fs::copy_file(path, dir / "p.rpk");
        // A damaged header makes the provider throw, unlike a file without an archive header, for
        // which it logs and returns null.
        EXPECT_TRUE(thrownText<std::runtime_error>([&] {
                        MapPtr map(SevenZipResolveMapProvider().createResolveMap(fileURI(dir / "p.rpk")));
                    }).starts_with(DAMAGED));
    }
}

TEST(SevenZipHeaders, APackageOf10000ItemsOpens) {
    gnrtest::TempDir dir;
    std::vector<Item> items;
    // The names spread over 40 groups by i % 40, and the contents are the item's number, so name
    // and contents can be worked out from i: 9979 = 40 * 249 + 19 lies in group-19 and holds
    // "9979".
    for (int i = 0; i < 10000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "assets/group-%02d/item-%05d.txt", i % 40, i);
        items.push_back({name, std::to_string(i) + "\n"});
    }
    write7z(dir / "many.rpk", items);
    // The counterpart to the refused counts above: a large number of files is fine when the header
    // really has the records for them.
    EXPECT_EQ(adaptors::sevenZipHeaderDamage(readFile(dir / "many.rpk")), "");
    adaptors::forgetAllPackages();
    MapPtr map(SevenZipResolveMapProvider().createResolveMap(fileURI(dir / "many.rpk")));
    ASSERT_NE(map, nullptr);
    const auto listed = entries(*map);
    // The package has no folder entries, so the map holds exactly one entry for each item.
    EXPECT_EQ(listed.size(), 10000u);
    // An item near the end shows that names and contents still belong together deep in the
    // archive.
    EXPECT_EQ(readPackaged(dir / "many.rpk", "assets/group-19/item-09979.txt"), "9979\n");
}

} // namespace
