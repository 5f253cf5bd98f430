// The JPEG-with-alpha encoder: block layout, alpha plane (read back with zlib), JPEG part (read
// back with GDAL's JPEG driver), plain JPEG for RGB textures, names, and its info.
#include "jpga/JPGAEncoder.h"

#include "RecordingCallbacks.h"
#include "textures/TextureEncoderTestSupport.h"
#include "textures/TextureEncoders.h"

#include "shapebuffer/LittleEndian.h"

#include "gnr/AttributeMapBuilder.h"
#include "gnr/EncoderInfo.h"
#include "gnrx/StatusException.h"

#include <cpl_vsi.h>
#include <gdal.h>
#include <zlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using codecstest::Owned;
using texturetest::makeTexture;

// The options after the edit, validated by the encoder's info (as the manager hands them over).
Owned<const gnr::AttributeMap> options(const std::function<void(gnr::AttributeMapBuilder&)>& fill = {}) {
    // Copies the edit's values into a first map, which then goes through the validator of the
    // encoder's info. Tests therefore see defaults such as "texture.jpg" without setting them.
    const auto given = codecstest::makeMap([&](gnr::AttributeMapBuilder& b) {
        // With no edit given, fill is an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (fill)
            fill(b);
    });
    // The null third argument asks for no states. EXPECT_EQ is used since ASSERT_EQ needs a
    // function that returns void.
    const gnr::AttributeMap* validated = nullptr;
    EXPECT_EQ(jpga::createEncoderInfo()->createValidatedOptionsAndStates(given.get(), &validated, nullptr),
              gnr::STATUS_OK);
    return Owned<const gnr::AttributeMap>(validated);
}

// The alpha bytes 10, 20 fill the first row and 30, 40 the second. All four differ, so a row swap
// or a channel mix-up shows in the plane.
std::shared_ptr<gnrx::Texture> rgba2x2() {
    const std::vector<std::uint8_t> pixels{200, 0, 0, 10, 0, 200, 0, 20, 0, 0, 200, 30, 90, 90, 90, 40};
    return makeTexture(2, 2, gnrx::Texture::RGBA8, pixels, L"memory://1/rgba.raw");
}

// Width and height GDAL's JPEG driver reads from the bytes.
std::pair<int, int> jpegSize(const std::vector<std::uint8_t>& jpeg) {
    // The vector's address goes into the name, so two vectors alive at once get different
    // in-memory files.
    const std::string path = "/vsimem/jpga_test_" + std::to_string(reinterpret_cast<std::uintptr_t>(&jpeg)) + ".jpg";
    // FALSE leaves the buffer with the caller: GDAL neither copies nor frees it, so jpeg must
    // outlive the file. The cast is needed because the function takes a non-const pointer.
    VSIFCloseL(VSIFileFromMemBuffer(path.c_str(), const_cast<GByte*>(jpeg.data()), jpeg.size(), FALSE));
    // Limits GDAL to its JPEG driver, so bytes in another raster format do not open.
    const char* const drivers[] = {"JPEG", nullptr};
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    // This value comes back when the bytes do not open as JPEG, so a comparison with a real size
    // fails.
    std::pair<int, int> size{-1, -1};
    if (dataset != nullptr) {
        size = {GDALGetRasterXSize(dataset), GDALGetRasterYSize(dataset)};
        GDALClose(dataset);
    }
    // The dataset must be closed before its file is removed, and the removal has to come before
    // the caller's buffer goes away.
    VSIUnlink(path.c_str());
    return size;
}

struct JPGAParts {
    std::vector<std::uint8_t> jpeg;
    std::vector<std::uint8_t> alpha; // inflated
    bool inflated = false;
};

// Cuts a block from its end: the last four bytes give the JPEG length, and what lies between JPEG
// and trailer is the zlib stream. In a 700-byte block whose trailer says 650, the JPEG is bytes 0
// to 649 and the stream bytes 650 to 695. Any early return leaves inflated false.
JPGAParts split(const std::vector<std::uint8_t>& block, std::size_t planeSize) {
    JPGAParts parts;
    // A shorter block has no trailer, and the unsigned subtraction below would wrap around.
    if (block.size() < 4)
        return parts;
    const std::uint32_t length = common::mpr::le::getU32(block.data() + block.size() - 4);
    // Keeps the JPEG range and the remaining stream length within the block.
    if (length > block.size() - 4)
        return parts;
    parts.jpeg.assign(block.begin(), block.begin() + length);
    // The 16 spare bytes let a plane that is slightly too long still inflate, so the comparison
    // can show its contents.
    parts.alpha.resize(planeSize + 16);
    // uncompress reads size as the room available and stores the number of bytes written in it.
    uLongf size = parts.alpha.size();
    parts.inflated =
        uncompress(parts.alpha.data(), &size, block.data() + length, uLong(block.size() - 4 - length)) == Z_OK;
    parts.alpha.resize(size);
    return parts;
}

// Both rows use the same texture. Flipping swaps whole rows, so 10, 20, 30, 40 becomes 30, 40, 10,
// 20 and the order inside a row stays.
TEST(JPGAEncoder, RGBATextureIsJPEGThenZlibAlphaThenTheJPEGLength) {
    codecstest::ensureRuntime();
    const struct {
        bool flip;
        std::vector<std::uint8_t> plane;
    } cases[] = {{false, {10, 20, 30, 40}}, {true, {30, 40, 10, 20}}};
    for (const auto& c : cases) {
        const auto opts = options([&](gnr::AttributeMapBuilder& b) { b.setBool(L"textureFlipH", c.flip); });
        const auto run =
            texturetest::encodeInto<JPGAEncoder>(jpga::ENCODER_ID, opts.get(), texturetest::contentsOf({rgba2x2()}));
        ASSERT_EQ(run.blocks.size(), 1u);
        const auto& block = run.blocks[0].bytes;
        EXPECT_EQ(run.blocks[0].name, L"texture.jpg"); // default without "textureName"
        EXPECT_EQ(run.blocks[0].encoderId, jpga::ENCODER_ID);
        const JPGAParts parts = split(block, 4);
        ASSERT_TRUE(parts.inflated) << c.flip;
        EXPECT_EQ(parts.alpha, c.plane) << c.flip;
        EXPECT_EQ(jpegSize(parts.jpeg), std::make_pair(2, 2));
        // L + C + 4 bytes: the zlib part is exactly what compress2 makes of the plane.
        EXPECT_EQ(block.size(), parts.jpeg.size() + jpga::deflatePlane(c.plane).size() + 4);
    }
}

TEST(JPGAEncoder, RGBTextureIsThePlainJPEGEncoderOutput) {
    codecstest::ensureRuntime();
    // The largest value is 3 * 40 + 2 * 9 + 2 = 140, so no sample wraps in the byte.
    const auto pixels =
        texturetest::bytePixels(4, 3, 3, [](auto x, auto y, int ch) { return std::uint8_t(x * 40 + y * 9 + ch); });
    const auto texture = makeTexture(4, 3, gnrx::Texture::RGB8, pixels, L"memory://2/rgb.raw");
    // One options object serves both encoders, so a difference in the bytes cannot come from
    // different settings.
    const auto opts = options([](gnr::AttributeMapBuilder& b) { b.setString(L"textureName", L"plain.jpg"); });
    const auto jpga =
        texturetest::encodeInto<JPGAEncoder>(jpga::ENCODER_ID, opts.get(), texturetest::contentsOf({texture}));
    const auto jpg =
        texturetest::encodeInto<JPGEncoder>(textures::JPG_ENCODER_ID, opts.get(), texturetest::contentsOf({texture}));
    ASSERT_EQ(jpga.blocks.size(), 1u);
    ASSERT_EQ(jpg.blocks.size(), 1u);
    // Equal bytes also mean that an RGB block carries no alpha stream and no length trailer.
    EXPECT_EQ(jpga.blocks[0].bytes, jpg.blocks[0].bytes);
    EXPECT_EQ(jpga.blocks[0].name, L"plain.jpg");
    EXPECT_EQ(jpegSize(jpga.blocks[0].bytes), std::make_pair(4, 3));
}

// The given name is used unchanged for all three blocks: no index is added to keep them apart.
TEST(JPGAEncoder, SeveralTexturesGiveOneBlockEachUnderTheName) {
    codecstest::ensureRuntime();
    const auto opts = options([](gnr::AttributeMapBuilder& b) { b.setString(L"textureName", L"t.jpga"); });
    const auto run = texturetest::encodeInto<JPGAEncoder>(jpga::ENCODER_ID, opts.get(),
                                                          texturetest::contentsOf({rgba2x2(), rgba2x2(), rgba2x2()}));
    ASSERT_EQ(run.blocks.size(), 3u);
    for (const auto& block : run.blocks) {
        EXPECT_EQ(block.name, L"t.jpga");
        EXPECT_EQ(split(block.bytes, 4).alpha, (std::vector<std::uint8_t>{10, 20, 30, 40}));
    }
}

TEST(JPGAEncoder, CallbacksOfAnotherKindAre27) {
    codecstest::ensureRuntime();
    codecstest::RecordingCallbacks other;
    const auto opts = options();
    // Construction stands outside the try block: the encoder must accept the object here and
    // refuse it in encode.
    JPGAEncoder encoder(jpga::ENCODER_ID, opts.get(), &other);
    try {
        encoder.encode(texturetest::contentsOf({rgba2x2()}));
        FAIL() << "no exception";
    } catch (const gnrx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), gnr::STATUS_ILLEGAL_CALLBACK_OBJECT);
    }
}

TEST(JPGAEncoder, ExistingBlockUnderSkipIsLeftAlone) {
    codecstest::ensureRuntime();
    objtest::RecordingCallbacks callbacks;
    // The entry must equal the default texture name, since the options below set no "textureName".
    callbacks.existing.insert(L"texture.jpg");
    const auto opts = options([](gnr::AttributeMapBuilder& b) { b.setString(L"existingFiles", L"SKIP"); });
    JPGAEncoder encoder(jpga::ENCODER_ID, opts.get(), &callbacks);
    // The capture has to exist before encode runs, or the warning would be missed.
    codecstest::LogCapture log;
    encoder.encode(texturetest::contentsOf({rgba2x2()}));
    // An entity may or may not have been recorded for the refused block; in either case it must
    // hold no bytes.
    for (const auto& e : callbacks.entities)
        EXPECT_TRUE(e.bytes.empty());
    EXPECT_THAT(
        log.messages(gnr::LOG_WARNING),
        ::testing::Contains(std::wstring(
            L"Texture texture.jpg already exists and open mode is set to IF_NOT_EXISTING, refusing to overwrite.")));
}

TEST(JPGAEncoder, ValidatorKeepsAFloatQualityAndTheInfoDefaults) {
    const common::EncoderInfoPtr info = jpga::createEncoderInfo();
    EXPECT_EQ(std::wstring(info->getID()), jpga::ENCODER_ID);
    EXPECT_EQ(info->getType(), gnr::CT_TEXTURE);
    EXPECT_EQ(std::wstring(info->getExtensions()), L".jpga;");
    // This map has already passed the validator once inside options(), so the call below is a
    // second pass. It must keep the given quality and the defaults filled in by the first.
    const auto given = options([](gnr::AttributeMapBuilder& b) { b.setFloat(L"textureQuality", 0.25); });
    const gnr::AttributeMap* validated = nullptr;
    ASSERT_EQ(info->createValidatedOptionsAndStates(given.get(), &validated, nullptr), gnr::STATUS_OK);
    const Owned<const gnr::AttributeMap> held(validated);
    // An exact comparison works because 0.25 has an exact binary form.
    EXPECT_EQ(validated->getFloat(L"textureQuality"), 0.25);
    EXPECT_EQ(std::wstring(validated->getString(L"textureName")), L"texture.jpg");
    EXPECT_FALSE(validated->getBool(L"forceJFIFHeaders"));
    EXPECT_EQ(std::wstring(validated->getString(L"existingFiles")), L"OVERWRITE");
}

} // namespace
