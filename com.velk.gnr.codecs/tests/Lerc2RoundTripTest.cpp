// Round trips of the tile section for the eight pixel types, set up as the encode driver sets up
// a band: every valid value comes back within the error bound, invalid pixels read 0, the
// counting pass's size and range are those of the written section, and the reader stops exactly
// at its end. Also the 8-bit choice of the Huffman form.
#include "LercBandSupport.h"

#include "lerc/HuffmanCoder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {

using namespace lerctest;
using LercNS::Byte;
using LercNS::Lerc2;

// The data shapes that roundTripsOfType crosses with masks, error bounds and block sizes. makeData
// turns a shape into pixels, and name() uses the enumerator's position as an index, so the order
// here must match its strings.
enum class Pattern { Constant, Random, Smooth, FullRange, WithNaN };
enum class MaskKind { All, Half, One, Checkerboard };

// The array is indexed by the enumerator's value: a new Pattern without a string in the same place
// would shift the names or read past the end.
const char* name(Pattern p) {
    constexpr const char* NAMES[] = {"constant", "random", "smooth", "full range", "with NaN"};
    return NAMES[int(p)];
}

const char* name(MaskKind m) {
    constexpr const char* NAMES[] = {"all valid", "random half", "one valid", "checkerboard"};
    return NAMES[int(m)];
}

// Fills a row-major band and draws from the shared gen, so the values depend on all draws made
// before. It knows nothing of the mask, so invalid pixels get data of the same kind as valid ones.
template <class T> std::vector<T> makeData(Pattern pattern, int cols, int rows, std::mt19937& gen) {
    using Limits = std::numeric_limits<T>;
    std::vector<T> data(std::size_t(cols) * std::size_t(rows));
    auto uniform = [&]() -> T {
        if constexpr (std::is_floating_point_v<T>) {
            return T(std::uniform_real_distribution<double>(-1000, 1000)(gen));
        } else if constexpr (sizeof(T) <= 2) {
            // The draw is made as int because the standard distribution is not defined for
            // character types. Both bounds are inclusive, so the whole range of the 8- and 16-bit
            // types can occur.
            return T(std::uniform_int_distribution<int>(Limits::lowest(), Limits::max())(gen));
        } else {
            // Signed types draw from -1000000 to 1000000, unsigned ones from 0 to 2000000.
            const std::int64_t lo = std::is_signed_v<T> ? -1000000 : 0;
            return T(std::uniform_int_distribution<std::int64_t>(lo, lo + 2000000)(gen));
        }
    };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            T& v = data[std::size_t(i) * std::size_t(cols) + std::size_t(j)];
            switch (pattern) {
            case Pattern::Constant:
                v = std::is_floating_point_v<T> ? T(3.25) : T(7);
                break;
            case Pattern::Random:
                v = uniform();
                break;
            case Pattern::Smooth:
                // The integer ramp runs from 0 to 99 before the offset, so it gives -20 to 79 for
                // signed and 20 to 119 for unsigned types and fits 8 bits without wrapping.
                if constexpr (std::is_floating_point_v<T>)
                    v = T(100 + 10 * std::sin(i * 0.1) + j * 0.03);
                else
                    v = T((i / 2 + j / 3) % 100 + (std::is_signed_v<T> ? -20 : 20));
                break;
            case Pattern::FullRange: {
                // The lowest value, the highest value, zero and an ordinary random value each have
                // one chance in four, so neighbours often differ by the full span of the type.
                // Doubles use the float limits here; DBL_MAX has its own test below.
                const int pick = int(gen() % 4);
                if constexpr (std::is_floating_point_v<T>)
                    v = pick == 0 ? T(-FLT_MAX) : pick == 1 ? T(FLT_MAX) : pick == 2 ? T(0) : uniform();
                else
                    v = pick == 0 ? Limits::lowest() : pick == 1 ? Limits::max() : pick == 2 ? T(0) : uniform();
                break;
            }
            case Pattern::WithNaN:
                // This compiles for integers too, where quiet_NaN() is 0, but roundTripsOfType
                // adds the pattern for floating-point types only.
                v = gen() % 8 == 0 ? Limits::quiet_NaN() : uniform();
                break;
            }
        }
    }
    return data;
}

// The single pixel and the random half are drawn whatever the kind, so gen advances by 1 + cols *
// rows draws for each mask. The band must have at least one pixel, or the modulus would be zero.
Bytes makeMaskOf(MaskKind kind, int cols, int rows, std::mt19937& gen) {
    const int one = int(gen() % std::uint32_t(cols * rows));
    std::vector<bool> half(std::size_t(cols) * std::size_t(rows));
    for (std::size_t k = 0; k < half.size(); ++k)
        half[k] = gen() % 2 == 0;
    return makeMask(cols, rows, [&](int k) {
        switch (kind) {
        case MaskKind::All:
            return true;
        case MaskKind::Half:
            return bool(half[std::size_t(k)]);
        case MaskKind::One:
            return k == one;
        default:
            // Row plus column must be even: with 10 columns, k = 11 is row 1, column 1 and valid,
            // while k = 10 is row 1, column 0 and invalid.
            return (k / cols + k % cols) % 2 == 0;
        }
    });
}

// NaN differs from itself under ==, so two NaNs are matched explicitly; their payload bits are not
// compared.
template <class T> bool sameValue(T a, T b) {
    if constexpr (std::is_floating_point_v<T>)
        return a == b || (std::isnan(a) && std::isnan(b));
    else
        return a == b;
}

// Encodes one band, checks the reported range against one computed here, then decodes with a
// second Lerc2 so that no encoder state can help the reader. A failed ASSERT leaves this function
// only; the caller's loops go on with the next combination.
template <class T>
void roundTrip(int cols, int rows, MaskKind maskKind, Pattern pattern, double maxZError, int blockSize,
               std::mt19937& gen) {
    SCOPED_TRACE(::testing::Message() << "type " << int(typeOf<T>()) << ", " << cols << " x " << rows << ", "
                                      << name(maskKind) << ", " << name(pattern) << ", E " << maxZError << ", B "
                                      << blockSize);
    const std::vector<T> data = makeData<T>(pattern, cols, rows, gen);
    const Bytes mask = makeMaskOf(maskKind, cols, rows, gen);
    // A fully valid band is passed without a mask, while the checks below still use the full one.
    const Bytes* maskPtr = maskKind == MaskKind::All ? nullptr : &mask;
    // Mask bits run from the highest bit down: pixel 10 is in byte 1 under 0x80 >> 2 = 0x20.
    auto valid = [&](std::size_t k) { return (mask[k >> 3] & (0x80 >> (k & 7))) != 0; };

    Lerc2 encoder;
    setUpBand<T>(encoder, cols, rows, maskPtr, maxZError, blockSize);
    const Section s = writeSection(encoder, data);
    ASSERT_TRUE(s.counted);
    ASSERT_TRUE(s.written);
    EXPECT_EQ(s.numWritten, s.numBytes);

    // The counting pass's range is that of the valid values (NaN when one is NaN).
    bool hasNaN = false;
    // A random half of a tiny band can be empty. Then lo and hi keep these start values, which are
    // also what the writer reports for a band without valid pixels.
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (std::size_t k = 0; k < data.size(); ++k) {
        if (!valid(k))
            continue;
        if (std::isnan(double(data[k]))) {
            hasNaN = true;
            continue;
        }
        lo = std::min(lo, double(data[k]));
        hi = std::max(hi, double(data[k]));
    }
    if (hasNaN) {
        EXPECT_TRUE(std::isnan(s.zMin) && std::isnan(s.zMax));
    } else {
        EXPECT_EQ(s.zMin, lo);
        EXPECT_EQ(s.zMax, hi);
    }

    Lerc2 decoder;
    setUpBand<T>(decoder, cols, rows, maskPtr, maxZError, blockSize);
    // The range is not part of the section, so it is carried over by hand. The reader caps values
    // at zMax: with a bound of 0.25 and an offset of 1, the value 1.375 is stored as step 1 and
    // would read 1.5 without the cap.
    Lerc2::Header h = decoder.getHeader();
    h.zMin = s.zMin;
    h.zMax = s.zMax;
    decoder.setHeader(h);
    // Starting from 0 means that an invalid pixel passes if the reader leaves it alone or writes
    // 0.
    std::vector<T> out(data.size(), T(0));
    const Bytes section = s.bytes;
    const Byte* p = section.data();
    std::size_t left = section.size();
    ASSERT_TRUE(decoder.readTiles(&p, left, out.data()));
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(p, section.data() + section.size());

    // Written as a negation so that a NaN bound counts as lossless, like zero and negative ones.
    // For integers 0.5 is lossless too, since no other whole number lies within 0.5.
    const bool exact = !(maxZError > 0) || (std::is_integral_v<T> && maxZError == 0.5);
    int numBad = 0;
    // Stops after five bad pixels, so one broken band does not flood the log.
    for (std::size_t k = 0; k < data.size() && numBad < 5; ++k) {
        const T v = data[k];
        const T d = out[k];
        bool ok = true;
        if (!valid(k)) {
            ok = d == T(0);
        } else if (exact || std::isnan(double(v))) {
            ok = sameValue(v, d);
        } else {
            // Allows for rounding on top of the bound. For floats the extra is 2^-24 of the larger
            // magnitude: near 1000 that is about 0.00006, which matters next to a bound of 0.001.
            double tolerance = maxZError * (1 + 1e-12);
            if constexpr (std::is_same_v<T, float>)
                tolerance += std::max(std::fabs(double(v)), std::fabs(double(d))) * 0x1p-24;
            else if constexpr (std::is_same_v<T, double>)
                tolerance += std::max(std::fabs(v), std::fabs(d)) * 0x1p-50;
            ok = std::fabs(double(d) - double(v)) <= tolerance;
        }
        if (!ok) {
            ++numBad;
            // The casts to double make 8-bit pixels print as numbers, not as characters.
            ADD_FAILURE() << "pixel " << k << ": " << double(v) << " read as " << double(d)
                          << (valid(k) ? "" : " (invalid)");
        }
    }
}

// Runs 6 sizes, 4 masks and 2 block sizes with 4 patterns and 3 bounds for integers (576 bands),
// or 5 patterns and 6 bounds for floating point (1440). All share one generator, so adding or
// reordering a case changes the data of those after it.
template <class T> void roundTripsOfType(std::uint32_t seed) {
    auto gen = generator(seed);
    std::vector<double> errors{0, 0.5};
    std::vector<Pattern> patterns{Pattern::Constant, Pattern::Random, Pattern::Smooth, Pattern::FullRange};
    if constexpr (std::is_floating_point_v<T>) {
        errors.insert(errors.end(), {0.25, 1e-3, 2.7, std::numeric_limits<double>::quiet_NaN()});
        patterns.push_back(Pattern::WithNaN);
    } else {
        errors.push_back(2);
    }
    // Covers a single pixel, a single row, a single column and partial edge blocks: 17 columns
    // leave a block one pixel wide for both block sizes, and 200 rows divide evenly by 8 but not
    // by 16.
    const std::vector<std::pair<int, int>> sizes{{1, 1}, {37, 1}, {1, 37}, {10, 10}, {17, 33}, {300, 200}};
    for (const auto& [cols, rows] : sizes)
        for (const MaskKind maskKind : {MaskKind::All, MaskKind::Half, MaskKind::One, MaskKind::Checkerboard})
            for (const Pattern pattern : patterns)
                for (const double e : errors)
                    for (const int blockSize : {8, 16})
                        roundTrip<T>(cols, rows, maskKind, pattern, e, blockSize, gen);
}

TEST(LercLerc2RoundTrip, Int8) {
    roundTripsOfType<signed char>(5400);
}
TEST(LercLerc2RoundTrip, UInt8) {
    roundTripsOfType<unsigned char>(5401);
}
TEST(LercLerc2RoundTrip, Int16) {
    roundTripsOfType<short>(5402);
}
TEST(LercLerc2RoundTrip, UInt16) {
    roundTripsOfType<unsigned short>(5403);
}
TEST(LercLerc2RoundTrip, Int32) {
    roundTripsOfType<int>(5404);
}
TEST(LercLerc2RoundTrip, UInt32) {
    roundTripsOfType<unsigned int>(5405);
}
TEST(LercLerc2RoundTrip, Float32) {
    roundTripsOfType<float>(5406);
}
TEST(LercLerc2RoundTrip, Float64) {
    roundTripsOfType<double>(5407);
}

TEST(LercLerc2RoundTrip, DoubleExtremesAndSignedZero) {
    auto gen = generator(5408);
    // The span from -DBL_MAX to DBL_MAX overflows a double to infinity, so no step count can be
    // formed from it, whatever the bound.
    std::vector<double> data{-DBL_MAX, DBL_MAX, 0.0, -0.0, 1e-300, -1.5, DBL_MIN, 1e300};
    for (const double e : {0.0, 0.5, 1e-3}) {
        Lerc2 encoder;
        setUpBand<double>(encoder, 4, 2, nullptr, e);
        const Section s = writeSection(encoder, data);
        ASSERT_TRUE(s.counted && s.written);
        Lerc2 decoder;
        setUpBand<double>(decoder, 4, 2, nullptr, e);
        Lerc2::Header h = decoder.getHeader();
        h.zMax = s.zMax;
        decoder.setHeader(h);
        std::vector<double> out(data.size(), 0);
        const Byte* p = s.bytes.data();
        std::size_t left = s.bytes.size();
        ASSERT_TRUE(decoder.readTiles(&p, left, out.data()));
        EXPECT_EQ(out, data); // a block spanning the whole range is Raw
    }
    (void)gen;
}

TEST(LercLerc2RoundTrip, NegativeErrorBoundStaysLossless) {
    // No quantisation with a negative bound: blocks whose values differ are Raw, constant ones
    // keep their offset.
    auto gen = generator(5409);
    // roundTrip treats a bound that is not above 0 as exact, so no tolerance applies here.
    for (const Pattern pattern : {Pattern::Constant, Pattern::Random, Pattern::Smooth}) {
        roundTrip<float>(20, 11, MaskKind::Half, pattern, -1, 8, gen);
        roundTrip<int>(20, 11, MaskKind::All, pattern, -0.5, 8, gen);
    }
}

// A smooth 256 x 256 8-bit band: neighbour differences are small, so the Huffman form wins.
template <class T> void huffmanTaken(bool withMask) {
    SCOPED_TRACE(::testing::Message() << "type " << int(typeOf<T>()) << (withMask ? ", masked" : ""));
    auto gen = generator(5410);
    const int n = 256;
    std::vector<T> data(std::size_t(n) * n);
    // The ramp reaches 510 / 4 = 127 and the noise adds up to 2, giving 0 to 129, or -64 to 65 for
    // signed bytes. Horizontal and vertical neighbours differ by -2 to 3, so few delta symbols
    // occur.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            data[std::size_t(i) * n + std::size_t(j)] =
                T((i + j) / 4 + int(gen() % 3) + (std::is_signed_v<T> ? -64 : 0));
    // Drawn after the pixels and even when unused, so the masked and unmasked runs get the same
    // data.
    const Bytes mask = makeMask(n, n, [&](int) { return gen() % 2 == 0; });
    const Bytes* maskPtr = withMask ? &mask : nullptr;

    Lerc2 encoder;
    setUpBand<T>(encoder, n, n, maskPtr, 0.5);
    const Section s = writeSection(encoder, data);
    ASSERT_TRUE(s.counted && s.written);
    ASSERT_FALSE(s.bytes.empty());
    // The first byte names the form: 1 for Huffman, 0 for blocks.
    EXPECT_EQ(s.bytes[0], 1);
    EXPECT_FALSE(encoder.getHuffmanTable().empty());
    EXPECT_EQ(s.numWritten, s.numBytes);

    // Unlike roundTrip, this hands no range to the decoder, and the values must still come back
    // exactly.
    Lerc2 decoder;
    setUpBand<T>(decoder, n, n, maskPtr, 0.5);
    std::vector<T> out(data.size(), T(0));
    const Byte* p = s.bytes.data();
    std::size_t left = s.bytes.size();
    ASSERT_TRUE(decoder.readTiles(&p, left, out.data()));
    EXPECT_EQ(left, 0u);
    for (std::size_t k = 0; k < data.size(); ++k) {
        const bool valid = !withMask || (mask[k >> 3] & (0x80 >> (k & 7))) != 0;
        ASSERT_EQ(out[k], valid ? data[k] : T(0)) << k;
    }
    // The writer's range of the Huffman form is that of the valid values.
    double lo = 1e9, hi = -1e9;
    for (std::size_t k = 0; k < data.size(); ++k) {
        if (!withMask || (mask[k >> 3] & (0x80 >> (k & 7))) != 0) {
            lo = std::min(lo, double(data[k]));
            hi = std::max(hi, double(data[k]));
        }
    }
    EXPECT_EQ(s.zMin, lo);
    EXPECT_EQ(s.zMax, hi);
}

TEST(LercLerc2RoundTrip, HuffmanFormIsTakenForSmoothBytes) {
    huffmanTaken<unsigned char>(false);
    huffmanTaken<unsigned char>(true);
    huffmanTaken<signed char>(false);
    huffmanTaken<signed char>(true);
}

// The block total of a band, summed block by block from the public steps of the writer.
std::int64_t blockTotal(Lerc2& lerc, const std::vector<unsigned char>& data) {
    const Lerc2::Header& h = lerc.getHeader();
    const int b = h.microBlockSize;
    std::int64_t total = 0;
    std::vector<unsigned int> quant;
    Lerc2::SortedPairs sorted;
    for (int i0 = 0; i0 < h.rows; i0 += b) {
        for (int j0 = 0; j0 < h.cols; j0 += b) {
            // Blocks on the bottom and right edges are cut to the band: with 20 columns and b = 8,
            // the last one covers columns 16 to 19.
            const int i1 = std::min(i0 + b, h.rows);
            const int j1 = std::min(j0 + b, h.cols);
            unsigned char zMin = 0, zMax = 0;
            int n = 0;
            bool lut = false;
            EXPECT_TRUE(lerc.computeTileStats(data.data(), i0, i1, j0, j1, zMin, zMax, n, lut));
            // The sorted pairs describe this block only when the lookup hint is set and the values
            // differ; otherwise sorted still holds those of an earlier block.
            if (lut && zMax > zMin) {
                EXPECT_TRUE(lerc.quantizeTile(data.data(), i0, i1, j0, j1, zMin, n, quant));
                Lerc2::sortQuantValues(quant, sorted);
            }
            total += std::int64_t(lerc.numBytesTile(n, zMin, zMax, lut, sorted));
        }
    }
    return total;
}

// Searches seeded random bands for one whose Huffman estimate equals the block total, then checks
// that the writer keeps the blocks. Huffman therefore has to be strictly smaller to be chosen.
TEST(LercLerc2RoundTrip, HuffmanTieKeepsTheBlocks) {
    auto gen = generator(5411);
    bool foundTie = false;
    for (int attempt = 0; attempt < 20000 && !foundTie; ++attempt) {
        // Sizes and textures around the point where both forms cost the same: gradients with
        // noise of a few levels and rare spikes.
        const int cols = 8 + int(gen() % 40);
        const int rows = 8 + int(gen() % 40);
        const unsigned int noise = 1 + gen() % 6;
        // A spike falls on one pixel in 2 up to one in 61, which moves the Huffman cost across the
        // block cost.
        const unsigned int spikes = 2 + gen() % 60;
        const int slope = int(gen() % 4);
        std::vector<unsigned char> data(std::size_t(cols) * std::size_t(rows));
        for (std::size_t k = 0; k < data.size(); ++k) {
            const int i = int(k) / cols, j = int(k) % cols;
            const bool spike = gen() % spikes == 0;
            // The sum can pass 255 and wraps in the cast: the largest, 69 from the slope plus 5
            // plus 199, is 273 and becomes 17.
            data[k] = (unsigned char)(slope * (i + j) / 4 + int(gen() % noise) + (spike ? int(gen() % 200) : 0));
        }

        // A new object for each attempt, so no code table is left over from an earlier band.
        Lerc2 lerc;
        setUpBand<unsigned char>(lerc, cols, rows, nullptr, 0.5);
        std::vector<int> histo;
        ASSERT_TRUE(lerc.computeDeltaHistogram(data.data(), histo));
        LercNS::HuffmanCoder coder;
        int huffmanBytes = 0;
        double bpp = 0;
        if (!coder.buildCodes(histo) || !coder.estimateCompressedSize(histo, huffmanBytes, bpp))
            continue;
        // This sum leaves out the section's leading form byte, hence the 1 + total expected below.
        const std::int64_t total = blockTotal(lerc, data);
        if (huffmanBytes != total)
            continue;

        foundTie = true;
        const Section s = writeSection(lerc, data);
        ASSERT_TRUE(s.counted && s.written);
        EXPECT_EQ(s.numBytes, 1 + total);
        EXPECT_TRUE(lerc.getHuffmanTable().empty());
        EXPECT_EQ(s.bytes[0], 0);
    }
    // Without this the test would pass without checking anything if no attempt gave a tie.
    EXPECT_TRUE(foundTie);
}

} // namespace
