/*
 * Pins down the shared texture helpers of the encoders with tiny 2 x 2 textures built in memory.
 * Table lookups from channel, layer and format run as plain tests, while the tests that build
 * materials, textures or attribute maps use a fixture that first checks the runtime. From there
 * the tests follow a texture on its way to a file: reading its transform, walking the valid
 * textures of a material, choosing name, extension and encoder, and finally writing it through
 * recording callbacks. Failures are checked too, by exception type and by text or status.
 */
#include "common/MaterialTextureHelpers.h"

#include "ObjExportSupport.h"
#include "RecordingCallbacks.h"

#include "gnrx/MaterialBuilder.h"
#include "gnrx/StatusException.h"
#include "gnrx/URIUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

using namespace objtest;
using TexturePtr = std::shared_ptr<gnrx::Texture>;

// The buffer holds four pixels of the given format, so 12 bytes for RGB8, and is handed to the
// builder without being freed here. The byte value 7 has no bearing on the checks, which look at
// names, encoders and signatures.
TexturePtr texture(gnrx::URIPtr uri, gnrx::Texture::PixelFormat format = gnrx::Texture::RGB8) {
    const std::size_t size = 4u * gnrx::Texture::getBytesPerPixel(format);
    auto* pixels = new std::uint8_t[size];
    std::memset(pixels, 7, size);
    return gnrx::TextureBuilder().createTextureAndReset(uri, 2, 2, format, pixels);
}

// The memory URI points at a static one-byte anchor, not at the pixels, so its address is the same
// in repeated calls and outlives the texture. Textures therefore differ by the name in the query,
// and the extension is .raw for them all.
TexturePtr memoryTexture(const std::wstring& name, gnrx::Texture::PixelFormat format = gnrx::Texture::RGB8) {
    static std::uint8_t anchor[1];
    return texture(gnrx::URIUtils::addQuery(gnrx::URIUtils::createMemoryURI(anchor, 1, L".raw"),
                                            gnrx::URI::QUERY_TEXTURE_NAME, name),
                   format);
}

class MaterialTextureHelpers : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no builder is touched
    // without a running runtime.
    void SetUp() override {
        if (!World::get().running())
            GTEST_FAIL() << World::get().whyNotRunning();
    }
};

TEST(MaterialTextureTables, ChannelSlotsAndUVSetNames) {
    struct Case {
        unsigned channel, layer;
        int slot;
    };
    // Slot 0 belongs to the pair (1, 0) but is also the answer for (1, 2) and (9, 0), so a result
    // of 0 does not tell a valid pair from an unknown one. Channel 0 gives slot 1 for layer 0 and
    // layer 5 alike.
    const Case cases[] = {{1, 0, 0}, {1, 1, 2}, {1, 2, 0}, {0, 0, 1}, {0, 5, 1}, {4, 0, 3},
                          {2, 0, 5}, {3, 0, 4}, {5, 0, 6}, {8, 0, 9}, {9, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(common::textureChannelToSlot(c.channel, c.layer), c.slot) << c.channel << "," << c.layer;
    EXPECT_EQ(common::getUVSetName(0), L"uvSet0");
    EXPECT_EQ(common::getUVSetName(12), L"uvSet12");
}

TEST(MaterialTextureTables, EncoderIdsByFormat) {
    EXPECT_EQ(common::getTextureEncoderID(1), L"com.velk.gnr.codecs.JPGEncoder");
    EXPECT_EQ(common::getTextureEncoderID(2), L"com.velk.gnr.codecs.PNGEncoder");
    EXPECT_EQ(common::getTextureEncoderID(3), L"com.velk.gnr.codecs.TIFFEncoder");
    EXPECT_EQ(common::getTextureEncoderID(4), L"com.velk.gnr.codecs.DxtEncoder");
    // The two values just outside the range 1 to 4 must throw; the message is compared literally.
    for (const common::TextureFileFormat format : {0, 5}) {
        try {
            common::getTextureEncoderID(format);
            ADD_FAILURE() << "no exception for " << int(format);
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "unsupported format");
        }
    }
}

TEST_F(MaterialTextureHelpers, TransformsByChannelAndLayer) {
    gnrx::MaterialBuilder b;
    // Channel 1 reads the dirtmap keys for layer 1 and the colormap keys for layer 0, so values
    // set under one prefix must not show up in the other layer.
    b.setFloat(L"dirtmap.su", 3);
    b.setFloat(L"dirtmap.rw", 45);
    b.setFloat(L"colormap.tu", 0.25);
    const auto material = b.createSharedAndReset();
    EXPECT_EQ(common::getTextureTrafoSu(material, 1, 1), 3);
    EXPECT_EQ(common::getTextureTrafoRw(material, 1, 1), 45);
    EXPECT_EQ(common::getTextureTrafoTu(material, 1, 0), 0.25);
    const std::shared_ptr<gnrx::Material> none; // invalid pairs never touch the material
    for (const auto& [channel, layer] : {std::pair{0u, 1u}, std::pair{9u, 0u}}) {
        // The fallback is an identity transform: scales of 1, offsets and rotation of 0.
        EXPECT_EQ(common::getTextureTrafoSu(none, channel, layer), 1.0);
        EXPECT_EQ(common::getTextureTrafoSv(none, channel, layer), 1.0);
        EXPECT_EQ(common::getTextureTrafoTu(none, channel, layer), 0.0);
        EXPECT_EQ(common::getTextureTrafoTv(none, channel, layer), 0.0);
        EXPECT_EQ(common::getTextureTrafoRw(none, channel, layer), 0.0);
    }
}

TEST_F(MaterialTextureHelpers, EnumeratorsSkipInvalidTexturesButCountThem) {
    // A texture object that exists but has no size and no pixels; the enumerators must treat it
    // like a null entry.
    const TexturePtr empty = gnrx::TextureBuilder().createTextureAndReset(gnrx::URIUtils::createFileURI(L"/empty.png"),
                                                                          0, 0, gnrx::Texture::RGB8, nullptr);
    gnrx::MaterialBuilder b;
    // The diffuse array holds the colour and the dirt map; an invalid colour map still counts.
    b.setTextureArray(L"diffuseMap", {empty, memoryTexture(L"dirt")}, {L"", L""});
    b.setTextureArrayItem(L"specularMap", 0, memoryTexture(L"s"), L"");
    const auto material = b.createSharedAndReset();

    // With no channel bit set there is nothing to visit, and asking again after the end must stay
    // false.
    common::MaterialTextureEnumerator none(&material, 0);
    EXPECT_FALSE(none.next());
    EXPECT_FALSE(none.next());

    // 0x1FF sets the bits 0 to 8, so no channel is masked out by these nine bits.
    common::MaterialTextureEnumerator all(&material, 0x1FF);
    std::vector<std::tuple<int, int, int>> seen;
    while (all.next())
        seen.emplace_back(all.channel(), all.layer(), all.uvSet());
    // The skipped colour map still takes layer 0, so the dirt map is reported as layer 1. The UV
    // sets 2 and 3 agree with the slots that the table test expects for (1, 1) and (4, 0).
    EXPECT_EQ(seen, (std::vector<std::tuple<int, int, int>>{{1, 1, 2}, {4, 0, 3}}));
    EXPECT_FALSE(all.next());

    // Indices are positions in this input, gaps included: null at 0 and the empty texture at 2 are
    // passed over, leaving 1 and 3.
    const std::vector<TexturePtr> textures{nullptr, memoryTexture(L"x"), empty, memoryTexture(L"y")};
    common::ValidTextureEnumerator valid(&textures);
    std::vector<int> indices;
    while (valid.next())
        indices.push_back(valid.index());
    EXPECT_EQ(indices, (std::vector<int>{1, 3}));
}

TEST_F(MaterialTextureHelpers, NamesAndEncoderChoice) {
    // The prefix and its underscore go before names from memory URIs; an empty prefix adds no
    // underscore, and a file URI keeps its own base name whatever the prefix.
    EXPECT_EQ(common::getTextureBaseName(memoryTexture(L"bricks")->getURI(), L"p"), L"p_bricks");
    EXPECT_EQ(common::getTextureBaseName(memoryTexture(L"bricks")->getURI(), L""), L"bricks");
    const auto file = texture(gnrx::URIUtils::createFileURI(L"/maps/wall.jpeg"));
    EXPECT_EQ(common::getTextureBaseName(file->getURI(), L"p"), L"wall");
    EXPECT_EQ(common::getTextureFileName(file, L"p"), L"wall.jpeg");

    // Without an extension the pixel format has to decide: RGBA8 goes to PNG, GREY8 to JPG.
    const auto noExtension = [](gnrx::Texture::PixelFormat format) {
        return texture(gnrx::URIUtils::createFileURI(L"/maps/plain"), format);
    };
    EXPECT_EQ(common::chooseTextureEncoderID(noExtension(gnrx::Texture::RGBA8)), L"com.velk.gnr.codecs.PNGEncoder");
    EXPECT_EQ(common::chooseTextureEncoderID(noExtension(gnrx::Texture::GREY8)), L"com.velk.gnr.codecs.JPGEncoder");
    EXPECT_EQ(common::chooseTextureEncoderID(file), L"com.velk.gnr.codecs.JPGEncoder");
    EXPECT_EQ(common::chooseTextureEncoderID(memoryTexture(L"raw", gnrx::Texture::RGBA8)),
              L"com.velk.gnr.codecs.PNGEncoder");

    // An extension that suits the encoder is kept as spelled, .raw is replaced by .jpg, and an
    // empty one stays empty. The last case is why a texture without an extension is written
    // without one further down.
    EXPECT_EQ(common::getTextureFileExtension(L"com.velk.gnr.codecs.JPGEncoder", L".jpeg"), L".jpeg");
    EXPECT_EQ(common::getTextureFileExtension(L"com.velk.gnr.codecs.JPGEncoder", L".raw"), L".jpg");
    EXPECT_EQ(common::getTextureFileExtension(L"com.velk.gnr.codecs.JPGEncoder", L""), L"");
    try {
        common::getTextureFileExtension(L"com.velk.gnr.codecs.NoSuchEncoder", L".x");
        ADD_FAILURE() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ENCODER_NOT_FOUND);
    }
    // The result gains a leading slash, and the blank in the name stays unescaped.
    EXPECT_EQ(common::replaceFileExtension(L"a b.raw", L".png"), L"/a b.png");
}

TEST_F(MaterialTextureHelpers, BaseNamesAndStringAttributes) {
    gnrx::AsciiFileNamePreparator preparator;
    std::wstring name = L"a/b";
    // The name is changed in place. The extension passed in the second call is not appended to the
    // result.
    EXPECT_TRUE(common::legalizeBaseName(name, L"", preparator));
    EXPECT_EQ(name, L"a_b");
    name = L"model?";
    EXPECT_TRUE(common::legalizeBaseName(name, L".obj", preparator));
    EXPECT_EQ(name, L"model_");

    Owned<gnr::AttributeMapBuilder> b(gnr::AttributeMapBuilder::create());
    b->setString(L"text", L"caf\u00e9");
    b->setInt(L"number", 3);
    const Owned<const gnr::AttributeMap> map(b->createAttributeMap());
    // A preset value shows that a failed lookup leaves the output alone, both for a missing key
    // and for a number, which is not converted to text.
    std::string out = "unchanged";
    EXPECT_FALSE(common::getStringAttributeUTF8(*map, L"number", out));
    EXPECT_FALSE(common::getStringAttributeUTF8(*map, L"absent", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(common::getStringAttributeUTF8(*map, L"text", out));
    EXPECT_EQ(out, "caf\xc3\xa9");
}

TEST_F(MaterialTextureHelpers, WriteTexture) {
    RecordingCallbacks callbacks;
    gnrx::AsciiFileNamePreparator preparator;
    // Names are unique within this namespace, so the calls below depend on their order: the second
    // a/b gets the suffix _1 because the first has taken lib_a_b.
    const auto ns = preparator.newNamespace();
    // Written by the format's encoder under a unique legal name, with the skip flag passed on.
    EXPECT_EQ(common::writeTexture(memoryTexture(L"a/b"), &callbacks, preparator, ns, L"lib", 1, 2), L"lib_a_b.png");
    EXPECT_EQ(common::writeTexture(memoryTexture(L"a/b"), &callbacks, preparator, ns, L"lib", 0, 2), L"lib_a_b_1.png");
    ASSERT_NE(callbacks.find(L"lib_a_b.png"), nullptr);
    // The flag 1 of the first call arrives as IF_NOT_EXISTING, the 0 of the second as ALWAYS.
    EXPECT_EQ(callbacks.find(L"lib_a_b.png")->mode, gnr::SimpleOutputCallbacks::IF_NOT_EXISTING);
    EXPECT_TRUE(isPNG(callbacks.find(L"lib_a_b.png")->bytes));
    ASSERT_NE(callbacks.find(L"lib_a_b_1.png"), nullptr);
    EXPECT_EQ(callbacks.find(L"lib_a_b_1.png")->mode, gnr::SimpleOutputCallbacks::ALWAYS);
    // Format 0 and no extension: the encoder by pixel format, and no extension.
    const auto plain = texture(gnrx::URIUtils::createFileURI(L"/maps/plain"), gnrx::Texture::GREY8);
    // A file URI ignores the prefix lib, and the missing extension is not filled in although the
    // JPG encoder does the writing.
    EXPECT_EQ(common::writeTexture(plain, &callbacks, preparator, ns, L"lib", 0, 0), L"plain");
    ASSERT_NE(callbacks.find(L"plain"), nullptr);
    EXPECT_EQ(callbacks.find(L"plain")->encoderId, L"com.velk.gnr.codecs.JPGEncoder");
    EXPECT_TRUE(isJPEG(callbacks.find(L"plain")->bytes));
    // Null and invalid textures: 30.
    const TexturePtr empty = gnrx::TextureBuilder().createTextureAndReset(gnrx::URIUtils::createFileURI(L"/empty.png"),
                                                                          0, 0, gnrx::Texture::RGB8, nullptr);
    // A null pointer and a texture of size 0 x 0 must end in the same status; returning normally
    // counts as a failure.
    for (const TexturePtr& bad : {TexturePtr(), empty}) {
        try {
            common::writeTexture(bad, &callbacks, preparator, ns, L"", 0, 0);
            ADD_FAILURE() << "no exception";
        } catch (const gnrx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_VALUE);
        }
    }
}

} // namespace
