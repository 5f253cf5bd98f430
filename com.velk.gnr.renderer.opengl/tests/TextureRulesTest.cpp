// The texture rules that need no GL: upload sizes, vendor texts, keys and their transforms, the
// texture matrix and the FLOAT32 conversion.
#include "gltextures/GLTexture.h"
#include "gltextures/GLVendor.h"
#include "gltextures/TextureKey.h"
#include "gltextures/TextureSize.h"
#include "renderer/Renderer.h"
#include "util/TextureHeader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>

namespace {

using renderer::GLVendor;
using renderer::TextureCaps;
using renderer::TextureSize;

// The two disable flags stay false from the empty braces, so compression and mipmaps are on unless
// a case changes them.
RenderOptions defaultOptions() {
    RenderOptions o{};
    o.minVboSize = 128;
    o.maxVboSize = 32768;
    o.maxNumberVerticesPreTransform = 48;
    o.texMaxWidth = 2048;
    o.texMaxHeight = 2048;
    o.pivotLineWidth = 2.0f;
    o.scopeLineWidth = 1.0f;
    return o;
}

// Checks how limits, missing GL features and vendor change the upload size. The row lacking both
// features fixes the order: the step to multiples of 4 comes before the step to powers of two.
TEST(TextureRules, TargetSize) {
    // The first flag stands for non-power-of-two support, the second for VTC; the variables below
    // switch off one at a time.
    const TextureCaps full{true, true, GLVendor::Other};
    const TextureCaps noNpot{false, true, GLVendor::Other};
    const TextureCaps noVtc{true, false, GLVendor::Other};
    const TextureCaps ati{true, true, GLVendor::Ati};
    RenderOptions uncompressed = defaultOptions();
    uncompressed.disableTextureCompression = true;
    RenderOptions noMipmaps = defaultOptions();
    noMipmaps.disableMipmaps = true;
    RenderOptions unlimited = defaultOptions();
    unlimited.texMaxWidth = -1; // compared as unsigned: no limit
    struct Case {
        const char* name;
        std::uint32_t w, h;
        RenderOptions options;
        bool compressible;
        TextureCaps caps;
        TextureSize expected;
    };
    // Without NPOT support a side goes to the nearest power of two, and a tie goes up: 5 becomes
    // 4, while 6, halfway between 4 and 8, becomes 8. Without VTC, 10 x 7 becomes 12 x 8. With
    // neither, that 12 lies halfway between 8 and 16 and ends at 16. The Ati rows expect 8 x 8
    // only while the texture is compressible and both compression and mipmaps are on.
    const Case cases[] = {
        {"clamped to the limits", 4096, 1024, defaultOptions(), true, full, {2048, 1024}},
        {"within the limits", 300, 200, defaultOptions(), true, full, {300, 200}},
        {"a negative limit is none", 5000, 10, unlimited, true, full, {5000, 10}},
        {"no NPOT, width 3", 3, 4, defaultOptions(), true, noNpot, {4, 4}},
        {"no NPOT, width 5", 5, 4, defaultOptions(), true, noNpot, {4, 4}},
        {"no NPOT, width 6", 6, 4, defaultOptions(), true, noNpot, {8, 4}},
        {"no NPOT, height 1", 4, 1, defaultOptions(), true, noNpot, {4, 1}},
        {"no VTC, compressible", 10, 7, defaultOptions(), true, noVtc, {12, 8}},
        {"no VTC, normal-map slot", 10, 7, defaultOptions(), false, noVtc, {10, 7}},
        {"no VTC, compression off", 10, 7, uncompressed, true, noVtc, {10, 7}},
        {"no VTC then no NPOT (12 ties to 16)",
         10,
         7,
         defaultOptions(),
         true,
         {false, false, GLVendor::Other},
         {16, 8}},
        {"Ati, compressible", 10, 7, defaultOptions(), true, ati, {8, 8}},
        {"Ati, normal-map slot", 10, 7, defaultOptions(), false, ati, {10, 7}},
        {"Ati, compression off", 10, 7, uncompressed, true, ati, {10, 7}},
        {"Ati, mipmaps off", 10, 7, noMipmaps, true, ati, {10, 7}},
        {"Nvidia keeps the size", 10, 7, defaultOptions(), true, {true, true, GLVendor::Nvidia}, {10, 7}},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since all rows share the same source lines.
        SCOPED_TRACE(c.name);
        const TextureSize s = renderer::targetTextureSize(c.w, c.h, c.options, c.compressible, c.caps);
        EXPECT_EQ(s.width, c.expected.width);
        EXPECT_EQ(s.height, c.expected.height);
    }
}

// The vendor is recognised by the start of the text, ignoring case: "ati" at the end of a longer
// text does not count, nor does the incomplete "nvidi".
TEST(TextureRules, VendorTexts) {
    struct Case {
        const char* text;
        GLVendor vendor;
    };
    const Case cases[] = {
        {"NVIDIA Corporation", GLVendor::Nvidia},
        {"nvidia", GLVendor::Nvidia},
        {"ATI Technologies", GLVendor::Ati},
        {"Mesa", GLVendor::Other},
        {"Radeon by ati", GLVendor::Other},
        {"", GLVendor::Other},
        {"nvidi", GLVendor::Other},
        {"ati", GLVendor::Ati},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(renderer::classifyGLVendor(c.text), c.vendor);
    }
}

// Only the first digest byte can be chosen, which is enough to make two headers differ in the part
// of the key that is compared first.
util::TextureHeader header(std::uint32_t w, std::uint32_t h, std::int32_t format, std::uint8_t firstDigestByte = 0) {
    util::TextureHeader t;
    t.width = w;
    t.height = h;
    t.format = format;
    t.md5[0] = firstDigestByte;
    return t;
}

// Keys serve as map keys, so the test covers both which transforms fall together and whether the
// ordering stays consistent, NaN included.
TEST(TextureRules, KeysQuantiseTransformsAndOrderTotally) {
    const double identity[5] = {1, 1, 0, 0, 0};
    const double two[5] = {2, 2, 0, 0, 0};
    const double nearlyTwo[5] = {2.0004, 2, 0, 0, 0};
    // 2.001 x 1024 is 2049.02 and rounds to 2049, one step away from the 2048 that 2.0 gives, so
    // this key has to stay distinct.
    const double apart[5] = {2.001, 2, 0, 0, 0};
    const double nan[5] = {std::nan(""), 1, 0, 0, 0};

    // An identity transform is stored as no transform at all, so it shares a key with a texture
    // that has none.
    const renderer::TextureKey plain = renderer::makeTextureKey(header(4, 2, 3), identity, true);
    EXPECT_FALSE(plain.transform.has_value());
    EXPECT_EQ(plain.bytesPerPixel, 3);
    EXPECT_EQ(plain.width, 4u);
    EXPECT_EQ(plain.height, 2u);
    EXPECT_EQ(renderer::makeTextureKey(header(4, 2, 5), identity, true).bytesPerPixel, 4); // FLOAT32

    const renderer::TextureKey a = renderer::makeTextureKey(header(4, 2, 3), two, true);
    const renderer::TextureKey b = renderer::makeTextureKey(header(4, 2, 3), nearlyTwo, true);
    const renderer::TextureKey c = renderer::makeTextureKey(header(4, 2, 3), apart, true);
    // An assertion and not an expectation, because the lines below dereference the optionals and
    // must not run if one is empty.
    ASSERT_TRUE(a.transform && b.transform && c.transform);
    EXPECT_EQ((*b.transform)[0], 2.0f); // 2.0004 x 1024 rounds to 2048
    // Neither being less than the other is what std::map takes as equal keys.
    EXPECT_FALSE(a < b || b < a);
    EXPECT_TRUE(a < c);
    EXPECT_TRUE(plain < a); // no transform first
    // Differs from plain only in the last argument. The test asks that the two keys be ordered,
    // not which comes first.
    const renderer::TextureKey normalSlot = renderer::makeTextureKey(header(4, 2, 3), identity, false);
    EXPECT_TRUE(normalSlot < plain || plain < normalSlot);

    // A NaN in the transform sorts before numbers and equals another NaN, so a map stays sound.
    const renderer::TextureKey n1 = renderer::makeTextureKey(header(4, 2, 3), nan, true);
    const renderer::TextureKey n2 = renderer::makeTextureKey(header(4, 2, 3), nan, true);
    EXPECT_TRUE(n1.transform.has_value());
    EXPECT_FALSE(n1 < n2 || n2 < n1);
    EXPECT_TRUE(n1 < a);
    std::map<renderer::TextureKey, int> keys;
    for (const renderer::TextureKey* k : {&plain, &a, &b, &c, &n1, &n2, &normalSlot})
        keys.emplace(*k, 0);
    // Seven keys go in and five remain: b falls together with a, and n2 with n1.
    EXPECT_EQ(keys.size(), 5u);

    // The digest decides first, word by word.
    EXPECT_TRUE(renderer::makeTextureKey(header(9, 9, 4, 1), identity, true) <
                renderer::makeTextureKey(header(1, 1, 1, 2), identity, true));

    // Reaching the line after the call means nothing was thrown, so the failure is reported there.
    try {
        renderer::makeTextureKey(header(4, 2, 6), identity, true);
        ADD_FAILURE() << "format 6 was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid pixel format");
    }
}

TEST(TextureRules, TextureMatrix) {
    // Multiplies a column-major matrix by (u, v, 0, 1): elements 0 and 1 are the first column, 4
    // and 5 the second, and 12 and 13 the translation. The third column drops out because z is 0.
    const auto apply = [](const std::array<float, 16>& m, float u, float v) {
        return std::pair<float, float>{m[0] * u + m[4] * v + m[12], m[1] * u + m[5] * v + m[13]};
    };
    const std::array<float, 16> identity = renderer::textureMatrix(std::nullopt);
    EXPECT_EQ(apply(identity, 0.3f, 0.7f), (std::pair<float, float>{0.3f, 0.7f}));
    // Scale 2, move by (0.25, 0), turn by 90 degrees about the centre.
    const std::array<float, 16> m = renderer::textureMatrix(renderer::TextureTransform{2, 2, 0.25f, 0, 90});
    const auto [u, v] = apply(m, 0.5f, 0.25f); // scaled (1, 0.5), centred (0.5, 0), turned (0, 0.5)
    // From (0, 0.5), adding the centre back gives (0.5, 1) and the move gives (0.75, 1). The
    // tolerance absorbs the rounding in the sine and cosine of 90 degrees.
    EXPECT_NEAR(u, 0.75f, 1e-6f);
    EXPECT_NEAR(v, 1.0f, 1e-6f);
    // rw exactly 0 leaves the rotation out: scale and move only.
    const std::array<float, 16> s = renderer::textureMatrix(renderer::TextureTransform{2, 3, 0.5f, 0.25f, 0});
    const auto [su, sv] = apply(s, 1.0f, 1.0f);
    // Without a rotation the centre is subtracted and added back unchanged, leaving scale plus
    // move: 2 + 0.5 = 2.5 for u and 3 + 0.25 = 3.25 for v.
    EXPECT_FLOAT_EQ(su, 2.0f - 0.5f + 0.5f + 0.5f);
    EXPECT_FLOAT_EQ(sv, 3.0f - 0.5f + 0.5f + 0.25f);
}

std::vector<std::uint8_t> floatBytes(const std::vector<float>& values) {
    // The extra byte shifts the floats to an odd offset; callers have to pass data() + 1, not
    // data().
    std::vector<std::uint8_t> bytes(values.size() * 4 + 1);
    std::memcpy(bytes.data() + 1, values.data(), values.size() * 4); // unaligned on purpose
    return bytes;
}

// Values are stretched so that the smallest finite one becomes 0 and the largest 255, with
// fractions cut off: between -1 and 1, 0.0 gives 127.5 and so 127, and 0.5 gives 191.25 and so
// 191.
TEST(TextureRules, FloatPixelsBecomeBytes) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> values;
        std::vector<std::uint8_t> expected;
    };
    // Equal values have a range of zero and expect 0 instead of a division by it. NaN and
    // infinities must stay out of the range, or -1 and 1 would not reach 0 and 255 beside them. In
    // the last row maximum minus minimum overflows a float, so the middle value reaches 127 only
    // if the arithmetic avoids that overflow.
    const Case cases[] = {
        {"-1 to 1", {-1.0f, 0.0f, 1.0f, 0.5f}, {0, 127, 255, 191}},
        {"all equal", {3.5f, 3.5f, 3.5f}, {0, 0, 0}},
        {"NaN and infinities beside finite values", {-1.0f, nan, inf, -inf, 1.0f}, {0, 0, 255, 0, 255}},
        {"no finite value", {nan, inf, -inf}, {0, 255, 0}},
        {"the whole float range",
         {-std::numeric_limits<float>::max(), 0.0f, std::numeric_limits<float>::max()},
         {0, 127, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = floatBytes(c.values);
        // The count is in floats, not bytes, and one byte is expected for each float.
        EXPECT_EQ(renderer::floatPixelsToBytes(bytes.data() + 1, c.values.size()), c.expected);
    }
}

} // namespace
