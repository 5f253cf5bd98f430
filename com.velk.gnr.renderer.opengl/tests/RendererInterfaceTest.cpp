// The exported surface: render-bit colours, the context's checks and dump, the value classes'
// assignments.
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <locale>
#include <sstream>
#include <type_traits>

namespace {

// Gives the fields recognisable values on top of a zeroed object. The dump test depends on these
// exact numbers, and the assignment test on their being different from zero: a field left at zero
// equals the zeroed target and cannot show a missing copy.
RenderContext filledContext() {
    RenderContext c{};
    c.mLineWidth = 1.5f;
    c.mode = 2;
    c.wireframeOnShaded = true;
    c.mTwoSidedLighting = false;
    c.mViewport[0] = 0;
    c.mViewport[1] = 0;
    c.mViewport[2] = 800;
    c.mViewport[3] = 600;
    c.mWireframeOffsetFactor = 1.25f;
    c.mWireframeOffsetUnits = -2.0f;
    c.mRenderOpaque = true;
    c.mRenderTransparent = true;
    c.mProcessQueue = true;
    c.mNativeShader = 3;
    c.mNativeShaderBasic = 4;
    c.mReflectionTextureName = -1;
    c.mPanoramaVisible = true;
    // The fourth row goes to highlightColor, which the expected dump text does not list.
    const float colours[5][3] = {{0.5f, 0.25f, 0.125f}, {1, 0, 0}, {0, 1, 0}, {0.1f, 0.2f, 0.3f}, {0.75f, 0.5f, 1}};
    std::memcpy(c.wireframeColor, colours[0], sizeof c.wireframeColor);
    std::memcpy(c.wireframeSelColor, colours[1], sizeof c.wireframeSelColor);
    std::memcpy(c.wireframeSel2Color, colours[2], sizeof c.wireframeSel2Color);
    std::memcpy(c.highlightColor, colours[3], sizeof c.highlightColor);
    std::memcpy(c.backgroundColor, colours[4], sizeof c.backgroundColor);
    // The three matrices differ at every index, so a mix-up between them shows: element 3 is 3,
    // 3.5 and -3. The negation is done on the int, so element 0 is plain 0 and not negative zero.
    for (int i = 0; i < 16; ++i) {
        c.mViewMatrixInverse[i] = static_cast<float>(i);
        c.mModelViewMatrix[i] = i + 0.5;
        c.mProjectionMatrix[i] = -i;
    }
    return c;
}

// Colour sits in the top three bytes of the render bits as red, green, blue, each divided by 255.
// For 0x336699FF red is 0x33, which is 51 / 255 = 0.2.
TEST(RendererInterface, RenderBitColoursAndContextChecks) {
    struct Case {
        const char* name;
        std::uint32_t bits;
        float red, green, blue;
    };
    // The last two rows differ only in the low byte and expect the same colour; 0x000000FF has
    // nothing but low bits and expects black.
    const Case cases[] = {
        {"red byte", 0xFF000000u, 1.0f, 0.0f, 0.0f},
        {"blue byte", 0x0000FF00u, 0.0f, 0.0f, 1.0f},
        {"green byte", 0x00FF0000u, 0.0f, 1.0f, 0.0f},
        {"low bits only", 0x000000FFu, 0.0f, 0.0f, 0.0f},
        {"colour with low bits", 0x336699FFu, 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f},
        {"colour without low bits", 0x33669900u, 0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is exact, so the conversion has to round as a float division by 255 does.
        // Multiplying by a rounded 1/255 could differ in the last bit.
        EXPECT_EQ(Renderer::renderBitsToRed(c.bits), c.red);
        EXPECT_EQ(Renderer::renderBitsToGreen(c.bits), c.green);
        EXPECT_EQ(Renderer::renderBitsToBlue(c.bits), c.blue);
    }
    // The flags tested here all lie in the low byte, which COLORMASK leaves out, so flags and
    // colour share one word without overlap.
    EXPECT_EQ(Renderer::ENABLED, 0x1u);
    EXPECT_EQ(Renderer::SELECTED, 0x2u);
    EXPECT_EQ(Renderer::COLOROVERRIDE, 0x4u);
    EXPECT_EQ(Renderer::SELECTED2, 0x8u);
    EXPECT_EQ(Renderer::RESERVED_4_CLIENT, 0x80u);
    EXPECT_EQ(Renderer::COLORMASK, 0xFFFFFF00u);
    EXPECT_EQ(RenderContext::INVALID_GL_NAME, -1);

    // Zero counts as a valid shader name here; of the values tried only -1, the same number as
    // INVALID_GL_NAME, is refused.
    RenderContext c{};
    c.mNativeShader = -1;
    EXPECT_FALSE(c.isNativeShaderValid());
    c.mNativeShader = 0;
    EXPECT_TRUE(c.isNativeShaderValid());
    c.mNativeShader = 7;
    EXPECT_TRUE(c.isNativeShaderValid());
}

// The whole text is compared, so order, indentation and the closing empty line all matter.
// Booleans appear as 0 or 1, and the two mWireframeOffset lines have no equals sign.
TEST(RendererInterface, DumpWritesTheFieldLinesAndAnEmptyLine) {
    const RenderContext c = filledContext();
    std::ostringstream out;
    c.dump(out);
    EXPECT_EQ(out.str(), "--- native t3d context:\n"
                         "    mode = 2\n"
                         "    wireframeOnShaded = 1\n"
                         "    mLineWidth = 1.5\n"
                         "    mTwoSidedLighting = 0\n"
                         "    mViewport = 0 0 800 600\n"
                         "    mWireframeOffsetFactor 1.25\n"
                         "    mWireframeOffsetUnits -2\n"
                         "    mNativeShader = 3\n"
                         "    mNativeShaderBasic = 4\n"
                         "    mReflectionTextureName = -1\n"
                         "    mPanoramaVisible = 1\n"
                         "    wireframeColor = 0.5 0.25 0.125\n"
                         "    wireframeSelColor = 1 0 0\n"
                         "    wireframeSel2Color = 0 1 0\n"
                         "    backgroundColor = 0.75 0.5 1\n"
                         "\n");
}

// A stream with a grouping locale gets the same text: numbers are written in the classic locale.
TEST(RendererInterface, DumpIgnoresTheStreamsLocale) {
    // With this facet a plain insertion would write 1.5 as 1,5 and 1000 as 1'000.
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return '\''; }
        std::string do_grouping() const override { return "\3"; }
        char do_decimal_point() const override { return ','; }
    };
    RenderContext c = filledContext();
    std::ostringstream plain;
    c.dump(plain);
    std::ostringstream grouped;
    // The locale takes ownership of the facet and deletes it with its last reference, so there is
    // no delete here.
    grouped.imbue(std::locale(std::locale::classic(), new Grouping));
    // A precision left in force would cut 0.125 to two significant digits, so the dump has to
    // override the stream's precision as well as its locale.
    grouped.precision(2);
    c.dump(grouped);
    EXPECT_EQ(grouped.str(), plain.str());
}

TEST(RendererInterface, AssignmentsCopyEveryField) {
    // Checked at compile time. The virtual destructor is what allows an implementation to be
    // deleted through a Renderer pointer.
    static_assert(std::is_copy_assignable_v<RenderContext> && std::is_move_assignable_v<RenderContext>);
    static_assert(!std::is_default_constructible_v<Renderer> && std::has_virtual_destructor_v<Renderer>);
    const RenderContext source = filledContext();
    RenderContext copied{};
    copied = source;
    EXPECT_EQ(std::memcmp(&copied, &source, sizeof source), 0);
    RenderContext moved{};
    // The move needs an object that is not const; source stays untouched as the reference for the
    // comparison.
    RenderContext temporary = source;
    moved = std::move(temporary);
    EXPECT_EQ(std::memcmp(&moved, &source, sizeof source), 0);

    RenderOptions o{};
    o.minVboSize = 128;
    o.maxVboSize = 32768;
    o.maxNumberVerticesPreTransform = 48;
    o.disableTextureCompression = true;
    o.disableMipmaps = true;
    o.texMaxWidth = 2048;
    o.texMaxHeight = 1024;
    o.pivotLineWidth = 2.0f;
    o.scopeLineWidth = 1.0f;
    RenderOptions p{};
    p = o;
    EXPECT_EQ(std::memcmp(&p, &o, sizeof o), 0);
    RenderOptions q{};
    // Compared with o and not with p, because p has been moved from.
    q = std::move(p);
    EXPECT_EQ(std::memcmp(&q, &o, sizeof o), 0);
}

} // namespace
