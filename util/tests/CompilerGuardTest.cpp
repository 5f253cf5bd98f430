// Guards against compiler faults the build works around (cmake/GnrToolchain.cmake).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Two neighbouring doubles rounded to float precision and widened again: the shape of vertex
// coordinates stored as floats. GCC before 12.3 lets its SLP vectorizer pack the pair and drop
// the float step; the build then compiles with -fno-tree-slp-vectorize.
__attribute__((noinline)) void roundPairToFloat(double* pair) {
    pair[0] = static_cast<double>(static_cast<float>(pair[0]));
    pair[1] = static_cast<double>(static_cast<float>(pair[1]));
}

// The same pattern as a returned aggregate.
struct Pair {
    double x;
    double y;
};
__attribute__((noinline)) Pair roundedPair(Pair p) {
    return Pair{static_cast<double>(static_cast<float>(p.x)), static_cast<double>(static_cast<float>(p.y))};
}

std::uint64_t bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

TEST(CompilerGuardTest, DoubleFloatDoublePairRoundsBothValues) {
    // Read through volatiles so the compiler cannot fold the conversions at compile time.
    volatile double first = 0.1;
    volatile double second = 1.0 / 3.0;
    // Float-precision values of 0.1 and 1/3, written out exactly.
    const double firstAsFloat = 0.100000001490116119384765625;
    const double secondAsFloat = 0.3333333432674407958984375;

    double pair[2] = {first, second};
    roundPairToFloat(pair);
    EXPECT_EQ(bits(pair[0]), bits(firstAsFloat));
    EXPECT_EQ(bits(pair[1]), bits(secondAsFloat));

    const Pair r = roundedPair(Pair{first, second});
    EXPECT_EQ(bits(r.x), bits(firstAsFloat));
    EXPECT_EQ(bits(r.y), bits(secondAsFloat));
}

} // namespace
