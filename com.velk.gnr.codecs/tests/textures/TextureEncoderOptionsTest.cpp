/*
 * Runs the texture option functions over tables of small cases: the key and label accessors, the
 * typed reader, the full-resolution test and the common validator step. In the last three, a Fill
 * writes the options of a row into a builder, the loop makes a map of them, and a predicate or
 * flag judges the result under the row's text. Together the tables separate two stages:
 * updateOptions repairs the name, the maximum and the fixed size inside the map, while
 * TextureOptions::read clamps the numbers on reading. A scaling factor of 7 therefore passes the
 * first stage unchanged and becomes 1 only in the second.
 */
#include "CodecsTestSupport.h"

#include "common/raster/TextureEncoderOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace teo = TextureEncoderOptions;
using codecstest::makeMap;
using codecstest::Owned;
using Fill = std::function<void(gnr::AttributeMapBuilder&)>;

// Keys are compared with literals because the maps in these tests are filled under the same
// literals; a renamed key would no longer be found in them.
TEST(TextureEncoderOptions, AccessorsGiveTheKeysAndTexts) {
    struct Case {
        // Binds to what the accessor returns without a copy. In this brace-initialised array even
        // a temporary would live as long as the array.
        const std::wstring& actual;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {teo::getTextureNameKey(), L"textureName"},
        {teo::getTextureNameLabel(), L"Texture Name"},
        {teo::getTextureNameDescription(), L"Texture base name."},
        {teo::getTextureMaxDimensionKey(), L"textureMaxDimension"},
        {teo::getTextureMaxDimensionLabel(), L"Maximum Size"},
        {teo::getTextureMaxDimensionDescription(), L"Maximum size of texture resolution (0 = no limit)."},
        {teo::getTextureScalingFactorKey(), L"textureScalingFactor"},
        {teo::getTextureScalingFactorLabel(), L"Scaling Factor"},
        {teo::getTextureScalingFactorDescription(), L"Texture scaling factor."},
        {teo::getTextureFixedDimensionsKey(), L"textureFixedDimensions"},
        {teo::getTextureFixedDimensionsLabel(), L"Fixed Size"},
        {teo::getTextureBase64Key(), L"textureBase64"},
        {teo::getTextureBase64Label(), L"Base64 Encoding"},
        {teo::getTextureFlipHKey(), L"textureFlipH"},
        {teo::getTextureFlipHLabel(), L"Flip Horizontally"},
        {teo::getTextureFlipHDescription(), L"Flip texture horizontally before encoding."},
        {teo::getTextureQualityKey(), L"textureQuality"},
        {teo::getTextureQualityLabel(), L"JPG Quality"},
        {teo::getTextureQualityDescription(), L"JPG image quality factor."},
        {teo::getForceJFIFHeadersKey(), L"forceJFIFHeaders"},
        {teo::getForceJFIFHeadersLabel(), L"Force JFIF Header creation"},
        {teo::getTextureCompressionKey(), L"textureCompression"},
        {teo::getTextureCompressionLabel(), L"PNG Image Compression"},
        {teo::getTextureCompressionDescription(), L"PNG texture compression."},
        {teo::getJPGDefaultTextureName(), L"texture.jpg"},
        {teo::getPNGDefaultTextureName(), L"texture.png"},
        {teo::getTIFFDefaultTextureName(), L"texture.tif"},
        {teo::getRAWDefaultTextureName(), L"texture.mem"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// What the typed reader makes of each option: fallbacks, clamping and non-finite floats.
TEST(TextureEncoderOptions, ReaderClampsAndFallsBack) {
    // Both values are captured by copy in the lambdas that write them into a map.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The predicate gets the whole options struct, so one row can check a single field or, as
    // "absent" does, all defaults together.
    struct Case {
        const char* what;
        Fill fill;
        std::function<bool(const teo::TextureOptions&)> holds;
    };
    // Clamping keeps the factor within 0.1 to 1, quality at 0.1 or more and compression within 1
    // to 9. Two kinds of value count as absent instead and give the default: non-finite floats, so
    // a quality of minus infinity reads as 1.0 where clamping would give 0.1, and values of
    // another type, so an integer quality of 0 also reads as 1.0.
    const std::vector<Case> cases = {
        {"absent", [](gnr::AttributeMapBuilder&) {},
         [](const teo::TextureOptions& o) {
             // The fallback name belongs to no particular format; names such as "texture.png" come
             // from the validator step, not from the reader.
             return o.textureName == L"texture.ext" && o.textureMaxDimension == 0 && o.textureScalingFactor == 1.0 &&
                    o.textureFixedDimensions == common::Size2{0, 0} && !o.textureBase64 && !o.textureFlipH &&
                    o.textureQuality == 1.0 && !o.forceJFIFHeaders && o.textureCompression == 6;
         }},
        {"factor 0.05 acts as 0.1", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 0.05); },
         [](const teo::TextureOptions& o) { return o.textureScalingFactor == 0.1; }},
        {"factor 2 acts as 1", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 2.0); },
         [](const teo::TextureOptions& o) { return o.textureScalingFactor == 1.0; }},
        {"NaN factor is absent", [nan](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", nan); },
         [](const teo::TextureOptions& o) { return o.textureScalingFactor == 1.0; }},
        {"infinite quality is absent", [inf](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureQuality", -inf); },
         [](const teo::TextureOptions& o) { return o.textureQuality == 1.0; }},
        {"quality 0 acts as 0.1", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureQuality", 0.0); },
         [](const teo::TextureOptions& o) { return o.textureQuality == 0.1; }},
        {"compression 0 acts as 1", [](gnr::AttributeMapBuilder& b) { b.setInt(L"textureCompression", 0); },
         [](const teo::TextureOptions& o) { return o.textureCompression == 1; }},
        {"compression 12 acts as 9", [](gnr::AttributeMapBuilder& b) { b.setInt(L"textureCompression", 12); },
         [](const teo::TextureOptions& o) { return o.textureCompression == 9; }},
        {"quality given as int", [](gnr::AttributeMapBuilder& b) { b.setInt(L"textureQuality", 0); },
         [](const teo::TextureOptions& o) { return o.textureQuality == 1.0; }},
        {"fixed size of three elements",
         [](gnr::AttributeMapBuilder& b) {
             // The array must have exactly two elements. A longer one is not cut down to (1, 2)
             // but ignored as a whole.
             const std::int32_t three[] = {1, 2, 3};
             b.setIntArray(L"textureFixedDimensions", three, 3);
         },
         [](const teo::TextureOptions& o) { return !o.hasFixedSize(); }},
        {"fixed size (256, 0)",
         [](gnr::AttributeMapBuilder& b) {
             // Both sides must be positive. A zero side does not mean that it follows from the
             // other one; it turns the fixed size off.
             const std::int32_t size[] = {256, 0};
             b.setIntArray(L"textureFixedDimensions", size, 2);
         },
         [](const teo::TextureOptions& o) { return !o.hasFixedSize(); }},
        {"fixed size (256, 128)",
         [](gnr::AttributeMapBuilder& b) {
             // The accepted case also looks at the second element, so a reader that kept only the
             // first would fail.
             const std::int32_t size[] = {256, 128};
             b.setIntArray(L"textureFixedDimensions", size, 2);
         },
         [](const teo::TextureOptions& o) { return o.hasFixedSize() && o.textureFixedDimensions[1] == 128; }},
    };
    // The row's text is streamed into the failure message, since the predicate itself yields only
    // true or false.
    for (const Case& c : cases) {
        const Owned<const gnr::AttributeMap> options = makeMap(c.fill);
        EXPECT_TRUE(c.holds(teo::TextureOptions::read(options.get()))) << c.what;
    }
    // A null map is a valid argument for the single getters and gives the same defaults as an
    // empty map.
    EXPECT_EQ(teo::getScalingFactor(nullptr), 1.0);
    EXPECT_EQ(teo::getTextureName(nullptr), L"texture.ext");
    EXPECT_FALSE(teo::getForceJFIFHeaders(nullptr));
}

// The answer rests on the values after reading, not on which keys are present: options that are
// given but ask for no change still keep the full resolution.
TEST(TextureEncoderOptions, FullResolutionOnlyWithoutResizeOrBase64) {
    struct Case {
        const char* what;
        Fill fill;
        bool expected;
    };
    // A factor of 3 is clamped to 1 on reading and so resizes nothing. Base64 changes no size, yet
    // it alone turns the answer to false. The function gets only the options and not the texture,
    // so a maximum of 1 << 20 = 1048576 counts as a resize although few textures would reach it.
    const std::vector<Case> cases = {
        {"nothing asked", [](gnr::AttributeMapBuilder&) {}, true},
        {"factor 1 and maximum 0",
         [](gnr::AttributeMapBuilder& b) {
             // Both neutral values are written out here, so their keys exist in the map, unlike in
             // the row before.
             b.setFloat(L"textureScalingFactor", 1.0);
             b.setInt(L"textureMaxDimension", 0);
         },
         true},
        {"factor above 1 clamps to 1", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 3.0); },
         true},
        {"fixed size with a zero side",
         [](gnr::AttributeMapBuilder& b) {
             // One zero side makes the fixed size invalid, and an invalid one counts as none.
             const std::int32_t size[] = {0, 64};
             b.setIntArray(L"textureFixedDimensions", size, 2);
         },
         true},
        {"Base64", [](gnr::AttributeMapBuilder& b) { b.setBool(L"textureBase64", true); }, false},
        {"valid fixed size",
         [](gnr::AttributeMapBuilder& b) {
             // This is false for a texture that already measures 64 x 64 as well, since its size
             // is not known here.
             const std::int32_t size[] = {64, 64};
             b.setIntArray(L"textureFixedDimensions", size, 2);
         },
         false},
        {"factor 0.5", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 0.5); }, false},
        {"a maximum size, however large",
         [](gnr::AttributeMapBuilder& b) { b.setInt(L"textureMaxDimension", 1 << 20); }, false},
    };
    for (const Case& c : cases) {
        const Owned<const gnr::AttributeMap> options = makeMap(c.fill);
        EXPECT_EQ(teo::keepsFullResolution(options.get()), c.expected) << c.what;
    }
}

// The common validator step, on the caller's options; the builder starts empty so that only
// what the step writes shows.
TEST(TextureEncoderOptions, UpdateOptionsRepairsNamesSizesAndLeavesTheRest) {
    // The predicate looks at the map that updateOptions wrote, not at the typed options read from
    // it.
    struct Case {
        const char* what;
        Fill given;
        std::function<bool(const gnr::AttributeMap&)> holds;
    };
    // Copies the array into a vector, so a row compares length and elements at once: a repaired
    // size must be two zeros, not an empty array.
    const auto intArray = [](const gnr::AttributeMap& m) {
        std::size_t count = 0;
        const std::int32_t* v = m.getIntArray(L"textureFixedDimensions", &count);
        return std::vector<std::int32_t>(v, v + count);
    };
    // A name of another type is not written at all, while a fixed size of the wrong length is
    // replaced by (0, 0). The factor is forwarded as given, since the reader clamps it later.
    const std::vector<Case> cases = {
        {"empty name gets the default", [](gnr::AttributeMapBuilder& b) { b.setString(L"textureName", L""); },
         [](const gnr::AttributeMap& m) { return std::wstring(m.getString(L"textureName")) == L"texture.png"; }},
        {"a name stays", [](gnr::AttributeMapBuilder& b) { b.setString(L"textureName", L"a.jpg"); },
         [](const gnr::AttributeMap& m) { return std::wstring(m.getString(L"textureName")) == L"a.jpg"; }},
        {"name of another type is left alone", [](gnr::AttributeMapBuilder& b) { b.setInt(L"textureName", 3); },
         [](const gnr::AttributeMap& m) { return !m.hasKey(L"textureName"); }},
        {"maximum -5 becomes 0", [](gnr::AttributeMapBuilder& b) { b.setInt(L"textureMaxDimension", -5); },
         [](const gnr::AttributeMap& m) { return m.getInt(L"textureMaxDimension") == 0; }},
        {"maximum 4096 stays", [](gnr::AttributeMapBuilder& b) { b.setInt(L"textureMaxDimension", 4096); },
         [](const gnr::AttributeMap& m) { return m.getInt(L"textureMaxDimension") == 4096; }},
        {"factor 7 passes unchanged", [](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureScalingFactor", 7.0); },
         [](const gnr::AttributeMap& m) { return m.getFloat(L"textureScalingFactor") == 7.0; }},
        {"fixed (-3, 200) becomes (0, 200)",
         [](gnr::AttributeMapBuilder& b) {
             // The sides are repaired one by one: -3 becomes 0 and 200 stays. The reader then
             // takes (0, 200) as no fixed size.
             const std::int32_t size[] = {-3, 200};
             b.setIntArray(L"textureFixedDimensions", size, 2);
         },
         [intArray](const gnr::AttributeMap& m) {
             return intArray(m) == std::vector<std::int32_t>{0, 200};
         }},
        {"fixed (640, 480, 1) becomes (0, 0)",
         [](gnr::AttributeMapBuilder& b) {
             // The first two elements would make a usable size, but the wrong count discards them
             // too.
             const std::int32_t size[] = {640, 480, 1};
             b.setIntArray(L"textureFixedDimensions", size, 3);
         },
         [intArray](const gnr::AttributeMap& m) {
             return intArray(m) == std::vector<std::int32_t>{0, 0};
         }},
        {"empty fixed size becomes (0, 0)",
         [](gnr::AttributeMapBuilder& b) { b.setIntArray(L"textureFixedDimensions", nullptr, 0); },
         [intArray](const gnr::AttributeMap& m) {
             return intArray(m) == std::vector<std::int32_t>{0, 0};
         }},
        {"quality and compression are not the common step's",
         [](gnr::AttributeMapBuilder& b) {
             // These two belong to the JPG and PNG validators. Were the common step to write them,
             // they would turn up in the options of formats that do not offer them.
             b.setFloat(L"textureQuality", 0.0);
             b.setInt(L"textureCompression", 12);
         },
         [](const gnr::AttributeMap& m) { return !m.hasKey(L"textureQuality") && !m.hasKey(L"textureCompression"); }},
    };
    for (const Case& c : cases) {
        const Owned<const gnr::AttributeMap> options = makeMap(c.given);
        Owned<gnr::AttributeMapBuilder> builder(gnr::AttributeMapBuilder::create());
        // The default name is an argument, so the step itself knows no format; "texture.png" in
        // the first row comes from here.
        teo::updateOptions(options.get(), *builder, teo::getPNGDefaultTextureName());
        // The finished map is a new object that this Owned releases; the caller's options are only
        // read.
        const Owned<const gnr::AttributeMap> result(builder->createAttributeMap());
        EXPECT_TRUE(c.holds(*result)) << c.what;
    }
}

} // namespace
