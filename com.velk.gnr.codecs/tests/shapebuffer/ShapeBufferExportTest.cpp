// End to end: a shape buffer with a JPEG and a JPEG-with-alpha texture, listed into a resolve
// map by the runtime's builder, resolved as an initial shape's geometry and exported as OBJ.
#include "ShapeBufferTestSupport.h"

#include "ObjExportSupport.h"
#include "textures/TextureTestSupport.h"

#include "gnr/Generate.h"
#include "gnr/ResolveMapBuilder.h"
#include "gnrx/DataBackend.h"
#include "gnrx/Geometry.h"
#include "gnrx/Material.h"
#include "gnrx/Mesh.h"
#include "gnrx/ResolveMap.h"
#include "gnrx/Texture.h"

#include <gdal.h>
#include <zlib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace sbtest;
namespace mpr = common::mpr;
namespace fs = std::filesystem;
using texturetest::MemRaster;

// Lets GDAL's JPEG driver write the picture to a file and reads that file back, so the returned
// bytes are a complete JPEG stream. The file stays in dir under the given name.
std::vector<std::uint8_t> jpegOf(const fs::path& dir, const std::string& name, int size) {
    // Each band gets its own gradient, wrapped at 256: for size 8 the last pixel of band 2 is 7 *
    // 16 + 7 * 8 + 2 * 60 = 288, stored as 32. JPEG is lossy, so these values can't be expected
    // back exactly.
    MemRaster(size, size, 3, GDT_Byte, [](int x, int y, int b) {
        return (x * 16 + y * 8 + b * 60) % 256;
    }).copyTo("JPEG", dir / name);
    return texturetest::readBytes(dir / name);
}

// JPEG, the zlib-compressed alpha plane, the u32 offset of the alpha part.
std::vector<std::uint8_t> jpgaOf(std::vector<std::uint8_t> jpeg, int size) {
    // One byte per pixel, 255 at even and 64 at odd indices. With an even width every row is the
    // same, so the order of the rows makes no difference to a reader.
    std::vector<std::uint8_t> alpha(std::size_t(size) * std::size_t(size));
    for (std::size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = std::uint8_t(i % 2 == 0 ? 255 : 64);
    // compress2 takes the buffer's capacity in packed and leaves the compressed length there. The
    // buffer therefore starts at zlib's worst case and is cut to the real length afterwards, or
    // stray bytes would sit between the alpha data and the offset.
    uLongf packed = compressBound(uLong(alpha.size()));
    std::vector<std::uint8_t> mask(packed);
    EXPECT_EQ(compress2(mask.data(), &packed, alpha.data(), uLong(alpha.size()), 9), Z_OK);
    mask.resize(packed);
    // Has to be read before the mask is appended, while the size is still that of the JPEG alone.
    // With a JPEG of 700 bytes and a mask of 20, the offset 700 lands in bytes 720 to 723.
    const std::uint32_t offset = std::uint32_t(jpeg.size());
    jpeg.insert(jpeg.end(), mask.begin(), mask.end());
    jpeg.resize(jpeg.size() + 4);
    mpr::le::putU32(jpeg, jpeg.size() - 4, offset);
    return jpeg;
}

TEST(ShapeBufferExport, ResolvedShapeBufferExportsItsMeshAndTextures) {
    objtest::World& world = objtest::World::get();
    if (!world.running())
        GTEST_FAIL() << world.whyNotRunning();
    gnrtest::TempDir dir;
    const int size = 8;
    const std::vector<std::uint8_t> jpeg = jpegOf(dir.path(), "rgb.jpg", size);
    Part quad = quadRing(mpr::PART_OUTER_RING, 10.0);
    // Five coordinates for four corners: the last repeats the first, as the ring is closed.
    quad.uvs = {{1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Part roof{mpr::PART_TRIANGLES, {{10, 0, 0}, {0, 0, 0}, {5, 5, 4}}, {{1, 0}, {0, 0}, {0.5f, 1}}, 1};
    // Both textures come from the same JPEG bytes, as jpgaOf works on a copy, so a difference
    // between the two results can only stem from the alpha part.
    const MultiPatchRecord record =
        makeRecord({quad, roof}, true,
                   blocks(block(props(std::make_unique<mpr::MaterialPropertyColor>(255, 255, 255),
                                      makeTexture(3, mpr::TC_JPEG, jpeg, size, size))),
                          block(props(makeTexture(4, mpr::TC_JPEG, jpgaOf(jpeg, size), size, size)))));
    texturetest::writeBytes(dir / "house.shapebuffer", serialize(record));

    codecstest::Owned<gnr::ResolveMapBuilder> mapBuilder(gnr::ResolveMapBuilder::create());
    const std::wstring uri = L"file:" + (dir / "house.shapebuffer").wstring();
    ASSERT_EQ(mapBuilder->addEntry(L"house.shapebuffer", uri.c_str(), false), gnr::STATUS_OK);
    codecstest::Owned<const gnr::ResolveMap> map(mapBuilder->createResolveMap());
    std::size_t count = 0;
    // Only one entry was added by hand; the two img keys must come from the builder looking into
    // the shape buffer and listing its embedded textures. Their order is left open.
    const wchar_t* const* keys = map->getKeys(&count);
    EXPECT_THAT(
        std::vector<std::wstring>(keys, keys + count),
        ::testing::UnorderedElementsAre(L"house.shapebuffer", L"house.shapebuffer/img0", L"house.shapebuffer/img1"));

    codecstest::Owned<gnr::InitialShapeBuilder> builder(gnr::InitialShapeBuilder::create());
    ASSERT_EQ(
        builder->setAttributes(world.ruleFile().c_str(), L"Default$Lot", 1, L"house", world.noAttributes(), map.get()),
        gnr::STATUS_OK);
    ASSERT_EQ(builder->resolveGeometry(L"house.shapebuffer", map.get()), gnr::STATUS_OK);
    // Starts as an error, so the check below can't pass unless createInitialShape has really set
    // it.
    gnr::Status status = gnr::STATUS_UNSPECIFIED_ERROR;
    codecstest::Owned<const gnr::InitialShape> shape(builder->createInitialShape(&status));
    ASSERT_EQ(status, gnr::STATUS_OK);

    // The textures as the decoder gets them: RGB from the JPEG, RGBA from the JPEG-with-alpha data.
    {
        std::wstring warnings;
        // Resolves the same key a second time, directly through the backend, because the initial
        // shape gives this test no view of the decoded pixels.
        const auto geometry = gnrx::DataBackend::resolveGeometry(
            nullptr, L"house.shapebuffer", dynamic_cast<const gnrx::ResolveMap*>(map.get()), &warnings);
        const auto& materials = geometry->getMeshes().at(0)->getMaterials();
        ASSERT_EQ(materials.size(), 2u);
        std::vector<gnrx::Texture::PixelFormat> formats;
        for (const auto& material : materials) {
            const auto texture = material->getTextureArrayItem(L"diffuseMap", 0);
            ASSERT_TRUE(texture != nullptr && texture->isValid());
            EXPECT_EQ(texture->getWidth(), std::uint32_t(size));
            formats.push_back(texture->getFormat());
        }
        // Compared in order: the first material has to hold the plain JPEG, the second the one
        // with alpha.
        EXPECT_EQ(formats, (std::vector<gnrx::Texture::PixelFormat>{gnrx::Texture::RGB8, gnrx::Texture::RGBA8}));
        const auto alpha = materials[1]->getTextureArrayItem(L"diffuseMap", 0);
        // In RGBA8 the alpha of pixel n is byte 4 * n + 3, so bytes 3 and 7 belong to the first
        // two pixels, written as 255 and 64. Alpha went through lossless zlib and can be compared
        // exactly, unlike the colours.
        EXPECT_EQ(alpha->getBuffer()[3], 255);
        EXPECT_EQ(alpha->getBuffer()[7], 64);
    }

    // A folder of its own keeps the source JPEG and the shape buffer out of the search for
    // exported files.
    const fs::path out = dir / "out";
    fs::create_directories(out);
    auto output = objtest::fileOutput(out);
    const auto options = objtest::validatedOptions(objtest::OBJ_ID);
    // Encoders and options are parallel arrays: entry i of one belongs to entry i of the other,
    // and the count of 1 passed to generate covers both.
    const gnr::AttributeMap* optionPointers[] = {options.get()};
    const wchar_t* encoders[] = {objtest::OBJ_ID};
    const gnr::InitialShape* shapes[] = {shape.get()};
    ASSERT_EQ(gnr::generate(shapes, 1, nullptr, encoders, 1, optionPointers, output.get(), nullptr, nullptr),
              gnr::STATUS_OK);

    fs::path objFile;
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".obj")
            objFile = entry.path();
    ASSERT_FALSE(objFile.empty());
    const objtest::ReadCounts counts = objtest::readBack(objFile);
    // The quad must stay one face and the roof triangle is the other; a triangulated quad would
    // give three.
    EXPECT_EQ(counts.faces, 2u);
    ASSERT_EQ(counts.diffuseTextures.size(), 2u);
    // One texture as decoded from the JPEG, one with the alpha plane of the JPEG-with-alpha data.
    std::vector<int> bands;
    for (const std::string& name : counts.diffuseTextures) {
        GDALDatasetH dataset = GDALOpen((out / name).c_str(), GA_ReadOnly);
        ASSERT_NE(dataset, nullptr) << name;
        EXPECT_EQ(GDALGetRasterXSize(dataset), size);
        // The band count shows whether alpha survived the export: 3 for plain RGB, 4 with alpha. A
        // lost alpha plane would give 3 twice.
        bands.push_back(GDALGetRasterCount(dataset));
        GDALClose(dataset);
    }
    EXPECT_THAT(bands, ::testing::UnorderedElementsAre(3, 4));
}

} // namespace
