// The fuzz harness area_split's reading of bytes, run on its seeds and on seeded random bytes: the
// split ends, fails only with its messages and returns well-formed records.
#include "AreaSplitFuzzInput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(AreaSplitFuzzInput, SeedsAndRandomBytesBehave) {
    const std::vector<std::vector<std::uint8_t>> seeds{
        {16, 0, 4, 0x00, 0x04, 0x44, 0x40, 40, 72},
        {8, 0, 3, 0x00, 0x08, 0x80, 65},
        {25, 1, 4, 0x00, 0x08, 0x88, 0x80, 4, 0x22, 0x62, 0x66, 0x26, 33, 33, 248},
        {10, 0, 4, 0x00, 0x04, 0x44, 0x40, 0, 4, 0x04, 0x08, 0x48, 0x44, 32},
    };
    for (const auto& seed : seeds)
        EXPECT_EQ(poly2dtest::runAreaSplitInput(seed.data(), seed.size()), "");
    std::mt19937 engine(20261219);
    for (int run = 0; run < 4000; ++run) {
        std::vector<std::uint8_t> bytes;
        if (run % 2 == 0) {
            bytes = seeds[run / 2 % seeds.size()];
            for (int flips = 1 + int(engine() % 4); flips > 0; --flips)
                bytes[engine() % bytes.size()] = std::uint8_t(engine());
        } else {
            bytes.resize(1 + engine() % 80);
            for (std::uint8_t& b : bytes)
                b = std::uint8_t(engine());
        }
        ASSERT_EQ(poly2dtest::runAreaSplitInput(bytes.data(), bytes.size()), "") << "run " << run;
    }
}

} // namespace
