// Seeded mutations of valid inputs (bit flips, truncations, edited counts) through every LERC
// reader: nothing may read or write outside its buffers (the asan preset checks), hang or leak.
#include "LercExercise.h"
#include "LercSeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>

namespace {

using namespace lerctest;
using LercNS::Byte;

// Values that edited count fields take: the limits of every width, and their neighbours.
constexpr std::uint32_t EDGE_VALUES[] = {0,          1,          2,          3,          0x7F,   0x80,    0xFE,
                                         0xFF,       0x100,      0x7FFF,     0x8000,     0xFFFF, 0x10000, 0x7FFFFFFE,
                                         0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF, 32768,  32769};

Bytes mutate(const Bytes& seed, std::mt19937& gen) {
    Bytes out = seed;
    const int numEdits = 1 + int(gen() % 4);
    for (int e = 0; e < numEdits && out.size() > 1; ++e) {
        // Byte 0 selects the reader and stays.
        const std::size_t pos = 1 + gen() % (out.size() - 1);
        switch (gen() % 4) {
        case 0: // bit flip
            out[pos] ^= Byte(1u << (gen() % 8));
            break;
        case 1: // truncation
            out.resize(pos + gen() % (out.size() - pos));
            break;
        case 2: { // an edited count of 1, 2 or 4 bytes
            const std::uint32_t value = EDGE_VALUES[gen() % std::size(EDGE_VALUES)];
            const std::size_t width = std::size_t(1) << (gen() % 3);
            for (std::size_t b = 0; b < width && pos + b < out.size(); ++b)
                out[pos + b] = Byte(value >> (8 * b));
            break;
        }
        default: // a random byte
            out[pos] = Byte(gen());
            break;
        }
    }
    return out;
}

TEST(LercRobustness, SeedsAreAcceptedWhole) {
    // The seeds themselves are valid: each reader takes them (a mutation then starts from input
    // that reaches deep into the reader).
    for (const Seed& seed : seedInputs()) {
        SCOPED_TRACE(seed.name);
        ASSERT_GE(seed.input.size(), 2u);
        exercise(seed.input.data(), seed.input.size());
    }
}

template <class T> bool readBandTiles(LercNS::Lerc2& lerc, const Byte* p, std::size_t size, std::size_t numPixels) {
    std::vector<T> pixels(numPixels, T(0));
    std::size_t left = size;
    return lerc.readTiles(&p, left, pixels.data()) && left == 0;
}

TEST(LercRobustness, BandSeedsReadWhole) {
    // Every band seed reads in its own pixel type, its tile section exactly to the blob's end.
    int numBands = 0;
    for (const Seed& seed : seedInputs()) {
        if (seed.input[0] != Byte(Reader::Band))
            continue;
        SCOPED_TRACE(seed.name);
        ++numBands;
        const Byte* p = seed.input.data() + 1;
        std::size_t left = seed.input.size() - 1;
        LercNS::Lerc2::Header h;
        ASSERT_TRUE(LercNS::Lerc2::readHeader(&p, left, h));
        ASSERT_EQ(std::size_t(h.blobSize), seed.input.size() - 1);
        LercNS::Lerc2 lerc;
        lerc.setHeader(h);
        ASSERT_TRUE(lerc.readMask(&p, left));
        ASSERT_GE(left, 1u);
        ASSERT_EQ(*p, 0);
        ++p;
        --left;
        if (seed.name.find("huffman") != std::string::npos) {
            EXPECT_EQ(*p, 1) << "the Huffman form";
        }
        const std::size_t n = std::size_t(h.cols) * std::size_t(h.rows);
        bool ok = false;
        switch (h.dataType) {
        case LercNS::DataType::Int8:
            ok = readBandTiles<signed char>(lerc, p, left, n);
            break;
        case LercNS::DataType::UInt8:
            ok = readBandTiles<unsigned char>(lerc, p, left, n);
            break;
        case LercNS::DataType::Int16:
            ok = readBandTiles<short>(lerc, p, left, n);
            break;
        case LercNS::DataType::UInt16:
            ok = readBandTiles<unsigned short>(lerc, p, left, n);
            break;
        case LercNS::DataType::Int32:
            ok = readBandTiles<int>(lerc, p, left, n);
            break;
        case LercNS::DataType::UInt32:
            ok = readBandTiles<unsigned int>(lerc, p, left, n);
            break;
        case LercNS::DataType::Float32:
            ok = readBandTiles<float>(lerc, p, left, n);
            break;
        default:
            ok = readBandTiles<double>(lerc, p, left, n);
            break;
        }
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(numBands, 20);
}

TEST(LercRobustness, MutatedInputsStayInsideTheirBuffers) {
    auto gen = generator(1399);
    const std::vector<Seed> seeds = seedInputs();
    for (const Seed& seed : seeds) {
        // The whole-blob readers decode complete rasters for every input: fewer rounds.
        const int rounds = seed.input[0] >= Byte(Reader::BlobInfo) ? 1000 : 10000;
        for (int round = 0; round < rounds; ++round) {
            const Bytes input = mutate(seed.input, gen);
            exercise(input.data(), input.size());
        }
    }
    // Every reader also gets random bytes of every short length.
    for (int reader = 0; reader < NUM_READERS; ++reader) {
        for (std::size_t n = 0; n < 80; ++n) {
            Bytes input(n + 1);
            input[0] = Byte(reader);
            for (std::size_t i = 1; i < input.size(); ++i)
                input[i] = Byte(gen());
            exercise(input.data(), input.size());
        }
    }
}

// The blob information of a LERC1 series as reads of whole bands into a CntZImage give it (the
// reference the information's scan without rasters is held to): code, info array, range array.
struct Lerc1Info {
    unsigned rc = 0;
    unsigned info[7] = {};
    double range[3] = {};
};

Lerc1Info lerc1InfoByFullReads(const Byte* blob, std::size_t size) {
    Lerc1Info r;
    double zMin = FLT_MAX, zMax = -FLT_MAX;
    LercNS::CntZImage img;
    const Byte* p = blob;
    std::size_t left = size;
    if (size < 67 || !img.read(&p, left, 1e12, true, false)) {
        r.rc = 1;
        return r;
    }
    const int height = LercNS::detail::loadI32(blob + 18), width = LercNS::detail::loadI32(blob + 22);
    if (height > 20000 || width > 20000) {
        r.rc = 1;
        return r;
    }
    unsigned bands = 0, validCount = 0, blobSize = 0;
    if (size > 67) {
        p = blob;
        left = size;
        while (left >= (bands == 0 ? 67u : 50u)) {
            if (!img.read(&p, left, 1e12, false, bands > 0)) {
                if (bands == 0)
                    r.rc = 1;
                break;
            }
            ++bands;
            blobSize = unsigned(p - blob);
            float bandMin = FLT_MAX, bandMax = -FLT_MAX;
            validCount = 0;
            for (int k = 0; k < img.getSize(); ++k)
                if (img.getData()[k].cnt > 0) {
                    ++validCount;
                    bandMin = std::min(bandMin, img.getData()[k].z);
                    bandMax = std::max(bandMax, img.getData()[k].z);
                }
            zMin = std::min(zMin, double(bandMin));
            zMax = std::max(zMax, double(bandMax));
        }
    }
    const unsigned info[7] = {0, 6, unsigned(width), unsigned(height), bands, validCount, blobSize};
    std::copy(info, info + 7, r.info);
    r.range[0] = zMin;
    r.range[1] = zMax;
    r.range[2] = LercNS::detail::loadF64(blob + 26);
    return r;
}

TEST(LercRobustness, Lerc1BlobInformationEqualsFullReads) {
    auto gen = generator(1405);
    std::vector<Bytes> blobs;
    for (const Seed& seed : seedInputs())
        if (seed.input.size() > 11 && std::memcmp(seed.input.data() + 1, "CntZImage ", 10) == 0)
            blobs.emplace_back(seed.input.begin() + 1, seed.input.end());
    ASSERT_GE(blobs.size(), 4u);
    int compared = 0;
    for (const Bytes& seed : blobs) {
        Bytes selected = {0};
        selected.insert(selected.end(), seed.begin(), seed.end());
        for (int round = 0; round < 3000; ++round) {
            const Bytes mutated = round == 0 ? selected : mutate(selected, gen);
            const Bytes blob(mutated.begin() + 1, mutated.end());
            // The reference reads rasters: only blobs that announce a small one.
            if (!smallBlob(blob.data(), blob.size()) || blob.size() < 26 ||
                std::int64_t(LercNS::detail::loadI32(blob.data() + 18)) * LercNS::detail::loadI32(blob.data() + 22) >
                    MAX_DECODE_PIXELS)
                continue;
            Lerc1Info scanned;
            scanned.rc = gnr_lerc_getBlobInfo(blob.data(), unsigned(blob.size()), scanned.info, scanned.range, 7, 3);
            const Lerc1Info expected = lerc1InfoByFullReads(blob.data(), blob.size());
            ASSERT_EQ(scanned.rc, expected.rc) << toHex(blob);
            if (scanned.rc != 0)
                continue;
            ++compared;
            ASSERT_EQ(std::vector<unsigned>(scanned.info, scanned.info + 7),
                      std::vector<unsigned>(expected.info, expected.info + 7))
                << toHex(blob);
            ASSERT_EQ(std::memcmp(scanned.range, expected.range, sizeof scanned.range), 0)
                << toHex(blob) << " " << scanned.range[0] << " " << expected.range[0] << " " << scanned.range[1] << " "
                << expected.range[1];
        }
    }
    EXPECT_GT(compared, 1000);
}

} // namespace
