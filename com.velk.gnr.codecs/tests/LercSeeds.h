/*
 * Builds the named seed inputs that the robustness tests run as they are and then mutate.
 * Hand-written byte vectors are mixed with output of the mask, bit-stuffing, Huffman, band and
 * raster writers, and a selector byte goes before each body to pick the reader. handBand assembles
 * small band blobs from given sections, while seedInputs collects everything in one list. The
 * random parts draw from one generator in source order, so adding or moving a draw changes the
 * seeds built after it.
 */
#pragma once

// Seed inputs of the LERC readers in the form LercExercise.h takes (a selector byte, then the
// reader's input): the hand vectors of the tests and outputs of the writers. The fuzz corpus
// holds these, and the mutation loop of the tests starts from them.

#include "LercBandSupport.h"
#include "LercExercise.h"
#include "LercTestSupport.h"

#include "lerc/BitMask.h"

#include <memory>
#include <sstream>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace lerctest {

// The name is more than a label: BandSeedsReadWhole expects a Band seed whose name contains
// "huffman" to have a tile section that starts with byte 1. The input starts with the selector,
// which mutate leaves alone.
struct Seed {
    std::string name;
    Bytes input;
};

// A body of 3 bytes gives 4. An empty body gives the selector alone, which SeedsAreAcceptedWhole
// rejects because it wants at least 2 bytes.
inline Bytes withReader(Reader reader, const Bytes& body) {
    Bytes out(body.size() + 1);
    out[0] = LercNS::Byte(reader);
    std::copy(body.begin(), body.end(), out.begin() + 1);
    return out;
}

// A band blob around a tile section: header of the given version (its checksum left 0), the mask
// section, the flag byte 0 and the section.
inline Bytes handBand(int version, LercNS::DataType dt, int cols, int rows, int validCount, double maxZError,
                      double zMin, double zMax, const Bytes& maskSection, const Bytes& section) {
    Bytes out{'L', 'e', 'r', 'c', '2', ' '};
    // Writes low byte first, so 300 becomes 2C 01 00 00. The cast to unsigned keeps the shifts
    // free of sign bits for negative values.
    auto i32 = [&](std::int32_t v) {
        for (int b = 0; b < 4; ++b)
            out.push_back(LercNS::Byte(std::uint32_t(v) >> (8 * b)));
    };
    auto f64 = [&](double v) {
        LercNS::Byte bytes[8];
        LercNS::detail::storeF64(bytes, v);
        out.insert(out.end(), bytes, bytes + 8);
    };
    i32(version);
    // The checksum field exists from version 3 on, so the header takes 62 bytes there and 58 in
    // versions 1 and 2.
    if (version >= 3)
        i32(0);
    // Rows go before columns here, the reverse of the parameter order.
    i32(rows);
    i32(cols);
    i32(validCount);
    i32(8);
    // The total size is known only at the end, so its place is kept as an offset; a pointer would
    // dangle once push_back reallocates. The offset is 30 for version 3 and 26 before it.
    const std::size_t blobSizeAt = out.size();
    i32(0);
    i32(int(dt));
    f64(maxZError);
    f64(zMin);
    f64(zMax);
    out.insert(out.end(), maskSection.begin(), maskSection.end());
    out.push_back(0);
    out.insert(out.end(), section.begin(), section.end());
    // The size counts header, mask section, flag byte and tile section. For "band-u8-blocks" that
    // is 62 + 4 + 1 + 6 = 73, and BandSeedsReadWhole compares it with the input length less the
    // selector.
    LercNS::detail::storeI32(out.data() + blobSizeAt, std::int32_t(out.size()));
    return out;
}

// Returns the same list on each call, since the generator is created afresh here with a fixed
// seed. Tests rely on its contents: BandSeedsReadWhole expects exactly 20 Band seeds, so adding or
// removing one means changing that number too.
inline std::vector<Seed> seedInputs() {
    using LercNS::Byte;
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, Reader reader, const Bytes& body) {
        seeds.push_back({name, withReader(reader, body)});
    };
    auto gen = generator(1390);

    // Hand vectors.
    add("rle-one-byte", Reader::RLE, hex("01 00  01 00 41 00 80"));
    add("rle-run-and-literal", Reader::RLE, hex("06 00  FB FF 41 01 00 42 00 80"));
    add("bits-22", Reader::BitStuffer, hex("85 01 16"));
    add("bits-22-old", Reader::BitStufferOld, hex("85 01 B0"));
    add("bits-table", Reader::BitStuffer, hex("A3 05 03 3B A0 01"));
    add("bits-table-old", Reader::BitStufferOld, hex("A3 05 03 7C 40 0A"));
    add("bits-zeros", Reader::BitStuffer, hex("80 02 40 00 01 00 00 00 01 00"));
    add("huffman-two-bins", Reader::Huffman,
        hex("00  04 00 00 00 00 01 00 00 00 00 00 00 02 00 00 00 81 02 03 00 00 00 40  A5 00 00 00 00 00 00 00"));
    add("huffman-two-bins-old", Reader::Huffman,
        hex("01  04 00 00 00 00 01 00 00 00 00 00 00 02 00 00 00 81 02 C0 00 00 00 40  5A 00 00 00 00 00 00 00"));

    // Writers: a mask stream, blocks of both modes, a code table with symbols, whole frames.
    {
        LercNS::BitMask mask;
        mask.setSize(61, 47);
        // About a quarter of the bytes are random and the rest split evenly between 0 and 0xFF, so
        // the encoder meets equal neighbours as well as changing bytes.
        for (std::size_t i = 0; i < mask.size(); ++i)
            mask.bits()[i] = gen() % 4 == 0 ? Byte(gen()) : gen() % 2 == 0 ? Byte(0) : Byte(0xFF);
        LercNS::RLE rle(5);
        std::unique_ptr<Byte[]> stream;
        std::size_t numBytes = 0;
        rle.encode(mask.bits(), mask.size(), stream, numBytes, false);
        // The stream is preceded by the size of the decoded mask in two bytes, low byte first, as
        // in the hand vectors above.
        Bytes body{Byte(mask.size()), Byte(mask.size() >> 8)};
        body.insert(body.end(), stream.get(), stream.get() + numBytes);
        add("rle-mask", Reader::RLE, body);

        for (const bool partial : {true, false}) {
            LercNS::Lerc2 lerc;
            if (partial)
                lerc.set(mask);
            else
                lerc.set(2, 2);
            LercNS::Lerc2::Header h = lerc.getHeader();
            // The 2 x 2 band is turned into one without valid pixels by overriding the count in
            // the header, which must be set again before writeMask runs.
            if (!partial)
                h.validCount = 0;
            lerc.setHeader(h);
            // Room for the 62-byte header, a 4-byte mask length and as many bytes as the stream
            // encoded above. The mask is written first, behind the gap for the header, because
            // blobSize follows from where writeMask leaves p; the resize below then trims what is
            // left over.
            Bytes blob(62 + 4 + numBytes);
            Byte* p = blob.data() + 62;
            lerc.writeMask(&p);
            h.blobSize = int(p - blob.data());
            lerc.setHeader(h);
            Byte* q = blob.data();
            LercNS::Lerc2::writeHeader(&q, h);
            lerc.finishBlob(blob.data(), p);
            blob.resize(std::size_t(h.blobSize));
            // A second band without mask bytes takes the mask of the first.
            Bytes second(66);
            Byte* r = second.data();
            // 62 header bytes plus 4 bytes that the vector already set to zero, which stand for a
            // mask length of 0.
            h.blobSize = 66;
            LercNS::Lerc2::writeHeader(&r, h);
            blob.insert(blob.end(), second.begin(), second.end());
            add(partial ? "frame-partial-series" : "frame-all-invalid", Reader::Frame, blob);
        }
    }
    {
        LercNS::BitStuffer2 bs;
        Bytes body(4096);
        Byte* p = body.data();
        std::vector<unsigned int> values(300);
        for (unsigned int& v : values)
            v = gen() % 1000;
        bs.writeSimple(&p, values);
        std::vector<std::pair<unsigned int, unsigned int>> pairs;
        // Reducing to % 7 * 100 leaves at most seven distinct values, which suits a lookup table:
        // 345 gives 2 * 100 = 200. The second member keeps the position, so after sorting by value
        // the original order can still be restored.
        for (std::size_t i = 0; i < values.size(); ++i)
            pairs.push_back({values[i] % 7 * 100, unsigned(i)});
        std::sort(pairs.begin(), pairs.end());
        bs.writeLut(&p, pairs);
        body.resize(std::size_t(p - body.data()));
        add("bits-written", Reader::BitStuffer, body);
    }
    {
        std::vector<int> histo(256, 0);
        // Counts shrink as the symbol grows, up to 3000 for symbol 0 but at most 12 for symbol
        // 255, so code lengths differ. The steps of 1 to 5 leave bins at zero in between.
        for (int s = 0; s < 256; s += 1 + int(gen() % 5))
            histo[std::size_t(s)] = 1 + int(gen() % 3000) / (1 + s);
        LercNS::HuffmanCoder coder;
        coder.buildCodes(histo);
        Bytes body(1 << 16);
        // The table starts behind a leading byte, which is 0 here as in "huffman-two-bins"; the
        // "-old" vector has 1 there.
        Byte* p = body.data() + 1;
        body[0] = 0;
        coder.writeTable(&p);
        body.resize(std::size_t(p - body.data()));
        // Symbols in the symbol bit order, then the padding word.
        std::vector<std::uint32_t> words{0};
        int used = 0;
        for (int i = 0; i < 400; ++i) {
            // The symbol is drawn from all 256, including bins that were never counted. An entry
            // of length 0 adds no bits, so fewer than 400 symbols may end up in the stream.
            const auto [len, code] = coder.getCodeTable()[std::size_t(gen() % 256)];
            for (int bit = len - 1; bit >= 0; --bit) {
                if (used == 32) {
                    words.push_back(0);
                    used = 0;
                }
                // Bits fill each word from the top: code 101 of length 3 at used = 0 gives
                // 0xA0000000, stored below as 00 00 00 A0. A code that meets a full word continues
                // in the next one.
                words.back() |= ((code >> bit) & 1u) << (31 - used);
                ++used;
            }
        }
        words.push_back(0);
        for (const std::uint32_t w : words)
            for (int b = 0; b < 4; ++b)
                body.push_back(Byte(w >> (8 * b)));
        add("huffman-written", Reader::Huffman, body);
    }
    {
        // Whole bands: the hand sections of the tile tests, then bands of the writer.
        using LercNS::DataType;
        // Zero mask bytes go with a validCount of cols * rows. The partial band below passes 2 of
        // 4 and brings a real mask section.
        const Bytes allValid = hex("00 00 00 00");
        add("band-u8-blocks", Reader::Band,
            handBand(3, DataType::UInt8, 2, 2, 4, 0.5, 1, 4, allValid, hex("00 01 01 82 04 E4")));
        add("band-u8-blocks-v2", Reader::Band,
            handBand(2, DataType::UInt8, 2, 2, 4, 0.5, 1, 4, allValid, hex("00 01 01 82 04 1B")));
        // The section is that of version 2 without its first byte, so the blob has 58 + 4 + 1 + 5
        // = 68 bytes.
        add("band-u8-blocks-v1", Reader::Band,
            handBand(1, DataType::UInt8, 2, 2, 4, 0.5, 1, 4, allValid, hex("01 01 82 04 1B")));
        add("band-u8-huffman", Reader::Band,
            handBand(3, DataType::UInt8, 2, 2, 4, 0.5, 1, 4, allValid,
                     hex("01 04 00 00 00 00 01 00 00 01 00 00 00 03 00 00 00 81 02 03 00 00 00 40 "
                         "00 00 00 20 00 00 00 00")));
        add("band-u8-huffman-v2", Reader::Band,
            handBand(2, DataType::UInt8, 2, 2, 4, 0.5, 1, 4, allValid,
                     hex("01 04 00 00 00 00 01 00 00 01 00 00 00 03 00 00 00 81 02 C0 00 00 00 40 "
                         "00 00 00 20 00 00 00 00")));
        add("band-f32-bits", Reader::Band,
            handBand(3, DataType::Float32, 2, 1, 2, 0.25, 1, 1.375, allValid, hex("81 01 81 02 02")));
        add("band-i16-two-blocks", Reader::Band,
            handBand(3, DataType::Int16, 10, 1, 10, 0.5, 0, 200, allValid, hex("83 64 87 64")));
        add("band-f64-offsets", Reader::Band,
            handBand(3, DataType::Float64, 9, 1, 9, 0.5, -7, 2.5, allValid, hex("43 00 00 20 40 C7 F9 FF")));
        // Valid pixels 0 and 2 of 4: one value per pixel.
        add("band-i16-partial", Reader::Band,
            handBand(3, DataType::Int16, 4, 1, 2, 0.5, 10, 11, hex("05 00 00 00 01 00 A0 00 80"),
                     hex("81 0A 81 04 0F")));

        // An empty blob is dropped here without a message; the loss shows up in
        // BandSeedsReadWhole, whose 20 bands are the 9 above and the 11 written below.
        auto written = [&](const std::string& name, const Bytes& blob) {
            if (!blob.empty())
                add(name, Reader::Band, blob);
        };
        const int cols = 17, rows = 33;
        const Bytes half = makeMask(cols, rows, [&](int) { return gen() % 2 == 0; });
        // The first argument only supplies the pixel type. Element k is (k % 23) * scale plus 0 to
        // 3, and the scale has to keep that within the type: 9 for unsigned char peaks at 22 * 9 +
        // 3 = 201.
        auto values = [&](auto zero, double scale) {
            std::vector<decltype(zero)> data(std::size_t(cols) * rows);
            for (std::size_t k = 0; k < data.size(); ++k)
                data[k] = decltype(zero)(double(k % 23) * scale + double(gen() % 4));
            return data;
        };
        written("band-i8", writeBand(cols, rows, &half, values((signed char)0, 1), 0.5));
        written("band-u8", writeBand(cols, rows, nullptr, values((unsigned char)0, 9), 0.5));
        written("band-i16", writeBand(cols, rows, &half, values(short(0), -300), 0.5, 16));
        written("band-u16", writeBand(cols, rows, nullptr, values((unsigned short)0, 1000), 2));
        written("band-i32", writeBand(cols, rows, &half, values(0, 90000), 0.5));
        // The peak of 2.2e9 lies above the int range but still fits 32 unsigned bits.
        written("band-u32", writeBand(cols, rows, nullptr, values(0u, 1e8), 0.5));
        written("band-f32", writeBand(cols, rows, &half, values(0.0f, 0.37), 0.01));
        written("band-f64", writeBand(cols, rows, nullptr, values(0.0, 1e-3), 1e-4, 16));
        std::vector<float> withNaN = values(0.0f, 3.5);
        withNaN[5] = NAN;
        written("band-f32-nan", writeBand(cols, rows, nullptr, withNaN, 0.5));
        // A smooth 8-bit band takes the Huffman form.
        std::vector<unsigned char> smooth(64 * 64);
        // Row plus column over 4, plus 0 or 1, changes slowly between neighbours and peaks at 126
        // / 4 + 1 = 32, so the copy to signed char below keeps every value.
        for (std::size_t k = 0; k < smooth.size(); ++k)
            smooth[k] = (unsigned char)((k / 64 + k % 64) / 4 + gen() % 2);
        written("band-u8-huffman-written", writeBand(64, 64, nullptr, smooth, 0.5));
        const Bytes half64 = makeMask(64, 64, [&](int) { return gen() % 2 == 0; });
        std::vector<signed char> smoothSigned(smooth.begin(), smooth.end());
        written("band-i8-huffman-written", writeBand(64, 64, &half64, smoothSigned, 0.5));
    }

    // Whole blobs for the C functions and the LERC1 reader.
    {
        using LercNS::DataType;
        const Bytes v3 = hex("4C 65 72 63 32 20 03 00 00 00 C4 3F 8E 84 02 00 00 00 02 00 00 00 04 00 00 00 08 00 "
                             "00 00 47 00 00 00 01 00 00 00 00 00 00 00 00 00 E0 3F 00 00 00 00 00 00 F0 3F 00 00 "
                             "00 00 00 00 10 40 00 00 00 00 01 01 02 03 04");
        const Bytes mask0 = hex("00 00 00 00");
        const Bytes v2 = handBand(2, DataType::UInt8, 2, 2, 4, 0.5, 1, 4, mask0, hex("00 01 01 82 04 1B"));
        const Bytes v1 = handBand(1, DataType::UInt8, 2, 2, 4, 0.5, 1, 4, mask0, hex("01 01 82 04 1B"));
        const Bytes lerc1 = hex("43 6E 74 5A 49 6D 61 67 65 20 0B 00 00 00 08 00 00 00 64 00 00 00 64 00 00 00 00 00 "
                                "00 00 00 00 E0 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F 01 00 00 00 01 00 "
                                "00 00 02 00 00 00 00 00 A0 40 83 05");
        // 2 x 2: bit-stuffed counts (int16 offset 1: 1, 2, 1, 2), then bit-stuffed values.
        const Bytes lerc1Tiles = hex("43 6E 74 5A 49 6D 61 67 65 20 0B 00 00 00 08 00 00 00 02 00 00 00 02 00 00 00 00 "
                                     "00 00 00 00 00 E0 3F 01 00 00 00 01 00 00 00 06 00 00 00 00 00 00 40 42 01 00 81 "
                                     "04 50 01 00 00 00 01 00 00 00 05 00 00 00 00 00 60 40 81 01 82 04 1B");
        // The first band again, then a values-only band of one zero tile (51 bytes).
        Bytes lerc1Series = lerc1;
        const Bytes valuesOnly = hex("43 6E 74 5A 49 6D 61 67 65 20 0B 00 00 00 08 00 00 00 64 00 00 00 64 00 00 00 00 "
                                     "00 00 00 00 00 E0 3F 01 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 02");
        lerc1Series.insert(lerc1Series.end(), valuesOnly.begin(), valuesOnly.end());

        std::vector<std::pair<std::string, Bytes>> blobs = {{"v3", v3},
                                                            {"v2", v2},
                                                            {"v1", v1},
                                                            {"lerc1", lerc1},
                                                            {"lerc1-tiles", lerc1Tiles},
                                                            {"lerc1-series", lerc1Series}};
        // Round-trip blobs of the encoder: three bands of 16-bit values with a partial mask, and
        // two float bands.
        std::vector<short> i16(12 * 10 * 3);
        // The ramp restarts every 120 values, once per band, and runs from -400 to 119 * 9 - 400 +
        // 4 = 675.
        for (std::size_t k = 0; k < i16.size(); ++k)
            i16[k] = short(int(k % 120) * 9 - 400 + int(gen() % 5));
        std::vector<unsigned char> valid(120);
        // One mask of 12 x 10 serves all three bands. It clears pixels 3, 10, 17 and so on, 17 of
        // the 120.
        for (std::size_t k = 0; k < valid.size(); ++k)
            valid[k] = (k % 7) != 3;
        std::vector<float> f32(9 * 7 * 2);
        for (std::size_t k = 0; k < f32.size(); ++k)
            f32[k] = float(k) * 0.37f;
        // Asks for the size first and then encodes into a buffer of that size. Failure gives an
        // empty blob, which is still added below; its "info-" seed then has only the selector byte
        // and fails the length check of SeedsAreAcceptedWhole.
        auto encoded = [&](const void* data, unsigned type, int cols, int rows, int bands, const unsigned char* vb,
                           double e) {
            unsigned size = 0;
            if (gnr_lerc_computeCompressedSize(data, type, cols, rows, bands, vb, e, &size) != 0)
                return Bytes{};
            Bytes blob(size);
            unsigned written = 0;
            if (gnr_lerc_encode(data, type, cols, rows, bands, vb, e, blob.data(), size, &written) != 0)
                return Bytes{};
            return blob;
        };
        blobs.emplace_back("i16-masked", encoded(i16.data(), 2, 12, 10, 3, valid.data(), 1));
        blobs.emplace_back("f32", encoded(f32.data(), 6, 9, 7, 2, nullptr, 0.01));

        for (const auto& [name, blob] : blobs) {
            add("info-" + name, Reader::BlobInfo, blob);
            // Decode seeds carry a type byte between selector and blob. 6 and 2 repeat the types
            // passed to encoded above, names that start with "lerc1" get 4 and the others 1, so
            // renaming a blob can change its type byte.
            Bytes typed = {Byte(name == "f32" ? 6 : name == "i16-masked" ? 2 : name.rfind("lerc1", 0) == 0 ? 4 : 1)};
            typed.insert(typed.end(), blob.begin(), blob.end());
            add("decode-" + name, Reader::Decode, typed);
            add("double-" + name, Reader::DecodeToDouble, blob);
        }
        add("lerc1-band", Reader::Lerc1, lerc1);
        add("lerc1-band-tiles", Reader::Lerc1, lerc1Tiles);
        add("lerc1-band-series", Reader::Lerc1, lerc1Series);

        // Blobs of the global LERC1 writer: counts as a mask, as weights in tiles, non-integer
        // counts; a series with values-only bands (the last one 51 bytes); a raster file.
        CntZImage img;
        img.resize(24, 18);
        // Writes the image as it stands at the time of the call, so the order of the edits to img
        // and the calls below matters. The size must be computed with the same error and mode as
        // the write.
        auto written = [&](double e, bool valuesOnly) {
            Bytes blob(img.computeNumBytesNeededToWrite(e, valuesOnly));
            LercNS::Byte* w = blob.data();
            return img.write(&w, e, true, valuesOnly) ? blob : Bytes{};
        };
        const int n = 24 * 18;
        for (int k = 0; k < n; ++k)
            img.getData()[k] = {float(k % 5 != 1), float(k % 24) * 1.5f + float(gen() % 9)};
        Bytes writtenSeries = written(0.5, false);
        const Bytes maskBlob = writtenSeries;
        // Only z changes: the counts stay those of the first band, as a values-only band follows
        // it in the series.
        for (int k = 0; k < n; ++k)
            img.getData()[k].z = float(k) * 0.01f;
        const Bytes second = written(0.01, true);
        writtenSeries.insert(writtenSeries.end(), second.begin(), second.end());
        img.fill({1, 0});
        const Bytes zeros = written(0.5, true);
        writtenSeries.insert(writtenSeries.end(), zeros.begin(), zeros.end());
        // Counts of 0, 1 and 2 can no longer be stored as a plain valid mask. The next step makes
        // them 0.5, 1.5 and 2.5 and keeps these z values.
        for (int k = 0; k < n; ++k)
            img.getData()[k] = {float(k % 3), float(gen() % 1000)};
        const Bytes weights = written(2, false);
        for (int k = 0; k < n; ++k)
            img.getData()[k].cnt = float(k % 3) + 0.5f;
        const Bytes fractions = written(0, false);
        std::ostringstream raster;
        // The raster file holds the last state of img, with the fractional counts.
        img.write(raster);
        const std::string rasterBytes = raster.str();

        for (const auto& [name, blob] : std::vector<std::pair<std::string, Bytes>>{
                 {"mask", maskBlob}, {"series", writtenSeries}, {"weights", weights}, {"fractions", fractions}}) {
            // The same blob goes to four readers. Lerc1BlobInformationEqualsFullReads also picks
            // up seeds that have "CntZImage " right after the selector, so these blobs feed that
            // comparison too.
            add("global-lerc1-" + name, Reader::GlobalLerc1, blob);
            add("global-lerc1-file-" + name, Reader::GlobalLerc1File, blob);
            add("info-lerc1-written-" + name, Reader::BlobInfo, blob);
            add("double-lerc1-written-" + name, Reader::DecodeToDouble, blob);
        }
        add("global-lerc1-hand", Reader::GlobalLerc1, lerc1Series);
        add("global-lerc1-file-hand", Reader::GlobalLerc1File, lerc1Tiles);
        add("timage-file", Reader::TImageFile, Bytes(rasterBytes.begin(), rasterBytes.end()));
    }
    return seeds;
}

} // namespace lerctest
