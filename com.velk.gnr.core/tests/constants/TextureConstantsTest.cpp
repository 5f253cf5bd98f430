/*
 * Checks the fixed list of texture metadata keys with their value types, and the parsing of sphere
 * paths into two segment counts. The parser has three outcomes: true with both counts, false for a
 * refused path, or an exception when a count cannot be converted. Refusals and exceptions are
 * tested apart, because which one occurs depends on how far the reading gets.
 */
#include "constants/TextureConstants.h"
#include "constants/SpherePath.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using gnr::Attributable;

TEST(TextureConstants, MetadataKeyListPutsDepthFourthWithItsTypes) {
    const std::vector<std::pair<std::wstring, Attributable::PrimitiveType>> expected = {
        {L"width", Attributable::PT_INT},
        {L"height", Attributable::PT_INT},
        {L"bytesPerPixel", Attributable::PT_INT},
        {L"depth", Attributable::PT_INT},
        {L"format", Attributable::PT_STRING},
        {L"offset", Attributable::PT_FLOAT_ARRAY},
        {L"scale", Attributable::PT_FLOAT_ARRAY},
        {L"noDataValue", Attributable::PT_FLOAT_ARRAY},
        {L"geoTransform", Attributable::PT_FLOAT_ARRAY},
        {L"unit", Attributable::PT_STRING},
        {L"projectionRef", Attributable::PT_STRING},
    };
    const auto& keys = constants::textureMetadataKeys();
    // Stops on a size mismatch, because the loop runs over keys and would read past the end of
    // expected if keys were longer.
    ASSERT_EQ(keys.size(), expected.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].key, expected[i].first);
        EXPECT_EQ(keys[i].type, expected[i].second);
    }
    EXPECT_EQ(&constants::textureMetadataKeys(), &keys);
    EXPECT_EQ(constants::textureMetadataKeyType(L"geoTransform"), Attributable::PT_FLOAT_ARRAY);
    EXPECT_EQ(constants::textureMetadataKeyType(L"depth"), Attributable::PT_INT);
    EXPECT_EQ(constants::textureMetadataKeyType(L"unit"), Attributable::PT_STRING);
    // The look-up is case-sensitive, and an unknown name gives PT_UNDEFINED rather than an
    // exception.
    EXPECT_EQ(constants::textureMetadataKeyType(L"Depth"), Attributable::PT_UNDEFINED);
}

TEST(SpherePath, ReadsCountsAndRefusesTooFewSegments) {
    struct Case {
        const wchar_t* path;
        bool sphere;
        std::uint64_t n;
        std::uint64_t m;
    };
    const std::vector<Case> cases = {
        {L"sphere_16_16", true, 16, 16}, {L"sphere_3_2", true, 3, 2},
        {L"sphere_100_7", true, 100, 7}, {L"sphere_2_16", false, 0, 0}, // n below 3
        {L"sphere_16_1", false, 0, 0},                                  // m below 2
        {L"sphere_16_0", false, 0, 0},   {L"sphere_16", false, 0, 0},   // one count only: no sphere
        {L"sphere_", false, 0, 0},       {L"sphere", false, 0, 0},
        {L"Sphere_16_16", false, 0, 0},                                  // prefix is case-sensitive
        {L"cone_16", false, 0, 0},       {L"sphere_12a_4", false, 0, 0}, // trailing characters read as 0
        {L"sphere_2_x", false, 0, 0},                                    // n refused before m is read
    };
    for (const auto& c : cases) {
        // Both counts start from 0 for each row, so a value left by the previous path cannot
        // satisfy this one. For a refused path they are not checked at all.
        std::uint64_t n = 0;
        std::uint64_t m = 0;
        EXPECT_EQ(constants::parseSpherePath(c.path, &n, &m), c.sphere) << std::wstring(c.path).size();
        if (c.sphere) {
            EXPECT_EQ(n, c.n);
            EXPECT_EQ(m, c.m);
        }
    }
    EXPECT_TRUE(constants::parseSpherePath(L"sphere_5_5")); // counts are optional outputs
}

TEST(SpherePath, CountsThatDoNotParseThrow) {
    // Unlike sphere_2_x above, which is refused at its first count, sphere_16_x passes the check
    // on 16 and goes on to read x, which throws. The paths sphere__4 and sphere_16_ do the same
    // with an empty count.
    for (const auto* path : {L"sphere_x_4", L"sphere__4", L"sphere_16_", L"sphere_16_x"}) {
        try {
            constants::parseSpherePath(path);
            ADD_FAILURE() << std::wstring(path).size();
        } catch (const std::invalid_argument& e) {
            // The text is compared in full, as the message of std::stoull itself differs between
            // standard libraries.
            EXPECT_STREQ(e.what(), "invalid stoull argument");
        }
    }
    try {
        // The first count exceeds 18446744073709551615, the largest 64-bit value. It is
        // well-formed but does not fit, hence out_of_range and not invalid_argument.
        constants::parseSpherePath(L"sphere_99999999999999999999_4");
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoull argument out of range");
    }
}
