// Textures uploaded to real GL: what a program samples, what GL stores, the cache's sharing and
// purging, and failures that leave nothing behind.
#include "GLFixture.h"
#include "TestTextures.h"
#include "glstate/ShaderLocs.h"
#include "glstate/StateTracker.h"
#include "gltest/TestPrograms.h"
#include "gltextures/GLTexture.h"
#include "gltextures/TextureCache.h"
#include "util/Matrix.h"

#include <GL/glew.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using gltest::glCallLog;
using gltest::makeTexture;
using gltest::Pixel;
using renderer::GLCallId;

// Uploads small images through getOrCreateTexture and checks the result by drawing with it, by
// reading back what GL stores and by counting the GL calls made. The fixture holds the options and
// the state tracker that the uploads work through, while the texture cache is shared beyond one
// test, so its size is compared with a count taken at the start. A transform is five numbers: two
// scales, two offsets and an angle in degrees. This one changes nothing, and such a transform
// leaves the key's transform empty.
const double IDENTITY[5] = {1, 1, 0, 0, 0};

class TexturesGL : public gltest::GLFixture {
protected:
    // The base class goes first because captureCurrent() needs a GL context. Compression is off by
    // default because it is lossy, and the tests compare exact bytes and colours.
    void SetUp() override {
        GLFixture::SetUp();
        tracker.captureCurrent();
        tracker.push();
        options.disableTextureCompression = true;
    }

    // Runs after the test body's own texture pointers are gone, so the purge can release them. It
    // must precede the base class's teardown, as deleting GL textures needs the context.
    void TearDown() override {
        renderer::purgeUnusedTextures();
        GLFixture::TearDown();
    }

    std::shared_ptr<renderer::GLTexture> upload(const std::shared_ptr<const util::Texture>& texture,
                                                const double* transform = IDENTITY, bool compressible = true) {
        return renderer::getOrCreateTexture(tracker, options, texture, transform, compressible);
    }

    // A quad over the whole framebuffer with texture coordinates u from 0 to 1 and v from vMin to
    // vMax, drawn through the shaded test program with the texture as its colour map.
    void drawColourMapped(const renderer::GLTexture& texture, float vMin = 0.0f, float vMax = 1.0f) {
        const GLuint program = gltest::buildShadedProgram();
        glUseProgram(program);
        const renderer::ShaderLocsShadedFull locs(program);
        locs.setMatrices(util::Matrixf::identity(), util::Matrixf::identity());
        glUniform4f(locs.diffuseMat, 1, 1, 1, 1);
        glUniform4f(locs.colorOverride, 0, 0, 0, 0);
        glUniform1i(locs.textured, 1);
        // A uniform starts at 0 after linking, so the -1 for these two slots has to be written
        // explicitly.
        glUniform1i(locs.mapUV[2], -1);
        glUniform1i(locs.mapUV[4], -1);
        texture.bind(locs, 0, texture.key.transform);
        const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
        const float uvs[] = {0, vMin, 1, vMin, 0, vMax, 1, vMax};
        // With no buffer bound, the pointers below are read as client memory; with one bound they
        // would be taken as offsets into it. Both arrays must therefore live until the draw call.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(static_cast<GLuint>(locs.position));
        glVertexAttribPointer(static_cast<GLuint>(locs.position), 3, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(static_cast<GLuint>(locs.texcoord[0]), 2, GL_FLOAT, GL_FALSE, 0, uvs);
        // Clearing to zero, alpha included, makes a quad that was not drawn differ from each
        // colour the tests expect.
        context->clear(0, 0, 0, 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(static_cast<GLuint>(locs.position));
        glDisableVertexAttribArray(static_cast<GLuint>(locs.texcoord[0]));
        // The program is taken out of use first, because GL only marks a program in use for
        // deletion and keeps it until then.
        glUseProgram(0);
        glDeleteProgram(program);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Level 0 of the texture as GL stores it, read as one byte per pixel of its red channel.
    std::vector<std::uint8_t> storedRed(const renderer::GLTexture& texture, std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        glBindTexture(GL_TEXTURE_2D, texture.name);
        // Packs rows without padding. At GL's default of 4, rows of 5 bytes would start 8 bytes
        // apart.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, bytes.data());
        return bytes;
    }

    GLint levelParameter(const renderer::GLTexture& texture, GLenum name) {
        // Starts at -1 so that a failed query is not mistaken for a real 0, which is a valid
        // answer for GL_TEXTURE_COMPRESSED.
        GLint value = -1;
        glBindTexture(GL_TEXTURE_2D, texture.name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, name, &value);
        return value;
    }

    RenderOptions options = gltest::defaultRenderOptions();
    renderer::StateTracker tracker;
};

TEST_F(TexturesGL, AColourMapIsSampledThroughItsTransform) {
    // Four cells of 4 x 4 texels, bottom row first: (0, 0) red, (1, 0) green, (0, 1) blue, (1, 1)
    // white. Cells wider than a texel: the filter near a cell's centre sees its colour only.
    const std::uint8_t cells[2][2][4] = {{{255, 0, 0, 255}, {0, 255, 0, 255}},
                                         {{0, 0, 255, 255}, {255, 255, 255, 255}}};
    std::vector<std::uint8_t> checker;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            checker.insert(checker.end(), cells[y / 4][x / 4], cells[y / 4][x / 4] + 4);
    }
    // Scale 1, move u by 0.25, turn 90 degrees: (u, v) samples (1.25 - v, u).
    const double transform[5] = {1, 1, 0.25, 0, 90};
    const auto texture = upload(makeTexture(8, 8, 4, checker), transform);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(texture->key.transform);
    // v from -0.25 to 0.75: the quadrant centres sample cell centres.
    drawColourMapped(*texture, -0.25f, 0.75f);
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    // The lower two samples also prove that the texture repeats: 1.25 wraps to 0.25, in the left
    // column. Clamped to the edge, they would read the right column, green and white instead of
    // red and blue.
    EXPECT_EQ(context->pixel(16, 16), red);   // (0.25, 0) samples (1.25, 0.25)
    EXPECT_EQ(context->pixel(48, 16), blue);  // (0.75, 0) samples (1.25, 0.75)
    EXPECT_EQ(context->pixel(16, 48), green); // (0.25, 0.5) samples (0.75, 0.25)
    EXPECT_EQ(context->pixel(48, 48), white); // (0.75, 0.5) samples (0.75, 0.75)

    // Without a transform the texture matrix is the identity.
    const auto plain = upload(makeTexture(8, 8, 4, checker, 1));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->key.transform);
    drawColourMapped(*plain);
    EXPECT_EQ(context->pixel(16, 16), red);
    EXPECT_EQ(context->pixel(48, 16), green);
    EXPECT_EQ(context->pixel(16, 48), blue);
    EXPECT_EQ(context->pixel(48, 48), white);
}

TEST_F(TexturesGL, GreyImagesReadAsGreyWithFullAlpha) {
    // Both bytes of 0x8080 are equal, so byte order cannot matter, and 32896 / 65535 is exactly
    // 128 / 255, so no rounding enters. GL by default samples a red-only texture as (r, 0, 0, 1);
    // equal channels show that red is spread to green and blue.
    const auto grey16 = upload(makeTexture(1, 1, 2, gltest::bytesOf(std::vector<std::uint16_t>{0x8080})));
    ASSERT_TRUE(grey16);
    EXPECT_EQ(levelParameter(*grey16, GL_TEXTURE_INTERNAL_FORMAT), GL_R16);
    drawColourMapped(*grey16);
    const Pixel p = context->pixel(32, 32);
    EXPECT_EQ(p, (Pixel{128, 128, 128, 255}));

    const auto grey8 = upload(makeTexture(1, 1, 1, {64}));
    ASSERT_TRUE(grey8);
    EXPECT_EQ(levelParameter(*grey8, GL_TEXTURE_INTERNAL_FORMAT), GL_R8);
    drawColourMapped(*grey8);
    EXPECT_EQ(context->pixel(32, 32), (Pixel{64, 64, 64, 255}));
}

TEST_F(TexturesGL, FloatImagesAreStoredAsBytesOverTheirFiniteRange) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> values;
        std::vector<std::uint8_t> stored;
    };
    // Each value becomes (v - min) / (max - min) * 255, rounded down: over -1 to 1, 0 gives 127.5
    // and so 127, and 0.5 gives 191.25 and so 191. When the values are equal the range is 0 and
    // the result is 0. NaN and infinities do not widen the range; NaN and minus infinity store 0,
    // plus infinity 255.
    const Case cases[] = {
        {"-1 to 1", {-1.0f, 0.0f, 0.5f, 1.0f}, {0, 127, 191, 255}},
        {"all equal", {7.0f, 7.0f, 7.0f, 7.0f}, {0, 0, 0, 0}},
        {"NaN and infinities among them", {-1.0f, nan, inf, -inf, 1.0f}, {0, 0, 255, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto count = static_cast<std::uint32_t>(c.values.size());
        const auto texture = upload(makeTexture(count, 1, 5, gltest::bytesOf(c.values)));
        ASSERT_TRUE(texture);
        // The key keeps the source's 4 bytes per pixel although GL stores one.
        EXPECT_EQ(texture->key.bytesPerPixel, 4);
        EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_INTERNAL_FORMAT), GL_R8);
        EXPECT_EQ(storedRed(*texture, c.values.size()), c.stored);
    }
}

TEST_F(TexturesGL, CompressionSparesTheNormalMapSlot) {
    options.disableTextureCompression = false;
    const auto image = makeTexture(8, 8, 1, std::vector<std::uint8_t>(64, 90));
    const auto colour = upload(image, IDENTITY, true);
    const auto normal = upload(image, IDENTITY, false);
    ASSERT_TRUE(colour && normal);
    // The compressible flag is part of the key. Otherwise the second request would get the
    // compressed texture of the first, and the normal map would lose precision.
    EXPECT_NE(colour->name, normal->name);
    EXPECT_EQ(levelParameter(*colour, GL_TEXTURE_COMPRESSED), 1);
    EXPECT_EQ(levelParameter(*normal, GL_TEXTURE_COMPRESSED), 0);
    EXPECT_EQ(levelParameter(*normal, GL_TEXTURE_INTERNAL_FORMAT), GL_R8);
}

TEST_F(TexturesGL, UploadsAreScaledToTheLimitsAndKeepTheirSizeInTheKey) {
    // Only the width exceeds its limit: 8 becomes 4, while the height of 2 stays.
    options.texMaxWidth = 4;
    options.texMaxHeight = 2;
    const auto texture = upload(makeTexture(8, 2, 3, std::vector<std::uint8_t>(8 * 2 * 3, 200)));
    ASSERT_TRUE(texture);
    EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(levelParameter(*texture, GL_TEXTURE_HEIGHT), 2);
    // The key describes the source image, not the stored one, so a later request for the same
    // image still matches it.
    EXPECT_EQ(texture->key.width, 8u);
    // With each source byte at 200, averaging neighbours gives 200 again, so the check does not
    // depend on the scaling filter.
    EXPECT_EQ(storedRed(*texture, 8), std::vector<std::uint8_t>(8, 200));
    // The upload left both alignments at 1 in the tracker's working record.
    EXPECT_EQ(tracker.top().unpackAlignment, 1);
    EXPECT_EQ(tracker.top().packAlignment, 1);
    EXPECT_TRUE(tracker.applied());
}

TEST_F(TexturesGL, TheCacheSharesByQuantisedKeyAndPurgesWhatNobodyHolds) {
    const auto image = makeTexture(2, 2, 3, std::vector<std::uint8_t>(12, 17));
    // The difference of 0.0004 is lost when the key is quantised, so both transforms lead to one
    // texture.
    const double two[5] = {2, 2, 0, 0, 0};
    const double nearlyTwo[5] = {2.0004, 2, 0, 0, 0};
    const std::size_t before = renderer::textureCacheSize();

    auto a = upload(image, two);
    auto b = upload(image, nearlyTwo);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->name, b->name);
    auto plain = upload(image, IDENTITY);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->key.transform);
    EXPECT_NE(plain->name, a->name);
    auto normal = upload(image, IDENTITY, false);
    ASSERT_TRUE(normal);
    EXPECT_NE(normal->name, plain->name);
    // Four uploads were requested but three entries were added, since a and b are the same
    // texture.
    EXPECT_EQ(renderer::textureCacheSize(), before + 3);

    // A second look-up uploads nothing.
    glCallLog().reset();
    EXPECT_EQ(upload(image, two), a);
    EXPECT_EQ(glCallLog().count(GLCallId::GenTextures), 0u);

    // The name is copied while the texture is still held, to ask GL about it after the purge.
    const GLuint released = plain->name;
    plain.reset();
    // Dropping b frees nothing, because a still holds that texture. The purge therefore removes
    // one entry, the plain one.
    b.reset();
    renderer::purgeUnusedTextures();
    EXPECT_EQ(glIsTexture(released), GL_FALSE);
    EXPECT_EQ(glIsTexture(a->name), GL_TRUE);
    EXPECT_EQ(glIsTexture(normal->name), GL_TRUE);
    EXPECT_EQ(renderer::textureCacheSize(), before + 2);
}

TEST_F(TexturesGL, ContentThatIsNotValidGivesNoTexture) {
    struct Case {
        const char* name;
        std::shared_ptr<const util::Texture> texture;
    };
    // The blocks are short by a single byte: 17 where 3 x 2 pixels of 3 bytes need 18, and 7 where
    // two floats need 8. Each case yields a null pointer, not an exception, before a GL name is
    // made.
    const Case cases[] = {
        {"one byte short", makeTexture(3, 2, 3, std::vector<std::uint8_t>(3 * 2 * 3 - 1, 1))},
        {"a FLOAT32 block one byte short", makeTexture(2, 1, 5, std::vector<std::uint8_t>(7, 0))},
        {"not valid", makeTexture(1, 1, 4, std::vector<std::uint8_t>(4, 1), 0, false)},
        {"empty image", makeTexture(0, 4, 1, {})},
        {"no texture", nullptr},
    };
    const std::size_t before = renderer::textureCacheSize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glCallLog().reset();
        EXPECT_FALSE(upload(c.texture));
        EXPECT_EQ(glCallLog().count(GLCallId::GenTextures), 0u);
    }
    EXPECT_EQ(renderer::textureCacheSize(), before);
}

// Unlike unusable content, an unknown format or pixel size throws.
TEST_F(TexturesGL, RefusedFormatsAndPixelSizesLeaveNothingBehind) {
    const std::size_t before = renderer::textureCacheSize();
    glCallLog().reset();
    try {
        upload(makeTexture(1, 1, 6, std::vector<std::uint8_t>(8, 1)));
        ADD_FAILURE() << "format 6 was taken";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid pixel format");
    }
    const renderer::TextureKey key = renderer::makeTextureKey(util::TextureHeader{}, IDENTITY, true);
    const std::uint8_t pixels[8] = {};
    // The two sizes lie just outside the 1 to 4 bytes per pixel that the other tests upload.
    for (unsigned size : {0u, 5u}) {
        try {
            // Calls the constructor directly, without the cache. The size must be refused before
            // glGenTextures: a constructor that throws gets no destructor call, so a name made
            // earlier would leak.
            renderer::GLTexture t(tracker, options, key, pixels, size);
            ADD_FAILURE() << "pixel size " << size << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "GLTexture : can not handle pixelsize " + std::to_string(size));
        }
    }
    EXPECT_EQ(glCallLog().count(GLCallId::GenTextures), 0u);
    EXPECT_EQ(renderer::textureCacheSize(), before);
}

} // namespace
