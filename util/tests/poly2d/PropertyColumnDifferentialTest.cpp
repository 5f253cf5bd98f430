// Every column class against its naive model over seeded random operation sequences (the driver
// the poly2d_columns fuzz harness runs).
#include "ColumnDriver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> sequenceBytes(std::size_t columnClass, std::uint32_t seed, std::size_t size) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes)
        b = std::uint8_t(gen());
    bytes[0] = std::uint8_t(columnClass);
    return bytes;
}

TEST(PropertyColumnDifferential, EveryClassMatchesItsModelOverSeededSequences) {
    for (std::size_t columnClass = 0; columnClass < poly2dtest::columnClassCount; ++columnClass)
        for (std::uint32_t seed = 1; seed <= 12; ++seed) {
            const auto bytes = sequenceBytes(columnClass, seed * 7919 + std::uint32_t(columnClass), 24000);
            EXPECT_EQ(poly2dtest::runColumnSequence(bytes.data(), bytes.size()), "")
                << "class " << columnClass << ", seed " << seed;
        }
}

// Long bit sequences reach many words, where the word-composing paths of the block routines run.
TEST(PropertyColumnDifferential, BitColumnsOverLongSequences) {
    for (std::uint32_t seed = 100; seed < 140; ++seed) {
        const auto bytes = sequenceBytes(0, seed, 60000);
        EXPECT_EQ(poly2dtest::runColumnSequence(bytes.data(), bytes.size()), "") << "seed " << seed;
    }
}

} // namespace
