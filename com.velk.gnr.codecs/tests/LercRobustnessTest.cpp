// Seeded mutations of valid inputs (bit flips, truncations, edited counts) through every LERC
// reader: nothing may read or write outside its buffers (the asan preset checks), hang or leak.
#include "LercExercise.h"
#include "LercSeeds.h"

#include <gtest/gtest.h>

#include <cstdint>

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

} // namespace
