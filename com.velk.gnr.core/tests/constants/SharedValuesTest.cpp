/*
 * Covers values shared across the process: trigonometric constants, an axis rotation, common
 * strings, the base64 alphabet, the texture key list and the property cache counters. Most tests
 * only read them. The counters are the exception: takePropertyCacheValue changes state that
 * outlives a test, so the two tests that use it take different slots. The concurrency tests start
 * eight threads, join them and judge the results afterwards on the main thread.
 */
#include "constants/SharedValues.h"
#include "constants/ReportConstants.h"
#include "constants/TextureConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// The platform's function, not the compiler's folding of a constant argument.
template <class T> T runtime(T value) {
    // A folded result could differ from the library's in its last bit, and the exact comparisons
    // below would then fail.
    volatile T copy = value;
    return copy;
}

} // namespace

TEST(SharedValues, AngleConstantsAreTheTrigonometryOfTheirArguments) {
    const auto& a = constants::angleConstants();
    // Same function, same argument, same precision: bit-for-bit equal.
    EXPECT_EQ(a.cos0_5deg, std::cos(runtime(0.008726646f)));
    // The literal's type picks the overload: without the f suffix the double function runs, with
    // it the float one. Swapping them would change the rounding and break the equality.
    EXPECT_EQ(a.cos11_25deg, std::cos(runtime(0.19634954084936207)));
    EXPECT_EQ(a.cos78_75deg, std::cos(runtime(1.3744467859455345)));
    EXPECT_EQ(a.cos101_25deg, std::cos(runtime(1.7671458676442586)));
    EXPECT_EQ(a.cos168_75deg, std::cos(runtime(2.945243112740431)));
    EXPECT_EQ(a.cos89_5deg, std::cos(runtime(1.5620697f)));
    EXPECT_EQ(a.sin10deg, std::sin(runtime(0.17453292f)));
    EXPECT_EQ(a.cos10deg, std::cos(runtime(0.17453292f)));
    EXPECT_EQ(a.tan0_05deg, std::tan(runtime(0.0008726646f)));
    EXPECT_EQ(a.sin2deg, std::sin(runtime(0.03490658503988659)));
    EXPECT_EQ(a.negSin2deg, -std::sin(runtime(0.03490658503988659)));
    // Single-precision rows are floats.
    static_assert(std::is_same_v<decltype(a.cos0_5deg), float>);
    static_assert(std::is_same_v<decltype(a.cos11_25deg), double>);

    // The approximate values of the table.
    EXPECT_NEAR(a.cos0_5deg, 0.99996192, 1e-7);
    EXPECT_NEAR(a.cos11_25deg, 0.98078528, 1e-8);
    EXPECT_NEAR(a.cos78_75deg, 0.19509032, 1e-8);
    EXPECT_NEAR(a.cos101_25deg, -0.19509032, 1e-8);
    EXPECT_NEAR(a.cos168_75deg, -0.98078528, 1e-8);
    EXPECT_NEAR(a.cos89_5deg, 0.0087265616, 1e-8);
    EXPECT_NEAR(a.sin10deg, 0.17364817, 1e-7);
    EXPECT_NEAR(a.cos10deg, 0.98480775, 1e-7);
    EXPECT_NEAR(a.tan0_05deg, 0.00087266484, 1e-10);
    EXPECT_NEAR(a.sin2deg, 0.034899497, 1e-9);
    EXPECT_NEAR(a.negSin2deg, -0.034899497, 1e-9);
}

TEST(SharedValues, AxisRotationSendsYToZAndZToMinusY) {
    const auto& r = constants::axisRotation();
    const float c = std::cos(runtime(-1.5707964f));
    EXPECT_NEAR(c, -4.3711388e-8f, 1e-12f);
    // The float nearest to pi/2 lies slightly above it, so c is about -4.4e-8 and not 0, and the
    // matrix has to carry that residue. With column vectors, Y picks the middle column (0, c, 1),
    // nearly Z, and Z picks (0, -1, c), nearly minus Y.
    const std::array<std::array<float, 3>, 3> expected = {{{1, 0, 0}, {0, c, -1}, {0, 1, c}}};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t col = 0; col < 3; ++col) {
            EXPECT_EQ(r[row][col], expected[row][col]) << row << "," << col;
        }
    }
    // Since -0 equals 0 in a comparison, the loop above accepts either zero; only the sign bit
    // tells them apart.
    EXPECT_TRUE(std::signbit(r[0][2])); // the first row's third entry is -0
}

TEST(SharedValues, SharedStringsAndTables) {
    const auto& s = constants::sharedStringValues();
    EXPECT_EQ(*s.empty, L"");
    EXPECT_EQ(*s.trueText, L"true");
    EXPECT_EQ(*s.falseText, L"false");
    for (const auto* text : {&s.emptyFloatArrayText, &s.emptyBoolArrayText, &s.emptyStringArrayText}) {
        EXPECT_EQ(**text, L"(0)[]");
    }
    for (const auto* text : {&s.emptyFloatMatrixText, &s.emptyBoolMatrixText, &s.emptyStringMatrixText}) {
        EXPECT_EQ(**text, L"(0x0)");
    }
    // One value per element type.
    EXPECT_NE(s.emptyFloatArrayText.get(), s.emptyBoolArrayText.get());
    // A second call must return the same object, not merely an equal one.
    EXPECT_EQ(&constants::sharedStringValues(), &s);

    // The standard base64 alphabet, built from its character ranges.
    std::string alphabet;
    for (char c = 'A'; c <= 'Z'; ++c)
        alphabet += c;
    for (char c = 'a'; c <= 'z'; ++c)
        alphabet += c;
    for (char c = '0'; c <= '9'; ++c)
        alphabet += c;
    alphabet += "+/";
    EXPECT_EQ(constants::BASE64_ALPHABET, alphabet);
}

TEST(SharedValues, PropertyCacheSlotsCountFromOneIndependently) {
    // Slot 4 is used by no other test of this file.
    const auto first = constants::takePropertyCacheValue(4);
    // The exact 1 depends on this being the first take from slot 4 in the process, so a new test
    // must not draw from that slot.
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(constants::takePropertyCacheValue(4), 2u);
    // Slot 4 works and 5 throws, so 4 is the last valid index.
    EXPECT_THROW(constants::takePropertyCacheValue(5), std::out_of_range);
}

TEST(SharedValuesConcurrency, PropertyCacheSlotHandsOutEachValueOnce) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    std::vector<std::vector<std::uint64_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. Each
        // thread appends only to its own inner vector, and the outer one is sized beforehand, so
        // no lock is needed here.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                taken[t].push_back(constants::takePropertyCacheValue(0));
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<std::uint64_t> all;
    for (const auto& values : taken)
        all.insert(values.begin(), values.end());
    // A set drops duplicates, so 8 * 500 = 4000 takes leave 4000 entries only if no value came out
    // twice. The values themselves are not checked, so earlier takes from slot 0 would not matter.
    EXPECT_EQ(all.size(), std::size_t{kThreads * kPerThread});
}

TEST(SharedValuesConcurrency, ConstantsAndLockedKeyListAreSafeToReadFromManyThreads) {
    std::vector<std::thread> threads;
    // The flags are int because std::vector<bool> packs its elements into shared words, and
    // threads writing neighbouring flags would then race.
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // First use of the key list races here in a fresh process: it is built once, under its lock.
            const auto& keys = constants::textureMetadataKeys();
            // The size is tested before keys[3] is read, so a short list yields 0 instead of an
            // out-of-range access.
            ok[t] = keys.size() == 11 && keys[3].key == L"depth" && constants::angleConstants().cos11_25deg > 0.98 &&
                    *constants::sharedStringValues().trueText == L"true";
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::count(ok.begin(), ok.end(), 1), 8);
}
