/*
 * Checks the 16-bit float conversions bit by bit and the basic behaviour of the vector, matrix and
 * quaternion types. The first half test goes from float to half at the rounding boundaries, the
 * second goes through all 65536 bit patterns and back.
 */
#include "usdl/Gf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using usdl::GfHalf;

TEST(UsdGfHalf, ConvertsToTheNearestHalf) {
    struct Case {
        float value;
        std::uint16_t bits;
    };
    // Bits are compared, not values, because 0.0f == -0.0f would hide a lost sign.
    const std::vector<Case> cases{
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {0.5f, 0x3800},
        {65504.0f, 0x7bff}, // the largest half
        {65520.0f, 0x7c00}, // rounds up to infinity
        {1e6f, 0x7c00},     // too large
        {std::numeric_limits<float>::infinity(), 0x7c00},
        {-std::numeric_limits<float>::infinity(), 0xfc00},
        {6.103515625e-05f, 0x0400}, // the smallest normal
        {5.9604645e-08f, 0x0001},   // the smallest subnormal
        {2.9802322e-08f, 0x0000},   // half of it: ties to even, zero
        {4.4703484e-08f, 0x0001},   // three quarters of it
        {1e-10f, 0x0000},
        {1.0009765625f, 0x3c01},  // 1 + 2^-10
        {1.00048828125f, 0x3c00}, // 1 + 2^-11: tie, to even
        {1.00146484375f, 0x3c02}, // 1 + 3 * 2^-11: tie, to even
        {0.333333343f, 0x3555},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GfHalf(c.value).bits(), c.bits) << c.value;
    // NaN stays out of the table since it has many bit patterns; only its being NaN matters.
    EXPECT_TRUE(std::isnan(GfHalf(std::numeric_limits<float>::quiet_NaN()).toFloat()));
}

TEST(UsdGfHalf, EveryHalfReadsBackExactly) {
    // The counter is wider than 16 bits, since a uint16_t would wrap from 0xffff to 0 and never
    // end the loop.
    for (std::uint32_t bits = 0; bits <= 0xffff; ++bits) {
        const GfHalf half = GfHalf::fromBits(static_cast<std::uint16_t>(bits));
        const float value = half.toFloat();
        if (std::isnan(value)) {
            // A NaN has all exponent bits set and a nonzero fraction; with a zero fraction it
            // would be an infinity.
            EXPECT_EQ(bits & 0x7c00u, 0x7c00u);
            EXPECT_NE(bits & 0x3ffu, 0u);
            continue;
        }
        ASSERT_EQ(GfHalf(value).bits(), bits) << bits;
    }
}

TEST(UsdGf, VectorsMatricesQuaternions) {
    usdl::GfVec3f point{{1.0f, 2.0f, 3.0f}};
    EXPECT_EQ(point[1], 2.0f);
    EXPECT_EQ(usdl::GfVec3f::dimension, 3u);
    EXPECT_NE(point, usdl::GfVec3f{});
    usdl::GfMatrix4d matrix;
    EXPECT_EQ(matrix[0][0], 1.0);
    EXPECT_EQ(matrix[0][1], 0.0);
    matrix[3][0] = 5.0;
    // A default matrix is the identity, so it serves as the reference value here and after
    // SetIdentity.
    EXPECT_NE(matrix, usdl::GfMatrix4d());
    matrix.SetIdentity();
    EXPECT_EQ(matrix, usdl::GfMatrix4d());
    const usdl::GfQuatf quat{1.0f, {0.0f, 0.0f, 0.0f}};
    EXPECT_EQ(quat.real, 1.0f);
}

} // namespace
